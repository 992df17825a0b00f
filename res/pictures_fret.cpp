// The fret screen's pictures: the four diagram boards, the capo and the screen backgrounds.
#include <QPainterPath>
#include <cmath>

#include "res/fonts.h"
#include "res/paint_kit.h"
#include "res/pictures_draw.h"

namespace frettle::res::draw {
namespace {

using namespace kit;

// Rows of the six strings' dots from the diagram's top; the string runs through the dot centre.
constexpr double kDotRows[6] = {4, 23, 42, 62, 84, 106};
constexpr double kDotHeight = 18;
constexpr double kDotWidth = 27;
constexpr double kBoardW = 275, kBoardH = 128;

struct DiagramGeometry {
  bool nut;
  double first_dot;  // x of fret 1's dot from the left
  double spacing;    // between frets
  int frets;
};

DiagramGeometry GeometryOf(int id) {
  switch (id) {
    case 140:
      return {true, 28, 71, 3};
    case 141:
      return {true, 24, 60, 4};
    case 142:
      return {false, 55, 71, 3};
    default:
      return {false, 37, 60, 4};
  }
}

double StringY(int k) { return kDotRows[k] + kDotHeight / 2; }

void FretWire(QPainter& p, double x, double top, double bottom) {
  p.save();
  p.setPen(Qt::NoPen);
  // Shadow on the board to the right of the wire.
  QLinearGradient shade(QPointF(x + 1.4, 0), QPointF(x + 4.5, 0));
  shade.setColorAt(0, QColor(0, 0, 0, 110));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(QRectF(x + 1.4, top, 3.1, bottom - top), shade);
  QLinearGradient g(QPointF(x - 1.6, 0), QPointF(x + 1.6, 0));
  g.setColorAt(0.0, QColor(0x6a, 0x4c, 0x14));
  g.setColorAt(0.3, QColor(0xf6, 0xe2, 0x9c));
  g.setColorAt(0.55, QColor(0xd6, 0xae, 0x52));
  g.setColorAt(1.0, QColor(0x7c, 0x5a, 0x1a));
  p.setBrush(g);
  p.drawRect(QRectF(x - 1.6, top, 3.2, bottom - top));
  p.restore();
}

void Nut(QPainter& p, double right, double top, double bottom) {
  p.save();
  p.setPen(Qt::NoPen);
  QLinearGradient shade(QPointF(right, 0), QPointF(right + 4, 0));
  shade.setColorAt(0, QColor(0, 0, 0, 120));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(QRectF(right, top, 4, bottom - top), shade);
  QLinearGradient g(QPointF(0, 0), QPointF(right, 0));
  g.setColorAt(0.0, QColor(0xd9, 0xcb, 0xa6));
  g.setColorAt(0.35, QColor(0xff, 0xfb, 0xee));
  g.setColorAt(0.8, QColor(0xee, 0xe2, 0xc4));
  g.setColorAt(1.0, QColor(0xb9, 0xa8, 0x80));
  p.setBrush(g);
  p.drawRect(QRectF(0, top, right, bottom - top));
  // String slots.
  p.setBrush(QColor(0x8a, 0x78, 0x58));
  for (int k = 0; k < 6; ++k) p.drawRect(QRectF(right - 2.4, StringY(k) - 0.8, 2.4, 1.6));
  p.restore();
}

void Strings(QPainter& p, double from, double to) {
  // Plain steel for the two highest strings, bronze-wound for the rest; thicker as they go down.
  // Whole-pixel widths on the dot rows keep them crisp: odd widths fill the row r + 9, even
  // ones the rows r + 8 and r + 9, so each string runs through its dots' centre.
  const double widths[6] = {1, 1, 2, 2, 3, 3};
  for (int k = 0; k < 6; ++k) {
    const double w = widths[k];
    const double top = kDotRows[k] + 9 - (w == 1 ? 0 : w == 2 ? 1 : 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 100));
    p.drawRect(QRectF(from, top + w, to - from, 1));
    QLinearGradient g(QPointF(0, top), QPointF(0, top + w));
    if (k < 2) {
      g.setColorAt(0, QColor(0xff, 0xff, 0xff));
      g.setColorAt(1, QColor(0xc4, 0xc6, 0xca));
    } else {
      g.setColorAt(0, QColor(0xfb, 0xe8, 0xc0));
      g.setColorAt(0.5, QColor(0xd2, 0xae, 0x74));
      g.setColorAt(1, QColor(0x8e, 0x6c, 0x3a));
    }
    p.setBrush(g);
    p.drawRect(QRectF(from, top, to - from, w));
  }
}

void Board(QPainter& p, double w, double h, std::uint32_t seed) {
  QPainterPath board;
  board.addRect(QRectF(0, 0, w, h));
  FillWood(p, board, Rosewood(seed));
  // Ivory binding along both long edges.
  p.setPen(Qt::NoPen);
  p.fillRect(QRectF(0, 0, w, 1.6), IvoryGradient(QPointF(0, 0), QPointF(0, 1.6)));
  p.fillRect(QRectF(0, h - 1.6, w, 1.6), IvoryGradient(QPointF(0, h - 1.6), QPointF(0, h)));
  // A soft vignette gives the board some roundness.
  QLinearGradient v(QPointF(0, 1.6), QPointF(0, h - 1.6));
  v.setColorAt(0, QColor(0, 0, 0, 70));
  v.setColorAt(0.12, QColor(0, 0, 0, 0));
  v.setColorAt(0.88, QColor(0, 0, 0, 0));
  v.setColorAt(1, QColor(0, 0, 0, 80));
  p.fillRect(QRectF(0, 1.6, w, h - 3.2), v);
}

}  // namespace

