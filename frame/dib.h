#pragma once
// Packed device-independent bitmaps (the in-memory form of a .bmp file without its 14-byte file
// header): a BITMAPINFOHEADER (or the older 12-byte core header), the colour table and the
// pixel rows, bottom-up unless the height is negative. Pure functions, no Qt.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace frettle {

struct DibInfo {
  std::uint32_t header_size = 0;  // 40 (or more) for an info header, 12 for a core header
  std::int32_t width = 0;
  std::int32_t height = 0;        // always positive here; see top_down
  bool top_down = false;
  std::uint16_t bit_count = 0;    // 1, 4, 8, 16, 24 or 32
  std::uint32_t compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
  std::uint32_t colors = 0;       // entries in the colour table
  std::uint32_t color_size = 4;   // bytes per colour table entry (3 for a core header)
  std::size_t table_offset = 0;   // from the start of the packed bitmap
  std::size_t bits_offset = 0;    // first pixel byte
  std::size_t stride = 0;         // bytes per row of an uncompressed bitmap
};

inline constexpr std::uint32_t kDibRgb = 0, kDibRle8 = 1, kDibRle4 = 2, kDibBitFields = 3;

// Reads and checks the header: sizes inside `size`, a known depth and compression, the colour
// table and (for uncompressed bitmaps) every row present. Nothing when the bitmap is unusable.
std::optional<DibInfo> ParseDib(const std::uint8_t* data, std::size_t size);

// The colour table as 0xAARRGGBB values (alpha 0xFF).
std::vector<std::uint32_t> DibColorTable(const std::uint8_t* data, const DibInfo& info);

// A packed bitmap of `width` × `height` from 32-bit 0xAARRGGBB pixels given top row first;
// stored as a bottom-up 32-bit plain bitmap that keeps the alpha byte.
std::vector<std::uint8_t> MakeDib32(int width, int height, const std::uint32_t* argb_top_down);

// The rectangle (x, y from the top, w, h) of an uncompressed bitmap as a new packed bitmap of
// the same depth and colour table; nothing when the rectangle leaves the bitmap or the bitmap
// is compressed.
std::optional<std::vector<std::uint8_t>> CutDib(const std::uint8_t* data, std::size_t size, int x,
                                                int y, int w, int h);

}  // namespace frettle
