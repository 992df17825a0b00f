/*
 * Looks up the program's pictures in one fixed table, draws them when first asked for and keeps
 * the results. Picture finds the table row by number or name; Cached then returns the image stored
 * for that row and pixel ratio, or has Render run the row's drawing function and stores the
 * outcome. The cache is shared between threads and guarded by a mutex. OutlineOf holds the click
 * shapes as separate data that must agree with the sizes in the table. RenderPictureSheet uses the
 * same public calls to lay out every picture with its label.
 */
#include "res/pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "res/fonts.h"
#include "res/paint_kit.h"
#include "res/pictures_draw.h"

namespace frettle::res {
namespace {

using DrawFn = void (*)(QPainter&, int);

// One table row: the public description plus what is needed to draw it. Cached uses the row's
// address as part of its key, so rows must not move while the program runs.
struct Entry {
  PictureEntry pic;
  DrawFn draw;
  int arg;  // handed to `draw`: the id, or the variant of a named picture
};

// The id goes in twice, as resource number and as argument of the drawing function, so that one
// function can serve several rows. The height covers the whole stack: the play button's 60 with n
// = 3 makes three looks of 20 pixels.
#define PIC(id, w, h, n, what, fn) Entry{{id, {}, w, h, n, what}, draw::fn, id}
// Named rows carry id 0, meaning no number, so their variant is passed separately: 1 for TUNINGD,
// 0 for TUNINGU.
#define NAMED(name, w, h, what, fn, arg) Entry{{0, name, w, h, 1, what}, draw::fn, arg}

// Sorted by number. Sizes are those the screens place them at; stacked region buttons hold
// normal, pressed and (for three images) disabled looks.
const Entry kEntries[] = {
    PIC(105, 35, 84, 3, "chord form button: low form", RegionButton),
    PIC(108, 27, 60, 3, "play button", RegionButton),
    PIC(110, 21, 60, 3, "stop button", RegionButton),
    PIC(113, 38, 64, 2, "song selection button", RegionButton),
    PIC(118, 640, 480, 1, "chord view background", ViewBackground),
    PIC(125, 32, 56, 2, "help button", RegionButton),
    PIC(126, 44, 36, 2, "quit button", RegionButton),
    PIC(127, 640, 346, 1, "fret screen background", FretScreen),
    PIC(132, 30, 68, 2, "chord book button", RegionButton),
    PIC(133, 640, 346, 1, "TAB screen background", TabScreen),
    PIC(136, 13, 147, 1, "capo", Capo),
    PIC(140, 275, 128, 1, "diagram: nut and 3 frets", FretDiagram),
    PIC(141, 275, 128, 1, "diagram: nut and 4 frets", FretDiagram),
    PIC(142, 275, 128, 1, "diagram: 3 frets, no nut", FretDiagram),
    PIC(143, 275, 128, 1, "diagram: 4 frets, no nut", FretDiagram),
    PIC(152, 640, 480, 1, "main frame background", FrameBackground),
    PIC(154, 26, 58, 2, "instrument button: guitar", RegionButton),
    PIC(155, 270, 270, 1, "splash", Splash),
    PIC(169, 30, 70, 2, "download button", RegionButton),
    PIC(170, 18, 17, 1, "to top", ViewKey),
    PIC(171, 18, 17, 1, "to top, pressed", ViewKey),
    PIC(172, 18, 17, 1, "fast forward, pressed", ViewKey),
    PIC(173, 18, 17, 1, "fast forward", ViewKey),
    PIC(174, 19, 18, 1, "loop", ViewKey),
    PIC(175, 19, 18, 1, "loop, on", ViewKey),
    PIC(182, 16, 16, 1, "transpose up", PanelKey),
    PIC(183, 16, 16, 1, "transpose up, pressed", PanelKey),
    PIC(184, 16, 16, 1, "transpose down", PanelKey),
    PIC(185, 16, 16, 1, "transpose down, pressed", PanelKey),
    PIC(186, 16, 16, 1, "tempo up", PanelKey),
    PIC(187, 16, 16, 1, "tempo up, pressed", PanelKey),
    PIC(188, 16, 16, 1, "tempo down", PanelKey),
    PIC(189, 16, 16, 1, "tempo down, pressed", PanelKey),
    PIC(190, 16, 16, 1, "transpose reset", PanelKey),
    PIC(191, 16, 16, 1, "transpose reset, pressed", PanelKey),
    PIC(193, 30, 28, 2, "controller panel button", RegionButton),
    PIC(194, 16, 16, 1, "dialog key", PanelKey),
    PIC(195, 16, 16, 1, "dialog key, pressed", PanelKey),
    PIC(197, 34, 34, 1, "settings", PanelKey),
    PIC(198, 34, 34, 1, "settings, pressed", PanelKey),
    PIC(205, 67, 16, 1, "slider groove", SliderGroove),
    PIC(222, 16, 16, 1, "dialog key, unavailable", PanelKey),
    PIC(230, 256, 13, 1, "section plate, lower rows", SectionPlate),
    PIC(233, 16, 16, 1, "mute key, parts muted", PanelKey),
    PIC(234, 16, 16, 1, "mute key, parts muted, pressed", PanelKey),
    PIC(241, 34, 34, 1, "settings, unavailable", PanelKey),
    PIC(242, 16, 16, 1, "transpose up, unavailable", PanelKey),
    PIC(243, 16, 16, 1, "transpose reset, unavailable", PanelKey),
    PIC(244, 16, 16, 1, "transpose down, unavailable", PanelKey),
    PIC(254, 165, 13, 1, "chord book: root heading", ChordBookBand),
    PIC(255, 393, 13, 1, "chord book: type heading", ChordBookBand),
    PIC(256, 575, 32, 1, "chord book: title band", ChordBookBand),
    PIC(283, 16, 16, 1, "half tempo, pressed", PanelKey),
    PIC(284, 16, 16, 1, "half tempo", PanelKey),
    PIC(312, 32, 62, 2, "tuner button", RegionButton),
    PIC(313, 256, 13, 1, "section plate, first row", SectionPlate),
    PIC(315, 109, 128, 1, "tuner: headstock", TunerArt),
    PIC(316, 36, 145, 1, "tuner: strings", TunerArt),
    PIC(318, 35, 84, 3, "chord form button: high form", RegionButton),
    PIC(323, 31, 60, 2, "fret / TAB screen button", RegionButton),
    PIC(324, 32, 74, 2, "instrument button: ukulele", RegionButton),
    PIC(4145, 16, 16, 1, "tempo reset, pressed", PanelKey),
    PIC(4147, 16, 16, 1, "tempo reset", PanelKey),
    PIC(4153, 34, 34, 1, "metronome, on", PanelKey),
    PIC(4159, 34, 34, 1, "metronome", PanelKey),
    PIC(4161, 41, 14, 1, "number display glass", DisplayGlass),
    PIC(4164, 528, 40, 1, "controller panel background", PanelBackground),
    NAMED("SLIDERTHUMB", 9, 16, "slider thumb", SliderThumb, 0),
    NAMED("TUNINGD", 84, 20, "TUNING button, down", TuningKey, 1),
    NAMED("TUNINGU", 84, 20, "TUNING button, up", TuningKey, 0),
};

#undef PIC
#undef NAMED

// Binary search, which relies on the numbered rows rising and the named rows coming last. A row
// added out of order can make lookups miss it or its neighbours.
const Entry* FindEntry(int id) {
  // The id 0 of the named rows would count as less than a positive key and break the order the
  // search needs, so the test ranks them after the numbers. Key 5000 thus stops at the first named
  // row, which does not match.
  auto it = std::lower_bound(std::begin(kEntries), std::end(kEntries), id,
                             [](const Entry& e, int key) { return e.pic.id != 0 && e.pic.id < key; });
  // The search gives the first row not below the key, so the id must still be compared: 106 lands
  // on the row of 108 and yields null.
  return (it != std::end(kEntries) && it->pic.id == id && id != 0) ? &*it : nullptr;
}

// Numbered rows have empty names, so without the first test an empty name would match the row of
// 105.
const Entry* FindEntry(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const Entry& e : kEntries) {
    if (e.pic.name == name) return &e;
  }
  return nullptr;
}

std::vector<PictureEntry> MakeEntries() {
  std::vector<PictureEntry> entries;
  for (const Entry& e : kEntries) entries.push_back(e.pic);
  return entries;
}

// The drawing function works in logical pixels and the image carries the ratio, so the same
// drawing code serves every ratio.
QImage Render(const Entry& e, qreal dpr) {
  QImage img = kit::NewImage(e.pic.width, e.pic.height, dpr);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  e.draw(p, e.arg);
  return img;
}

// The lock is dropped while drawing, so a slow picture does not hold up other threads. Nothing is
// ever removed from the cache, so each row and ratio drawn stays in memory.
QImage Cached(const Entry* e, qreal dpr) {
  if (e == nullptr) return {};
  static std::mutex mutex;
  static std::map<std::pair<const Entry*, int>, QImage> cache;
  // Ratios are held to 0.5 to 8 and rounded to hundredths, giving whole-number keys from 50 to
  // 800: 1.25 becomes 125, and 1.2501 shares that image.
  const int key = int(std::lround(std::clamp(dpr, 0.5, 8.0) * 100));
  {
    std::lock_guard lock(mutex);
    auto it = cache.find({e, key});
    if (it != cache.end()) return it->second;
  }
  // Drawn at the rounded ratio, not the caller's, so the image suits whoever finds it under this
  // key later.
  QImage img = Render(*e, key / 100.0);
  std::lock_guard lock(mutex);
  // Another thread may have stored the same picture meanwhile. In that case emplace keeps the
  // existing image, and this thread returns that one and drops its own.
  return cache.emplace(std::make_pair(e, key), img).first->second;
}

}  // namespace