void FretDiagram(QPainter& p, int id) {
  const DiagramGeometry g = GeometryOf(id);
  Board(p, kBoardW, kBoardH, 400 + id);
  const double first_centre = g.first_dot + kDotWidth / 2;
  const double left_edge = first_centre - g.spacing / 2;
  // Inlays sit in the third space of the boards that start at the nut.
  if (g.nut) {
    const double x = first_centre + 2 * g.spacing;
    PearlDot(p, QPointF(x, (StringY(2) + StringY(3)) / 2), 5.5, 3 + id);
  }
  if (!g.nut) {
    // The board carries on to the left of the first fret shown.
    QLinearGradient fade(QPointF(0, 0), QPointF(14, 0));
    fade.setColorAt(0, QColor(0x10, 0x08, 0x04, 150));
    fade.setColorAt(1, QColor(0x10, 0x08, 0x04, 0));
    p.fillRect(QRectF(0, 1.6, 14, kBoardH - 3.2), fade);
  }
  QLinearGradient end(QPointF(kBoardW - 10, 0), QPointF(kBoardW, 0));
  end.setColorAt(0, QColor(0x10, 0x08, 0x04, 0));
  end.setColorAt(1, QColor(0x10, 0x08, 0x04, 120));
  p.fillRect(QRectF(kBoardW - 10, 1.6, 10, kBoardH - 3.2), end);

  for (int n = g.nut ? 1 : 0; n <= g.frets + 1; ++n) {
    const double x = left_edge + n * g.spacing;
    if (x > 1 && x < kBoardW - 1) FretWire(p, x, 1.6, kBoardH - 1.6);
  }
  Strings(p, g.nut ? left_edge : 0, kBoardW);
  if (g.nut) Nut(p, left_edge, 0, kBoardH);
}

void Capo(QPainter& p, int) {
  const QRectF body(1, 0.5, 11, 146);
  DrawSoftShadow(p, [&] {
    QPainterPath s;
    s.addRoundedRect(body, 4, 4);
    return s;
  }(), 1.5, QColor(0, 0, 0, 140), QPointF(0.8, 0.8));
  // Brass clamp ends.
  for (const QRectF& cap : {QRectF(0.5, 0.5, 12, 11), QRectF(0.5, 135.5, 12, 11)}) {
    QPainterPath c;
    c.addRoundedRect(cap, 3.5, 3.5);
    p.fillPath(c, BrassGradient(QPointF(cap.left(), 0), QPointF(cap.right(), 0)));
  }
  // Rubber-covered bar across the strings.
  QPainterPath bar;
  bar.addRoundedRect(QRectF(1.5, 8, 10, 131), 3, 3);
  QLinearGradient rubber(QPointF(1.5, 0), QPointF(11.5, 0));
  rubber.setColorAt(0, QColor(0x14, 0x12, 0x12));
  rubber.setColorAt(0.35, QColor(0x5a, 0x56, 0x54));
  rubber.setColorAt(0.6, QColor(0x2c, 0x29, 0x28));
  rubber.setColorAt(1, QColor(0x0c, 0x0b, 0x0b));
  p.fillPath(bar, rubber);
  // Brass spine with two screws.
  p.fillRect(QRectF(5.2, 12, 2.6, 123), BrassGradient(QPointF(5.2, 0), QPointF(7.8, 0)));
  Screw(p, QPointF(6.5, 5.8), 3.0, 35);
  Screw(p, QPointF(6.5, 141.2), 3.0, -20);
}

