/*
 * Keeps one bitmap in two forms, its packed bytes and a drawable QImage, and paints it through a
 * QPainter. Each way of creating one gathers the bytes and an image, then ends in Adopt, which
 * checks them before it replaces the old bitmap, so a failed creation leaves the earlier contents
 * in place. Size, depth and pixel access come from the packed bytes, while drawing uses the image
 * alone. That image may be denser than the packed form, so coordinates are given in the bitmap's
 * logical pixels and scaled by the image's device pixel ratio.
 */
#include "frame/dib_ctrl.h"

#include <QGuiApplication>
#include <QPainter>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "frame/dib.h"
#include "frame/palette.h"
#include "res/pictures.h"

namespace frettle {
namespace {

// A positive ratio is used as it stands. Zero or less asks the running application, and without a
// QGuiApplication the result is 1.0.
double ScreenDpr(double dpr) {
  if (dpr > 0) return dpr;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return app ? app->devicePixelRatio() : 1.0;
}

// The packed form of a picture, built once per picture from its 1× rendering.
std::shared_ptr<const std::vector<std::uint8_t>> PicturePacked(const QImage& one_x, const void* key) {
  // The lock also covers the building of a missing entry, so two threads cannot both build the
  // same picture. Entries are never removed, and the key is an address, so each picture must keep
  // the same address for as long as the cache is used.
  static std::mutex mutex;
  static std::map<const void*, std::shared_ptr<const std::vector<std::uint8_t>>> cache;
  std::lock_guard lock(mutex);
  auto& slot = cache[key];
  if (!slot) {
    const QImage argb = one_x.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint32_t> pixels(std::size_t(argb.width()) * argb.height());
    // An ARGB32 scan line holds native 0xAARRGGBB values, top row first, which is the form
    // MakeDib32 takes, so whole rows are copied.
    for (int y = 0; y < argb.height(); ++y) {
      std::memcpy(&pixels[std::size_t(y) * argb.width()], argb.constScanLine(y), std::size_t(argb.width()) * 4);
    }
    slot = std::make_shared<const std::vector<std::uint8_t>>(MakeDib32(argb.width(), argb.height(), pixels.data()));
  }
  return slot;
}

}  // namespace

QImage DibToImage(const std::uint8_t* packed, std::size_t size) {
  const std::optional<DibInfo> info = ParseDib(packed, size);
  if (!info) return {};
  // Put the file header back and let Qt's reader decode every depth and compression.
  std::vector<std::uint8_t> file(14 + size);
  file[0] = 'B';
  file[1] = 'M';
  // Stores a value low byte first, as the .bmp header needs on any host: 54 becomes 36 00 00 00 in
  // hex.
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = std::uint8_t(v >> (8 * i));
  };
  put32(2, std::uint32_t(file.size()));
  // Pixel offsets in a .bmp file count from the start of the file, hence the added 14. With a
  // 40-byte header and no colour table, bits_offset 40 becomes 54.
  put32(10, std::uint32_t(14 + info->bits_offset));
  std::memcpy(file.data() + 14, packed, size);
  QImage image;
  image.loadFromData(file.data(), int(file.size()), "BMP");
  if (info->bit_count == 32 && info->compression == kDibRgb && !image.isNull()) {
    // Our own 32-bit bitmaps keep their alpha in the fourth byte; Qt reads them as opaque.
    QImage with_alpha(info->width, info->height, QImage::Format_ARGB32);
    for (int y = 0; y < info->height; ++y) {
      // Bottom-up rows are read in reverse: with a height of 3, image row 0 comes from stored row
      // 2.
      const int src = info->top_down ? y : info->height - 1 - y;
      std::memcpy(with_alpha.scanLine(y), packed + info->bits_offset + std::size_t(src) * info->stride,
                  std::size_t(info->width) * 4);
    }
    // One pixel with a non-zero alpha is enough to treat the fourth byte as real alpha. If it is
    // zero throughout, the byte is taken as unused and Qt's image is returned, as the picture
    // would otherwise be fully transparent.
    bool any_alpha = false;
    for (int y = 0; y < info->height && !any_alpha; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(with_alpha.constScanLine(y));
      for (int x = 0; x < info->width; ++x) {
        if (qAlpha(row[x]) != 0) {
          any_alpha = true;
          break;
        }
      }
    }
    if (any_alpha) return with_alpha;
  }
  return image;
}

