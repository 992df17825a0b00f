/*
 * Reads, builds and crops device-independent bitmaps held in one memory block: header, optional
 * bit masks, color table, then pixel rows. ParseDib checks the header against the block's size and
 * turns it into offsets and a row stride, on which the other readers rely without checking again.
 * CutDib calls it itself, whereas DibColorTable expects its result for the same data. MakeDib32
 * goes the other way and builds a block from plain pixels. Numbers are moved byte by byte in
 * little-endian order, so neither alignment nor the host's byte order matters.
 */
#include "frame/dib.h"

#include <cstring>
#include <limits>

namespace frettle {
namespace {

std::uint32_t U32(const std::uint8_t* p) {
  // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more shifted by
  // 24 would not fit.
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}

// Pictures larger than this are refused: a corrupt header must not ask for gigabytes.
constexpr std::int64_t kMaxSide = 16384;

}  // namespace

// Returns nothing for a header it can't use. On success the color table lies inside the block, and
// so do the pixel rows of uncompressed bitmaps; for run-length data only the start of the bits is
// checked.
std::optional<DibInfo> ParseDib(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 12) return std::nullopt;
  DibInfo info;
  info.header_size = U32(data);
  // The 12-byte header stores 16-bit unsigned sides, so it can't express a top-down bitmap, and
  // its color entries have 3 bytes.
  if (info.header_size == 12) {
    info.width = U16(data + 4);
    info.height = U16(data + 6);
    if (U16(data + 8) != 1) return std::nullopt;
    info.bit_count = U16(data + 10);
    info.color_size = 3;
  } else if (info.header_size >= 40) {
    // Only 12 bytes are known to exist so far, and the fields below reach up to byte 35.
    if (size < 40 || info.header_size > size) return std::nullopt;
    info.width = std::int32_t(U32(data + 4));
    info.height = std::int32_t(U32(data + 8));
    if (U16(data + 12) != 1) return std::nullopt;
    info.bit_count = U16(data + 14);
    info.compression = U32(data + 16);
    info.colors = U32(data + 32);
  } else {
    return std::nullopt;
  }
  if (info.height < 0) {
    // The smallest 32-bit value has no positive counterpart, so it must go before the negation.
    if (info.height == std::numeric_limits<std::int32_t>::min()) return std::nullopt;
    info.top_down = true;
    info.height = -info.height;
  }
  // The side limit also bounds the later products: 16384 pixels of 32 bits make 65536 bytes a row
  // and 2^30 in all.
  if (info.width <= 0 || info.height <= 0 || info.width > kMaxSide || info.height > kMaxSide) {
    return std::nullopt;
  }
  switch (info.bit_count) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return std::nullopt;
  }
  const bool rle_ok = (info.compression == kDibRle8 && info.bit_count == 8) ||
                      (info.compression == kDibRle4 && info.bit_count == 4);
  const bool fields_ok = info.compression == kDibBitFields && (info.bit_count == 16 || info.bit_count == 32);
  if (info.compression != kDibRgb && !rle_ok && !fields_ok) return std::nullopt;
  if ((rle_ok) && info.top_down) return std::nullopt;  // compressed bitmaps are bottom-up only
  if (info.bit_count <= 8) {
    // A count of 0 stands for the full table, and a larger one is cut to it: 16 entries at 4 bits.
    const std::uint32_t full = 1u << info.bit_count;
    if (info.colors == 0 || info.colors > full) info.colors = full;
  } else if (info.colors > 256) {
    return std::nullopt;
  }
  info.table_offset = info.header_size;
  // An info header (exactly 40 bytes) with bit fields keeps its three masks before the table.
  if (info.compression == kDibBitFields && info.header_size == 40) info.table_offset += 12;
  // A 12-byte header with 256 colors puts the pixels at 12 + 256 * 3 = 780.
  info.bits_offset = info.table_offset + std::size_t(info.colors) * info.color_size;
  if (info.bits_offset > size) return std::nullopt;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits need 30 bytes and take 32.
  info.stride = ((std::size_t(info.width) * info.bit_count + 31) / 32) * 4;
  if (info.compression == kDibRgb || info.compression == kDibBitFields) {
    // The subtraction can't wrap, because bits_offset was checked against size just before.
    if (info.stride * std::size_t(info.height) > size - info.bits_offset) return std::nullopt;
  }
  return info;
}

