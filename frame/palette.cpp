/*
 * Chooses the 256-colour palette a bitmap asks for from its bit depth and keeps the last one
 * obtained. CreateFromDib parses the bitmap through PaletteForDib, which takes the colour table or
 * the fixed cube.
 */
#include "frame/palette.h"

#include "frame/dib.h"

namespace frettle {

PaletteSource PaletteSourceFor(int bit_count) {
  if (bit_count == 8) return PaletteSource::ColorTable;
  if (bit_count >= 16) return PaletteSource::FixedCube;
  return PaletteSource::KeepCurrent;
}

std::vector<std::uint32_t> FixedCubePalette() {
  static constexpr std::uint8_t kRedGreen[8] = {0x00, 0x24, 0x49, 0x6D, 0x92, 0xB6, 0xDB, 0xFF};
  static constexpr std::uint8_t kBlue[4] = {0x00, 0x55, 0xAA, 0xFF};
  std::vector<std::uint32_t> cube;
  cube.reserve(256);
  for (std::uint8_t r : kRedGreen) {
    for (std::uint8_t g : kRedGreen) {
      // The loops give 8 * 8 * 4 = 256 entries: index 1 is 0xFF000055, index 4 is 0xFF002400.
      for (std::uint8_t b : kBlue) cube.push_back(0xFF000000u | r << 16 | g << 8 | b);
    }
  }
  return cube;
}

std::optional<std::vector<std::uint32_t>> PaletteForDib(const std::uint8_t* dib, std::size_t size) {
  const std::optional<DibInfo> info = ParseDib(dib, size);
  if (!info) return std::nullopt;
  switch (PaletteSourceFor(info->bit_count)) {
    case PaletteSource::ColorTable:
      // A table shorter than 256 entries (biClrUsed) gives a palette of just those.
      return DibColorTable(dib, *info);
    case PaletteSource::FixedCube:
      return FixedCubePalette();
    case PaletteSource::KeepCurrent:
      break;
  }
  return std::nullopt;
}

bool CPalette::CreateFromDib(const std::uint8_t* dib, std::size_t size) {
  // Without a new palette the old one stays, so true can also mean that an earlier bitmap supplied
  // it.
  if (std::optional<std::vector<std::uint32_t>> colors = PaletteForDib(dib, size)) colors_ = std::move(colors);
  return IsValid();
}

// The static empty vector gives callers a valid reference when no palette is held. A reference to
// real colours lasts until the palette is replaced or deleted.
const std::vector<std::uint32_t>& CPalette::Colors() const {
  static const std::vector<std::uint32_t> kNone;
  return colors_ ? *colors_ : kNone;
}

bool CPalette::Realize(bool) const { return false; }

}  // namespace frettle
