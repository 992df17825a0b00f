#pragma once
// CDibCtrl holds one bitmap and draws it with the program's palette: a .bmp file, one of the
// program's own pictures (res/pictures.h) or a packed bitmap in memory. It keeps the packed
// bitmap (for its size, depth and palette) and a drawable image; the program's pictures are
// drawn at the screen's pixel density so they stay crisp on dense displays.

#include <QImage>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace frettle {

class CPalette;
namespace res {
struct PictureEntry;
}

class CDibCtrl {
 public:
  enum class Holding { None, Owned, Borrowed };

  CDibCtrl() = default;
  CDibCtrl(const CDibCtrl&) = delete;
  CDibCtrl& operator=(const CDibCtrl&) = delete;
  ~CDibCtrl() { Delete(); }

  // A .bmp file: its first two bytes must be "BM"; the 14-byte file header is skipped and the
  // rest, when it is a well-formed bitmap, kept in owned memory.
  bool Create(const std::string& file_name);
  // Picture `resource_id`; copy 1 copies it into owned memory, 0 refers to the shared picture.
  // `dpr` 0 means the density of the application's screens.
  bool Create(int resource_id, int copy, double dpr = 0);
  // The same from a named module: the program's own pictures are the only module there is
  // (an empty name or "frettle"); any other name fails.
  bool Create(int resource_id, const char* module_name, int copy);
  // A named picture (e.g. "TUNINGU").
  bool CreateNamed(std::string_view name, int copy, double dpr = 0);
  // A packed bitmap of `size` bytes: copied with copy 1, otherwise referred to (the caller keeps
  // it alive while this object uses it).
  bool Create(const std::uint8_t* packed, std::size_t size, int copy);
  // The rectangle of another bitmap (x, y from its top) as a new bitmap.
  bool Create(const CDibCtrl& source, const QRect& rect, int copy);

  // Forgets the bitmap, releasing owned memory.
  void Delete();

  bool IsValid() const { return holding_ != Holding::None; }
  Holding holding() const { return holding_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitCount() const;
  // The packed bitmap (header, colour table, pixels) and its size.
  const std::uint8_t* Header() const;
  std::size_t HeaderBytes() const;
  const std::uint8_t* Bits() const;
  // What Draw paints (with its device pixel ratio).
  const QImage& Image() const { return image_; }

  // Copies the rectangle at (sx, sy) from the top, of w × h (negative: the bitmap's own),
  // unscaled to (dx, dy). With a palette it is realised first. False without a bitmap or with
  // a zero size.
  bool Draw(int sx, int sy, int w, int h, QPainter* dc, int dx, int dy, const CPalette* palette) const;
  // The same scaled to dw × dh.
  bool StretchDraw(int sx, int sy, int sw, int sh, QPainter* dc, int dx, int dy, int dw, int dh,
                   const CPalette* palette) const;

 private:
  bool Adopt(std::shared_ptr<const std::vector<std::uint8_t>> owned, const std::uint8_t* data,
             std::size_t size, Holding holding, QImage image);
  bool AdoptPicture(const res::PictureEntry* pic, QImage image, int copy);

  Holding holding_ = Holding::None;
  std::shared_ptr<const std::vector<std::uint8_t>> storage_;  // owned or shared bytes
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  int width_ = 0;
  int height_ = 0;
  QImage image_;
};

// Decodes a packed bitmap into an image (Qt's reader does the pixel work); null on failure.
QImage DibToImage(const std::uint8_t* packed, std::size_t size);

}  // namespace frettle