std::vector<std::uint32_t> DibColorTable(const std::uint8_t* data, const DibInfo& info) {
  std::vector<std::uint32_t> table;
  table.reserve(info.colors);
  for (std::uint32_t i = 0; i < info.colors; ++i) {
    const std::uint8_t* e = data + info.table_offset + std::size_t(i) * info.color_size;
    // Entries are stored blue, green, red. A fourth byte, if present, is ignored and alpha is set
    // to opaque.
    table.push_back(0xFF000000u | std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0]);
  }
  return table;
}

std::vector<std::uint8_t> MakeDib32(int width, int height, const std::uint32_t* argb) {
  // The vector starts zeroed, so header fields not written below, compression among them, stay 0.
  std::vector<std::uint8_t> dib(40 + std::size_t(width) * height * 4);
  Put32(&dib[0], 40);
  Put32(&dib[4], std::uint32_t(width));
  Put32(&dib[8], std::uint32_t(height));
  Put16(&dib[12], 1);
  Put16(&dib[14], 32);
  Put32(&dib[20], std::uint32_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    // The input runs from the top row down, but a positive height means the bottom row is stored
    // first: with height 3, row 0 goes to index 2. Rows of 32-bit pixels need no padding.
    std::uint8_t* row = &dib[40 + std::size_t(height - 1 - y) * width * 4];
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = argb[std::size_t(y) * width + x];
      row[x * 4 + 0] = std::uint8_t(c);
      row[x * 4 + 1] = std::uint8_t(c >> 8);
      row[x * 4 + 2] = std::uint8_t(c >> 16);
      row[x * 4 + 3] = std::uint8_t(c >> 24);
    }
  }
  return dib;
}

std::optional<std::vector<std::uint8_t>> CutDib(const std::uint8_t* data, std::size_t size, int x,
                                                int y, int w, int h) {
  const std::optional<DibInfo> info = ParseDib(data, size);
  // Run-length rows have no fixed stride, so a rectangle can't be copied out of them by offset.
  if (!info || (info->compression != kDibRgb && info->compression != kDibBitFields)) return std::nullopt;
  // Comparing x with width - w avoids the sum x + w, which could overflow for large arguments.
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x > info->width - w || y > info->height - h) return std::nullopt;
  const std::size_t stride = ((std::size_t(w) * info->bit_count + 31) / 32) * 4;
  // The zero fill clears the row padding and is needed by the OR that packs small pixels below.
  std::vector<std::uint8_t> out(info->bits_offset + stride * h, 0);
  std::memcpy(out.data(), data, info->bits_offset);
  if (info->header_size == 12) {
    Put16(&out[4], std::uint16_t(w));
    Put16(&out[6], std::uint16_t(h));
  } else {
    Put32(&out[4], std::uint32_t(w));
    // The sign is kept, so the cut has the same row order as its source.
    Put32(&out[8], std::uint32_t(info->top_down ? -h : h));
    Put32(&out[20], std::uint32_t(stride * h));
  }
  const int bits = info->bit_count;
  for (int row = 0; row < h; ++row) {
    // Row `row` from the top of the cut, at row (y + row) from the top of the source.
    const int src_top = y + row;
    // In a bottom-up source of height 100, row 10 from the top is stored at index 89.
    const int src_index = info->top_down ? src_top : info->height - 1 - src_top;
    const int dst_index = info->top_down ? row : h - 1 - row;
    const std::uint8_t* src = data + info->bits_offset + std::size_t(src_index) * info->stride;
    std::uint8_t* dst = out.data() + info->bits_offset + std::size_t(dst_index) * stride;
    if (bits >= 8) {
      std::memcpy(dst, src + std::size_t(x) * bits / 8, std::size_t(w) * bits / 8);
      continue;
    }
    const int per_byte = 8 / bits, mask = (1 << bits) - 1;
    for (int i = 0; i < w; ++i) {
      const int sx = x + i;
      // The leftmost pixel sits in the highest bits. At 4 bits, pixel 5 is in byte 2 with shift 0,
      // the low half. Source and target positions are worked out separately, since a cut may start
      // in the middle of a byte.
      const int v = (src[sx / per_byte] >> ((per_byte - 1 - sx % per_byte) * bits)) & mask;
      dst[i / per_byte] |= std::uint8_t(v << ((per_byte - 1 - i % per_byte) * bits));
    }
  }
  return out;
}

}  // namespace frettle