// The common last step of creation. `data` must point into `storage`, or into memory the caller
// keeps alive when `storage` is null.
bool CDibCtrl::Adopt(std::shared_ptr<const std::vector<std::uint8_t>> storage, const std::uint8_t* data,
                     std::size_t size, Holding holding, QImage image) {
  const std::optional<DibInfo> info = ParseDib(data, size);
  // Both checks come before Delete, so a rejected bitmap does not cost the object the one it
  // already holds.
  if (!info || image.isNull()) return false;
  Delete();
  storage_ = std::move(storage);
  data_ = data;
  size_ = size;
  holding_ = holding;
  width_ = info->width;
  height_ = info->height;
  image_ = std::move(image);
  return true;
}

bool CDibCtrl::Create(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return false;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The length test must come first, since the signature bytes and the 14-byte skip below rely on
  // it.
  if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  auto owned = std::make_shared<std::vector<std::uint8_t>>(bytes.begin() + 14, bytes.end());
  QImage image = DibToImage(owned->data(), owned->size());
  // Pointer and size are read before `owned` is moved into the call. Moving the shared pointer
  // leaves the vector where it is, so `data` stays valid.
  const std::uint8_t* data = owned->data();
  const std::size_t size = owned->size();
  return Adopt(std::move(owned), data, size, Holding::Owned, std::move(image));
}

bool CDibCtrl::Create(int resource_id, int copy, double dpr) {
  // The entry is needed besides the image: AdoptPicture takes the logical size from it and uses
  // its address as the cache key.
  const res::PictureEntry* pic = res::FindPicture(resource_id);
  if (pic == nullptr) return false;
  return AdoptPicture(pic, res::Picture(resource_id, ScreenDpr(dpr)), copy);
}

bool CDibCtrl::Create(int resource_id, const char* module_name, int copy) {
  // The name comparison is case-sensitive; a null name passes like an empty one.
  if (module_name != nullptr && *module_name != '\0' && std::strcmp(module_name, "frettle") != 0) return false;
  return Create(resource_id, copy);
}

bool CDibCtrl::CreateNamed(std::string_view name, int copy, double dpr) {
  const res::PictureEntry* pic = res::FindPicture(name);
  if (pic == nullptr) return false;
  return AdoptPicture(pic, res::Picture(name, ScreenDpr(dpr)), copy);
}

