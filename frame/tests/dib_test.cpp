/*
 * Checks reading, cutting and drawing of bitmaps and the building of palettes, mostly on tiny
 * bitmaps made in memory whose bytes and colours can be worked out by hand. MakeDib lays out a
 * packed bitmap, BmpFile puts a file header before it, and WriteFile stores the result for loading
 * by path. Most refused files are a good bitmap with one thing spoiled, so each has a single
 * reason to fail. The built-in pictures are tested separately, against their own table of sizes.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "frame/dib.h"
#include "frame/dib_ctrl.h"
#include "frame/palette.h"
#include "frame/tests/qt_app.h"
#include "res/pictures.h"

namespace frettle {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, as bitmap headers require, whatever the machine's own byte order.
// at() throws if the field would run past the end.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = std::uint8_t(v >> (8 * i));
}

// A packed bottom-up plain bitmap of the given depth with `colors` table entries; pixel bytes
// count up from 0 so cuts can be checked.
Bytes MakeDib(int w, int h, int bits, int colors) {
  // Rows are padded to whole 32-bit words. For example, 19 pixels of 24 bits are 456 bits, which
  // take 15 words or 60 bytes, 3 of them padding.
  const std::size_t stride = ((std::size_t(w) * bits + 31) / 32) * 4;
  Bytes b(40 + std::size_t(colors) * 4 + stride * h, 0);
  Put32(b, 0, 40);
  Put32(b, 4, std::uint32_t(w));
  Put32(b, 8, std::uint32_t(h));
  // Planes and depth are 16-bit fields; these values fit the low byte, and the high byte keeps its
  // initial 0.
  b[12] = 1;
  b[14] = std::uint8_t(bits);
  Put32(b, 32, std::uint32_t(colors));
  for (int i = 0; i < colors; ++i) {
    b[40 + i * 4 + 0] = std::uint8_t(i);        // blue
    b[40 + i * 4 + 1] = std::uint8_t(255 - i);  // green
    b[40 + i * 4 + 2] = std::uint8_t(i / 2);    // red
  }
  // Stepping by an odd number makes any 256 neighbouring bytes all different, so a pixel taken
  // from the wrong place shows up.
  for (std::size_t i = 40 + std::size_t(colors) * 4; i < b.size(); ++i) b[i] = std::uint8_t(i * 7);
  return b;
}

std::string WriteFile(const std::string& name, const Bytes& bytes) {
  const std::string path = ::testing::TempDir() + name;
  // Binary mode keeps line-end bytes unchanged. The temporary stream closes at the end of the
  // statement, so the file is complete before its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

Bytes BmpFile(const Bytes& dib, char first = 'B', char second = 'M') {
  Bytes file(14 + dib.size(), 0);
  file[0] = std::uint8_t(first);
  file[1] = std::uint8_t(second);
  // Only the signature and size are filled in; the pixel offset at byte 10 stays 0, so loading
  // must work without it.
  Put32(file, 2, std::uint32_t(file.size()));
  std::copy(dib.begin(), dib.end(), file.begin() + 14);
  return file;
}

TEST(DibCtrl, BmpFileNeedsBmSignatureAndAWholeBitmap) {
  testing::App();
  const Bytes dib = MakeDib(4, 3, 24, 0);
  CDibCtrl ok;
  ASSERT_TRUE(ok.Create(WriteFile("good.bmp", BmpFile(dib))));
  EXPECT_EQ(CDibCtrl::Holding::Owned, ok.holding());
  EXPECT_EQ(4, ok.Width());
  EXPECT_EQ(3, ok.Height());
  EXPECT_EQ(24, ok.BitCount());
  EXPECT_EQ(dib.size(), ok.HeaderBytes()) << "the 14-byte file header is dropped";
  EXPECT_EQ(0, std::memcmp(dib.data(), ok.Header(), dib.size()));
  EXPECT_FALSE(ok.Image().isNull());

  struct Case {
    const char* name;
    Bytes file;
  };
  Bytes truncated = BmpFile(dib);
  // Five bytes are less than one 12-byte row, so the headers stay whole and only the last stored
  // row is short.
  truncated.resize(truncated.size() - 5);
  Bytes zero_width = dib;
  Put32(zero_width, 4, 0);
  Bytes bad_depth = dib;
  bad_depth[14] = 7;
  Bytes huge = dib;
  // A row of 2^30 pixels at 24 bits does not fit in 32 bits: the product would wrap to 0, and a
  // file this small would then seem large enough.
  Put32(huge, 4, 1u << 30);
  const Case refused[] = {
      {"not BM", BmpFile(dib, 'M', 'B')},      {"lower-case", BmpFile(dib, 'b', 'm')},
      {"truncated rows", truncated},           {"zero width", BmpFile(zero_width)},
      {"unknown depth", BmpFile(bad_depth)},   {"absurd size", BmpFile(huge)},
      {"header only", Bytes{'B', 'M', 0, 0}},
  };
  for (const Case& c : refused) {
    CDibCtrl d;
    // Each case reuses the same file name; opening for output empties the file first, so nothing
    // of a longer case is left behind.
    EXPECT_FALSE(d.Create(WriteFile("bad.bmp", c.file))) << c.name;
    EXPECT_FALSE(d.IsValid()) << c.name;
  }
  CDibCtrl missing;
  EXPECT_FALSE(missing.Create(::testing::TempDir() + "no-such-file.bmp"));
}

TEST(Palette, BitDepthChoosesTableCubeOrKeepsThePrevious) {
  const Bytes eight = MakeDib(2, 2, 8, 256);
  const Bytes four = MakeDib(2, 2, 4, 16);
  const Bytes one = MakeDib(2, 2, 1, 2);

  CPalette palette;
  EXPECT_FALSE(palette.CreateFromDib(four.data(), four.size())) << "nothing to keep yet";

  ASSERT_TRUE(palette.CreateFromDib(eight.data(), eight.size()));
  ASSERT_EQ(256u, palette.Colors().size());
  EXPECT_EQ(0xFF00FF00u, palette.Colors()[0]);   // red 0, green 255, blue 0
  EXPECT_EQ(0xFF7F00FFu, palette.Colors()[255]);  // red 127, green 0, blue 255

  for (const Bytes* kept : {&four, &one}) {
    EXPECT_TRUE(palette.CreateFromDib(kept->data(), kept->size()));
    EXPECT_EQ(0xFF00FF00u, palette.Colors()[0]) << "1- and 4-bit bitmaps leave the palette in place";
  }

  for (int bits : {16, 24, 32}) {
    const Bytes deep = MakeDib(2, 2, bits, 0);
    // No colour table at these depths: the fixed cube must replace the table kept until now.
    ASSERT_TRUE(palette.CreateFromDib(deep.data(), deep.size())) << bits;
    EXPECT_EQ(FixedCubePalette(), palette.Colors()) << bits;
  }
}

TEST(Palette, FixedCubeStepsRedGreenBlueWithBlueFastest) {
  // Eight reds, eight greens and four blues make 256 entries, at index red × 32 + green × 4 +
  // blue. Red and green step by 255 / 7, blue by 85.
  const std::vector<std::uint32_t> cube = FixedCubePalette();
  ASSERT_EQ(256u, cube.size());
  EXPECT_EQ(0xFF000000u, cube[0]);
  EXPECT_EQ(0xFF000055u, cube[1]);
  EXPECT_EQ(0xFF0000FFu, cube[3]);
  EXPECT_EQ(0xFF002400u, cube[4]);  // green steps after four blues
  EXPECT_EQ(0xFF240000u, cube[32]);
  // Index 118: red 3 × 255 / 7 = 109 (6D), green 5 × 255 / 7 = 182 (B6), blue 2 × 85 = 170 (AA).
  EXPECT_EQ(0xFF6DB6AAu, cube[3 * 32 + 5 * 4 + 2]);
  EXPECT_EQ(0xFFFFFFFFu, cube[255]);
}

TEST(Palette, ShortColourTableGivesOnlyItsEntries) {
  // An 8-bit bitmap may declare fewer than 256 colours; the palette's length follows the declared
  // 20 and is not filled up.
  const Bytes eight = MakeDib(2, 2, 8, 20);
  const std::optional<std::vector<std::uint32_t>> colors = PaletteForDib(eight.data(), eight.size());
  ASSERT_TRUE(colors);
  EXPECT_EQ(20u, colors->size());
}

TEST(DibCtrl, CutKeepsDepthTableAndPixels) {
  testing::App();
  for (int bits : {1, 4, 8, 24, 32}) {
    const int colors = bits <= 8 ? (1 << bits) : 0;
    const Bytes src = MakeDib(19, 7, bits, colors);
    CDibCtrl whole;
    ASSERT_TRUE(whole.Create(src.data(), src.size(), 1)) << bits;
    CDibCtrl part;
    // Starting at column 3 makes the 1- and 4-bit cuts begin inside a byte, so copying whole bytes
    // would give wrong pixels.
    ASSERT_TRUE(part.Create(whole, QRect(3, 2, 9, 4), 1)) << bits;
    EXPECT_EQ(9, part.Width());
    EXPECT_EQ(4, part.Height());
    EXPECT_EQ(bits, part.BitCount());
    // Every cut pixel equals the source pixel it came from.
    const QImage a = whole.Image().convertToFormat(QImage::Format_ARGB32);
    const QImage b = DibToImage(part.Header(), part.HeaderBytes()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 9; ++x) ASSERT_EQ(a.pixel(x + 3, y + 2), b.pixel(x, y)) << bits << " " << x << "," << y;
    CDibCtrl outside;
    // Columns 12 to 20 go past the width of 19; such a cut is refused, not trimmed.
    EXPECT_FALSE(outside.Create(whole, QRect(12, 0, 9, 4), 1)) << bits;
  }
}

TEST(DibCtrl, PicturesByNumberHaveTheirSizesAndCanBeBorrowedOrCopied) {
  testing::App();
  for (const res::PictureEntry& pic : res::Pictures()) {
    CDibCtrl d;
    // Entries with number 0 can be fetched only by name.
    ASSERT_TRUE(pic.id ? d.Create(pic.id, 0, 1.0) : d.CreateNamed(pic.name, 0, 1.0)) << pic.id;
    EXPECT_EQ(pic.width, d.Width()) << pic.id;
    EXPECT_EQ(pic.height, d.Height()) << pic.id;
    EXPECT_EQ(32, d.BitCount());
  }
  CDibCtrl borrowed, copied, dense;
  ASSERT_TRUE(borrowed.Create(152, 0, 1.0));
  ASSERT_TRUE(copied.Create(152, 1, 1.0));
  ASSERT_TRUE(dense.Create(152, 0, 2.0));
  EXPECT_EQ(CDibCtrl::Holding::Borrowed, borrowed.holding());
  EXPECT_EQ(CDibCtrl::Holding::Owned, copied.holding());
  EXPECT_NE(borrowed.Header(), copied.Header());
  EXPECT_EQ(0, std::memcmp(borrowed.Header(), copied.Header(), borrowed.HeaderBytes()));
  EXPECT_EQ(640, dense.Width()) << "a dense rendering keeps the logical size";
  EXPECT_EQ(1280, dense.Image().width());
  CDibCtrl none;
  EXPECT_FALSE(none.Create(9999, 0));
  EXPECT_FALSE(none.Create(152, "plugin.dll", 0));
  EXPECT_TRUE(none.Create(152, "", 0));
  borrowed.Delete();
  EXPECT_FALSE(borrowed.IsValid());
  // The copy has its own bytes, so dropping the borrower does not touch it.
  EXPECT_TRUE(copied.IsValid());
}

TEST(DibCtrl, DrawCopiesUnscaledOrStretchedAndRefusesNothingToDraw) {
  testing::App();
  // Two colours side by side: left half red, right half blue.
  Bytes dib = MakeDib(4, 2, 24, 0);
  const std::size_t stride = 12;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      // Bytes are in blue, green, red order. Both rows are alike, so bottom-up storage makes no
      // difference to the expected colours.
      std::uint8_t* px = &dib[40 + y * stride + x * 3];
      px[0] = x < 2 ? 0 : 255;
      px[1] = 0;
      px[2] = x < 2 ? 255 : 0;
    }
  CDibCtrl d;
  // The last argument 0 borrows the bytes, so dib has to outlive d.
  ASSERT_TRUE(d.Create(dib.data(), dib.size(), 0));
  EXPECT_EQ(CDibCtrl::Holding::Borrowed, d.holding());
  QImage canvas(10, 4, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    // The block ends the painter before the canvas is read, so all drawing is finished by then.
    QPainter p(&canvas);
    EXPECT_TRUE(d.Draw(2, 0, 2, 1, &p, 0, 0, nullptr));     // one row of the blue half
    EXPECT_TRUE(d.Draw(0, 0, -1, -1, &p, 0, 2, nullptr));   // all of it, its own size
    // Takes the 2 × 2 red half and spreads it over columns 4 to 9 and rows 0 to 3.
    EXPECT_TRUE(d.StretchDraw(0, 0, 2, 2, &p, 4, 0, 6, 4, nullptr));
    EXPECT_FALSE(d.Draw(0, 0, 0, 2, &p, 0, 0, nullptr));
    CDibCtrl empty;
    EXPECT_FALSE(empty.Draw(0, 0, -1, -1, &p, 0, 0, nullptr));
  }
  EXPECT_EQ(qRgb(0, 0, 255), canvas.pixel(0, 0));
  EXPECT_EQ(qRgb(0, 0, 255), canvas.pixel(1, 0));
  EXPECT_EQ(qRgb(255, 255, 255), canvas.pixel(0, 1)) << "one row only";
  EXPECT_EQ(qRgb(255, 0, 0), canvas.pixel(0, 3));
  EXPECT_EQ(qRgb(0, 0, 255), canvas.pixel(3, 3));
  EXPECT_EQ(qRgb(255, 0, 0), canvas.pixel(9, 3)) << "stretched to 6 × 4";
}

}  // namespace
}  // namespace frettle