// The rosewood frame around a screen's sheets: only the strips that show are grown.
void FrameStrips(QPainter& p, double w, double h, std::initializer_list<QRectF> strips, std::uint32_t seed) {
  (void)w;
  (void)h;
  for (const QRectF& r : strips) {
    QPainterPath strip;
    strip.addRect(r);
    FillWood(p, strip, Rosewood(seed));
  }
}

void FretScreen(QPainter& p, int) {
  const double w = 640, h = 346;
  // The whole screen sits in a rosewood frame.
  FrameStrips(p, w, h, {QRectF(0, 0, w, 10), QRectF(0, 10, 12, h - 10), QRectF(w - 12, 10, 12, h - 10),
                        QRectF(12, 146, w - 24, 18)}, 127);
  // Lyric sheet: the screens recolour sung text on exactly this paper colour.
  const QRectF sheet(7, 5, w - 14, 146);
  QPainterPath sheet_path;
  sheet_path.addRoundedRect(sheet, 3, 3);
  DrawSoftShadow(p, sheet_path, 3, QColor(0, 0, 0, 170), QPointF(0, 1.5));
  p.fillPath(sheet_path, ink::kPaper);
  p.save();
  p.setPen(QPen(QColor(0xd8, 0xd0, 0xc0), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(sheet.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  p.restore();

  // Chord deck: a maple panel under the diagrams, trimmed in brass.
  const QRectF deck(7, 159, w - 14, h - 159 + 6);  // runs on under the screen's lower edge
  QPainterPath deck_path;
  deck_path.addRoundedRect(deck, 4, 4);
  DrawSoftShadow(p, deck_path, 3, QColor(0, 0, 0, 170), QPointF(0, 1.5));
  FillWood(p, deck_path, Maple(128), deck.topLeft());
  StrokeBrass(p, deck_path, 1.3, deck.topLeft(), deck.bottomLeft());
  // Recessed seats where the two diagrams are drawn.
  for (double x : {34.0, 329.0}) {
    QPainterPath seat;
    seat.addRect(QRectF(x, 199, 275, 128));
    DrawSoftShadow(p, seat, 3.5, QColor(0x2a, 0x14, 0x06, 200), QPointF(0, 1.5));
  }
  // Divider between the two chords.
  p.fillRect(QRectF(318.5, 172, 1.2, 160), QColor(0x8a, 0x64, 0x34, 120));
  p.fillRect(QRectF(319.7, 172, 1, 160), QColor(255, 245, 220, 120));
  // Labels: the chord in force and the one coming.
  QFont label = MakeFont(-11, 700, "Arial");
  label.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
  EngravedText(p, QRectF(56, 184, 90, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("NOW"),
               label, QColor(0x7a, 0x4a, 0x22), QColor(255, 248, 230, 160));
  EngravedText(p, QRectF(345, 184, 120, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("NEXT"), label, QColor(0x7a, 0x4a, 0x22), QColor(255, 248, 230, 160));
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xc8, 0x3a, 0x2c));
  p.drawEllipse(QPointF(50, 191), 2.6, 2.6);
  p.setBrush(QColor(0x7a, 0x4a, 0x22));
  p.drawPolygon(QPolygonF({QPointF(337, 187), QPointF(342.5, 191), QPointF(337, 195)}));
  p.restore();
}

void TabScreen(QPainter& p, int) {
  const double w = 640, h = 346;
  FrameStrips(p, w, h, {QRectF(0, 0, w, 10), QRectF(0, h - 10, w, 10), QRectF(0, 10, 12, h - 20),
                        QRectF(w - 12, 10, 12, h - 20)}, 133);
  const QRectF sheet(7, 5, w - 14, h - 10);
  QPainterPath sheet_path;
  sheet_path.addRoundedRect(sheet, 3, 3);
  DrawSoftShadow(p, sheet_path, 3, QColor(0, 0, 0, 170), QPointF(0, 1.5));
  p.fillPath(sheet_path, ink::kPaper);
  p.save();
  p.setPen(QPen(QColor(0xd8, 0xd0, 0xc0), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(sheet.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  p.restore();
  // The tablature tag in the lower right corner, clear of staff, chords and lyrics.
  const QRectF tag(w - 74, h - 27, 58, 16);
  QPainterPath tag_path;
  tag_path.addRoundedRect(tag, 3, 3);
  p.fillPath(tag_path, QColor(0x4a, 0x2a, 0x1a));
  StrokeBrass(p, tag_path, 1, tag.topLeft(), tag.bottomLeft());
  QFont f = MakeFont(-10, 700, "Arial");
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  EngravedText(p, tag, Qt::AlignCenter, QStringLiteral("TAB"), f, ink::kIvory, QColor(0, 0, 0, 140));
}

}  // namespace frettle::res::draw
