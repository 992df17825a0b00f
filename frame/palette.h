#pragma once
// The palette object of the bitmap drawing. On a 256-colour display the old program realised
// it before drawing; on today's true-colour displays realising changes nothing, but which
// palette a bitmap asks for is kept exactly, as pure functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace frettle {

enum class PaletteSource {
  ColorTable,  // 8-bit bitmaps: their colour table
  FixedCube,   // 16 bits and more: the fixed 256-colour cube
  KeepCurrent  // 1- and 4-bit bitmaps: whatever palette is current stays
};

PaletteSource PaletteSourceFor(int bit_count);

// The fixed cube: red and green in 8 steps, blue in 4, blue varying fastest, then green, then
// red; 0xFFRRGGBB values.
std::vector<std::uint32_t> FixedCubePalette();

// The palette a packed bitmap builds (nothing for 1- and 4-bit bitmaps and unusable ones).
std::optional<std::vector<std::uint32_t>> PaletteForDib(const std::uint8_t* dib, std::size_t size);

class CPalette {
 public:
  // Builds from a packed bitmap; a new palette replaces the previous one, a 1- or 4-bit
  // bitmap leaves it in place. True when the object holds a palette afterwards.
  bool CreateFromDib(const std::uint8_t* dib, std::size_t size);
  void Delete() { colors_.reset(); }

  bool IsValid() const { return colors_.has_value(); }
  const std::vector<std::uint32_t>& Colors() const;

  // Realises the palette (in the background when another window changed the palette);
  // returns whether any colour of the display changed. True-colour displays need nothing.
  bool Realize(bool background) const;

 private:
  std::optional<std::vector<std::uint32_t>> colors_;
};

}  // namespace frettle