// Keeps the image at full density for drawing but packs it at logical size. At ratio 2, a 640 ×
// 480 picture arrives as 1280 × 960 pixels and is packed as 640 × 480. Without a copy the object
// shares the cached bytes and is marked Borrowed, although storage_ still holds a reference to
// them.
bool CDibCtrl::AdoptPicture(const res::PictureEntry* pic, QImage image, int copy) {
  if (image.isNull()) return false;
  // The packed form holds the picture at its logical size (a dense rendering scaled down).
  const QImage one_x = image.devicePixelRatio() == 1.0
                           ? image
                           : image.scaled(pic->width, pic->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  auto shared = PicturePacked(one_x, pic);
  if (copy) shared = std::make_shared<const std::vector<std::uint8_t>>(*shared);
  const std::uint8_t* data = shared->data();
  const std::size_t size = shared->size();
  return Adopt(std::move(shared), data, size, copy ? Holding::Owned : Holding::Borrowed, std::move(image));
}

bool CDibCtrl::Create(const std::uint8_t* packed, std::size_t size, int copy) {
  // Checked before the copy, so nothing is allocated for bytes that are not a usable bitmap.
  if (!ParseDib(packed, size)) return false;
  if (copy) {
    auto owned = std::make_shared<const std::vector<std::uint8_t>>(packed, packed + size);
    QImage image = DibToImage(owned->data(), owned->size());
    const std::uint8_t* data = owned->data();
    return Adopt(std::move(owned), data, size, Holding::Owned, std::move(image));
  }
  return Adopt(nullptr, packed, size, Holding::Borrowed, DibToImage(packed, size));
}

bool CDibCtrl::Create(const CDibCtrl& source, const QRect& rect, int copy) {
  (void)copy;  // a cut is always a new bitmap of its own
  if (!source.IsValid()) return false;
  std::optional<std::vector<std::uint8_t>> cut =
      CutDib(source.data_, source.size_, rect.x(), rect.y(), rect.width(), rect.height());
  if (!cut) return false;
  // The drawable image is cut from the source's (dense) image, so it stays crisp.
  const double dpr = source.image_.devicePixelRatio();
  // The rectangle is scaled to image pixels and rounded outwards to whole ones. At ratio 1.5, x 1
  // and width 3 span 1.5 to 6, so the cut takes 5 pixels starting at 1.
  QImage image = source.image_.copy(QRectF(rect.x() * dpr, rect.y() * dpr, rect.width() * dpr,
                                           rect.height() * dpr).toAlignedRect());
  // StretchDraw scales its source rectangle by this ratio, so the cut must carry the same one as
  // its source.
  image.setDevicePixelRatio(dpr);
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(*cut));
  const std::uint8_t* data = owned->data();
  const std::size_t size = owned->size();
  return Adopt(std::move(owned), data, size, Holding::Owned, std::move(image));
}

// data_ may point into storage_, so both are cleared together. Calling this on an empty object
// changes nothing.
void CDibCtrl::Delete() {
  storage_.reset();
  data_ = nullptr;
  size_ = 0;
  width_ = height_ = 0;
  image_ = QImage();
  holding_ = Holding::None;
}

// The depth is not stored but parsed from the bytes on each call; 0 means they do not parse as a
// bitmap.
int CDibCtrl::BitCount() const {
  const std::optional<DibInfo> info = ParseDib(data_, size_);
  return info ? info->bit_count : 0;
}

const std::uint8_t* CDibCtrl::Header() const { return data_; }
std::size_t CDibCtrl::HeaderBytes() const { return size_; }

const std::uint8_t* CDibCtrl::Bits() const {
  const std::optional<DibInfo> info = ParseDib(data_, size_);
  return info ? data_ + info->bits_offset : nullptr;
}

bool CDibCtrl::Draw(int sx, int sy, int w, int h, QPainter* dc, int dx, int dy, const CPalette* palette) const {
  // Negative sizes are resolved here because StretchDraw takes its sizes literally. The resolved
  // values serve as source and target size alike, which keeps the copy unscaled.
  if (w < 0) w = width_;
  if (h < 0) h = height_;
  return StretchDraw(sx, sy, w, h, dc, dx, dy, w, h, palette);
}

bool CDibCtrl::StretchDraw(int sx, int sy, int sw, int sh, QPainter* dc, int dx, int dy, int dw, int dh,
                           const CPalette* palette) const {
  if (!IsValid() || dc == nullptr || sw == 0 || sh == 0 || dw == 0 || dh == 0) return false;
  if (palette) palette->Realize(false);
  const double dpr = image_.devicePixelRatio();
  // QPainter expects the source rectangle in image pixels: at ratio 2, sx 10 and sw 20 become 20
  // and 40. The target stays in the painter's own coordinates.
  const QRectF source(sx * dpr, sy * dpr, sw * dpr, sh * dpr);
  // A plain copy of the pixels, except that transparent parts of our own pictures let what is
  // below show through.
  dc->drawImage(QRectF(dx, dy, dw, dh), image_, source);
  return true;
}

}  // namespace frettle