// The list is built once, on the first call, and is not changed afterwards, so pointers into it
// stay valid, as RenderPictureSheet needs.
std::span<const PictureEntry> Pictures() {
  static const std::vector<PictureEntry> entries = MakeEntries();
  return entries;
}

// The pointer leads into kEntries, not into the list behind Pictures, so compare entries by id or
// name and not by address.
const PictureEntry* FindPicture(int id) {
  const Entry* e = FindEntry(id);
  return e ? &e->pic : nullptr;
}

const PictureEntry* FindPicture(std::string_view name) {
  const Entry* e = FindEntry(name);
  return e ? &e->pic : nullptr;
}

QImage Picture(int id, qreal dpr) { return Cached(FindEntry(id), dpr); }
QImage Picture(std::string_view name, qreal dpr) { return Cached(FindEntry(name), dpr); }

// The largest x and y of each outline are one less than the width and height of a single look: 105
// is 35 by 84 with three looks, so its points reach 34 and 27. A change of size in the table needs
// a matching change here.
ButtonOutline OutlineOf(int id) {
  using P = QPointF;
  switch (id) {
    case 108:
      return {0, {P(0, 0), P(6, 0), P(26, 7), P(26, 7), P(26, 13), P(6, 19), P(0, 19)}};
    case 110:
      return {0, {P(0, 0), P(20, 0), P(20, 19), P(0, 19)}};
    case 312:
      return {0, {P(0, 10), P(19, 0), P(25, 0), P(31, 10), P(31, 18), P(7, 30)}};
    case 113:
      return {0, {P(0, 5), P(14, 5), P(21, 0), P(28, 0), P(37, 18), P(27, 30), P(11, 31), P(0, 10)}};
    case 132:
      return {0, {P(0, 7), P(14, 0), P(20, 0), P(29, 17), P(29, 27), P(16, 33), P(9, 33), P(0, 13)}};
    case 125:
      return {2, {P(0, 0), P(31, 27)}};
    case 169:
      return {0, {P(0, 12), P(10, 0), P(29, 0), P(29, 28), P(15, 34), P(0, 24)}};
    case 323:
      return {0, {P(0, 8), P(24, 0), P(24, 0), P(30, 0), P(30, 20), P(12, 29), P(4, 29), P(0, 17)}};
    case 193:
      return {0, {P(0, 0), P(29, 0), P(29, 13), P(0, 13)}};
    case 105:
    case 318:
      return {0, {P(0, 0), P(34, 0), P(34, 21), P(15, 27), P(10, 27), P(0, 21)}};
    case 154:
      return {0, {P(0, 14), P(18, 0), P(25, 0), P(25, 10), P(19, 14), P(19, 28), P(5, 28), P(0, 22),
                  P(0, 17)}};
    case 324:
      return {0, {P(12, 8), P(24, 0), P(31, 0), P(31, 10), P(21, 18), P(21, 30), P(12, 36), P(0, 29)}};
    // Button 126 ends up here as well as unknown numbers, so an empty outline does not tell
    // whether the picture exists.
    default:
      return {0, {}};
  }
}

QImage RenderPictureSheet(qreal dpr) {
  const int sheet_w = 1440, pad = 14, label_h = 30;
  struct Cell {
    const PictureEntry* pic;
    QRect rect;
  };
  std::vector<Cell> cells;
  // Screens first, then the middle-sized pictures, then the small buttons, each by number.
  std::vector<const PictureEntry*> order;
  for (const PictureEntry& s : Pictures()) order.push_back(&s);
  // The height tested is that of the whole stack, so the 27 by 60 play button counts as
  // middle-sized although one look is only 20 high.
  const auto bucket = [](const PictureEntry* s) { return s->width >= 270 ? 0 : s->height >= 40 || s->width >= 60 ? 1 : 2; };
  std::stable_sort(order.begin(), order.end(),
                   [&](const PictureEntry* a, const PictureEntry* b) { return bucket(a) < bucket(b); });
  int x = pad, y = 70, row_h = 0;
  for (const PictureEntry* sp : order) {
    const PictureEntry& s = *sp;
    const int w = std::max(s.width, 112), h = s.height + label_h;
    // A cell that would reach into the right margin starts a new row below the tallest cell of the
    // last one. The first two screens, 640 wide, leave x at 1322; the third does not fit and goes
    // to y = 70 + 510 + 14 = 594.
    if (x + w + pad > sheet_w) {
      x = pad;
      y += row_h + pad;
      row_h = 0;
    }
    cells.push_back({&s, QRect(x, y, w, h)});
    x += w + pad;
    row_h = std::max(row_h, h);
  }
  // The last row has not been added to y by a wrap, so its height is added here. The layout must
  // be finished before the image can be made.
  const int sheet_h = y + row_h + pad;
  QImage sheet = kit::NewImage(sheet_w, sheet_h, dpr);
  QPainter p(&sheet);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(0, 0, sheet_w, sheet_h), QColor(0x3b, 0x36, 0x33));
  QFont title = MakeFont(-22, 700, "Arial");
  p.setFont(title);
  p.setPen(QColor(0xf3, 0xdc, 0x93));
  p.drawText(QRect(pad, 14, sheet_w, 40), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Frettle pictures — %1 drawn at %2×").arg(cells.size()).arg(dpr));
  QFont label = MakeFont(-11, 700, "Arial");
  QFont small = MakeFont(-10, 400, "Arial");
  for (const Cell& c : cells) {
    const QRect art(c.rect.left(), c.rect.top(), c.pic->width, c.pic->height);
    // A checkerboard shows transparency.
    for (int cy = 0; cy < art.height(); cy += 8) {
      for (int cx = 0; cx < art.width(); cx += 8) {
        const bool dark = ((cx / 8) + (cy / 8)) % 2;
        // Squares at the right and bottom edges are cut to the picture's size: at width 35 the
        // last column is 3 pixels wide.
        p.fillRect(QRect(art.left() + cx, art.top() + cy, std::min(8, art.width() - cx),
                         std::min(8, art.height() - cy)),
                   dark ? QColor(0x55, 0x50, 0x4c) : QColor(0x66, 0x61, 0x5c));
      }
    }
    const QImage img = c.pic->id ? Picture(c.pic->id, dpr) : Picture(c.pic->name, dpr);
    p.drawImage(art.topLeft(), img);
    const QString name = c.pic->id ? QString::number(c.pic->id)
                                    : QString::fromUtf8(c.pic->name.data(), c.pic->name.size());
    // Text may run over half the gap to the next cell, and is shortened with dots beyond that.
    const int text_w = c.rect.width() + pad / 2;
    p.setFont(label);
    p.setPen(QColor(0xf6, 0xee, 0xda));
    // Shows the size of a single look and then the count, so picture 105 reads 35×28 ×3.
    const QString head = QStringLiteral("%1  %2×%3%4")
                             .arg(name)
                             .arg(c.pic->width)
                             .arg(c.pic->height / c.pic->images)
                             .arg(c.pic->images > 1 ? QStringLiteral(" ×%1").arg(c.pic->images) : QString());
    p.drawText(QRect(c.rect.left(), art.bottom() + 3, text_w, 14), Qt::AlignLeft | Qt::AlignTop,
               QFontMetrics(label).elidedText(head, Qt::ElideRight, text_w));
    p.setFont(small);
    p.setPen(QColor(0xc8, 0xbf, 0xb0));
    const QString what = QString::fromUtf8(c.pic->what.data(), c.pic->what.size());
    // This line starts 16 below the picture's last row and is 13 high, so both lines stay within
    // label_h.
    p.drawText(QRect(c.rect.left(), art.bottom() + 16, text_w, 13), Qt::AlignLeft | Qt::AlignTop,
               QFontMetrics(small).elidedText(what, Qt::ElideRight, text_w));
  }
  return sheet;
}

}  // namespace frettle::res
