// The controller panel's pictures: background, keycaps, slider and number display glass.
#include <QPainterPath>
#include <cmath>

#include "res/fonts.h"
#include "res/paint_kit.h"
#include "res/pictures.h"
#include "res/pictures_draw.h"

namespace frettle::res::draw {
namespace {

using namespace kit;

// Paints the controller panel's pictures from code: a wooden strip with labels and recesses, its
// keycaps, and the separate slider and display-glass pictures. For a key, control runs from the
// picture id to its row in kKeys, then to Keycap, which paints the cap and returns the face
// rectangle, and last to DrawGlyph, which centres the symbol on that face. The other pictures
// ignore their id and use fixed pixel coordinates, so a size changed in one has to be carried over
// to its partners by hand. Everything is painted back to front, and the one table they share is
// constant.
enum class KeyGlyph { Up, Down, Reset, Half, Sharp, Flat, Natural, Dots, Gear, Metronome };

// One row per picture, not per key: the states of a key are separate pictures with ids of their
// own.
struct KeyDef {
  int id;
  KeyGlyph glyph;
  Look look;
};

// The look can't be worked out from the id. 182 is normal and 183 pressed, but 283 is pressed and
// 284 normal, and Dots has two pressed pictures, 195 and 234. An id without a row draws nothing.
const KeyDef kKeys[] = {
    {182, KeyGlyph::Sharp, Look::Normal},     {183, KeyGlyph::Sharp, Look::Pressed},
    {184, KeyGlyph::Flat, Look::Normal},      {185, KeyGlyph::Flat, Look::Pressed},
    {186, KeyGlyph::Up, Look::Normal},        {187, KeyGlyph::Up, Look::Pressed},
    {188, KeyGlyph::Down, Look::Normal},      {189, KeyGlyph::Down, Look::Pressed},
    {190, KeyGlyph::Natural, Look::Normal},   {191, KeyGlyph::Natural, Look::Pressed},
    {194, KeyGlyph::Dots, Look::Normal},      {195, KeyGlyph::Dots, Look::Pressed},
    {197, KeyGlyph::Gear, Look::Normal},      {198, KeyGlyph::Gear, Look::Pressed},
    {222, KeyGlyph::Dots, Look::Disabled},    {233, KeyGlyph::Dots, Look::Lit},
    {234, KeyGlyph::Dots, Look::Pressed},     {241, KeyGlyph::Gear, Look::Disabled},
    {242, KeyGlyph::Sharp, Look::Disabled},   {243, KeyGlyph::Natural, Look::Disabled},
    {244, KeyGlyph::Flat, Look::Disabled},    {283, KeyGlyph::Half, Look::Pressed},
    {284, KeyGlyph::Half, Look::Normal},      {4145, KeyGlyph::Reset, Look::Pressed},
    {4147, KeyGlyph::Reset, Look::Normal},    {4153, KeyGlyph::Metronome, Look::Lit},
    {4159, KeyGlyph::Metronome, Look::Normal},
};

// Centres the inked outline rather than the font's line box, so a sign without descenders still
// sits in the middle. If the outline's centre is (3, -4) and the target is (10, 8), the path moves
// by (7, 12).
QPainterPath CentredText(const QString& text, const QFont& font, QPointF centre) {
  QPainterPath t;
  t.addText(0, 0, font, text);
  return t.translated(centre - t.boundingRect().center());
}

// Walks round the circle and gives each tooth four points: foot, tip, tip, foot. With 10 teeth the
// step is 36 degrees, the feet lie 10.8 degrees either side of the tooth's middle and the tips
// 5.76, which leaves 14.4 degrees of straight edge between neighbours.
QPainterPath GearPath(QPointF c, double r_out, double r_in, int teeth) {
  QPainterPath g;
  const double step = 2 * M_PI / teeth;
  for (int i = 0; i < teeth; ++i) {
    const double a = i * step;
    const QPointF pts[4] = {
        c + QPointF(std::cos(a - step * 0.30) * r_in, std::sin(a - step * 0.30) * r_in),
        c + QPointF(std::cos(a - step * 0.16) * r_out, std::sin(a - step * 0.16) * r_out),
        c + QPointF(std::cos(a + step * 0.16) * r_out, std::sin(a + step * 0.16) * r_out),
        c + QPointF(std::cos(a + step * 0.30) * r_in, std::sin(a + step * 0.30) * r_in)};
    // One moveTo for the whole gear; starting a new subpath at a later tooth would break the rim
    // into pieces.
    if (i == 0) g.moveTo(pts[0]); else g.lineTo(pts[0]);
    for (int k = 1; k < 4; ++k) g.lineTo(pts[k]);
  }
  g.closeSubpath();
  // The hub is cut out, not painted, so the cap shows through it. An inner radius of 7 gives a
  // hole of radius 2.94.
  QPainterPath hole;
  hole.addEllipse(c, r_in * 0.42, r_in * 0.42);
  return g.subtracted(hole);
}

// The switch only builds a path; the painting is shared below it. Offsets are fixed pixels from
// the face's centre and don't scale, so a symbol has to fit the smallest cap that uses it: the
// gear, for one, is 19 wide.
void DrawGlyph(QPainter& p, KeyGlyph glyph, const QRectF& face, QColor ink, Look look) {
  const QPointF c = face.center();
  QPainterPath path;
  bool stroke = false;
  double stroke_w = 1.3;
  switch (glyph) {
    case KeyGlyph::Up:
      path = PolygonPath({{c.x() - 3.6, c.y() + 2.2}, {c.x(), c.y() - 2.6}, {c.x() + 3.6, c.y() + 2.2}});
      break;
    case KeyGlyph::Down:
      path = PolygonPath({{c.x() - 3.6, c.y() - 2.2}, {c.x(), c.y() + 2.6}, {c.x() + 3.6, c.y() - 2.2}});
      break;
    case KeyGlyph::Reset: {
      const QRectF r(c.x() - 3.4, c.y() - 3.4, 6.8, 6.8);
      path.arcMoveTo(r, 150);
      // Qt counts angles anticlockwise from three o'clock, so -300 runs clockwise from the upper
      // left to the lower left and leaves a 60 degree gap on the left.
      path.arcTo(r, 150, -300);
      stroke = true;
      break;
    }
    case KeyGlyph::Half:
      path = CentredText(QStringLiteral("½"), MakeFont(-11, 700, "Arial"), c);
      break;
    case KeyGlyph::Sharp: {
      QPainterPath bars;
      // The bars and stems cross. All four run in the same direction, so the winding rule keeps
      // the crossings solid, where the default odd-even rule would punch holes in them.
      bars.setFillRule(Qt::WindingFill);
      for (double dy : {-1.8, 1.8}) {
        bars.addPolygon(QPolygonF({c + QPointF(-4, dy + 0.2), c + QPointF(4, dy - 1.6), c + QPointF(4, dy + 0.1),
                                   c + QPointF(-4, dy + 1.9)}));
        bars.closeSubpath();
      }
      bars.addRect(QRectF(c.x() - 2.4, c.y() - 5, 1.3, 10.5));
      bars.addRect(QRectF(c.x() + 1.1, c.y() - 5.6, 1.3, 10.5));
      path = bars.simplified();
      break;
    }
    case KeyGlyph::Flat: {
      path.setFillRule(Qt::WindingFill);
      path.addRect(QRectF(c.x() - 3, c.y() - 6, 1.4, 11));
      QPainterPath bowl;
      bowl.setFillRule(Qt::WindingFill);
      // The bowl starts at x -1.6, the right edge of the stem (-3 + 1.4), so the union joins them
      // without a gap.
      bowl.moveTo(c + QPointF(-1.6, 1));
      bowl.cubicTo(c + QPointF(2, -2.6), c + QPointF(5.2, -0.6), c + QPointF(2, 2.4));
      bowl.lineTo(c + QPointF(-1.6, 5));
      bowl.lineTo(c + QPointF(-1.6, 3.3));
      bowl.lineTo(c + QPointF(1.0, 1.4));
      bowl.cubicTo(c + QPointF(3, -0.4), c + QPointF(1.5, -1.4), c + QPointF(-1.6, 2.4));
      bowl.closeSubpath();
      path = path.united(bowl);
      break;
    }
    case KeyGlyph::Natural: {
      QPainterPath n;
      n.setFillRule(Qt::WindingFill);
      // The two stems are half-turn images of each other: the left runs from -5.6 to 3, the right
      // from -3 to 5.6.
      n.addRect(QRectF(c.x() - 2.6, c.y() - 5.6, 1.3, 8.6));
      n.addRect(QRectF(c.x() + 1.3, c.y() - 3, 1.3, 8.6));
      for (double dy : {-1.2, 2.4}) {
        n.addPolygon(QPolygonF({c + QPointF(-2.6, dy - 0.6), c + QPointF(2.6, dy - 2.0), c + QPointF(2.6, dy - 0.4),
                                c + QPointF(-2.6, dy + 1.0)}));
        n.closeSubpath();
      }
      path = n.simplified();
      break;
    }
    case KeyGlyph::Dots:
      for (int i = -1; i <= 1; ++i) path.addEllipse(c + QPointF(i * 3.0, 0), 1.1, 1.1);
      break;
    case KeyGlyph::Gear:
      path = GearPath(c, 9.5, 7.0, 10);
      break;
    case KeyGlyph::Metronome: {
      path = PolygonPath({{c.x() - 6, c.y() + 9}, {c.x() - 2.4, c.y() - 9}, {c.x() + 2.4, c.y() - 9},
                          {c.x() + 6, c.y() + 9}});
      QPainterPath window = PolygonPath({{c.x() - 3.4, c.y() + 4}, {c.x() - 1.4, c.y() - 6},
                                         {c.x() + 1.4, c.y() - 6}, {c.x() + 3.4, c.y() + 4}});
      // The window is cut out so that the pendulum drawn later stands against the cap. The base is
      // joined on afterwards and overlaps the body by 1 pixel.
      path = path.subtracted(window);
      QPainterPath base;
      base.addRoundedRect(QRectF(c.x() - 7.5, c.y() + 8, 15, 2.6), 1, 1);
      path = path.united(base);
      break;
    }
  }
  p.save();
  if (stroke) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, stroke_w, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    // Arrow head at the arc's start.
    const QPointF tip = path.pointAtPercent(0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({tip + QPointF(-2.6, -0.6), tip + QPointF(1.4, -1.6), tip + QPointF(0.2, 2.4)}));
  } else {
    // A pale copy 0.8 lower makes the symbol look cut into a normal cap. It has to come before the
    // ink, which covers all but its lower edge.
    if (look == Look::Normal) p.fillPath(path.translated(0, 0.8), QColor(255, 255, 255, 170));
    p.fillPath(path, ink);
  }
  if (glyph == KeyGlyph::Metronome) {
    // The pendulum, swung out when the metronome is on.
    p.translate(c + QPointF(0, 5));
    // Rotating after the move to the pivot swings the rod about its foot. At 24 degrees the tip
    // goes from (0, -13) to about (5.3, -11.9), to the right, because positive angles turn
    // clockwise on screen.
    p.rotate(look == Look::Lit ? 24 : 0);
    p.setPen(QPen(look == Look::Lit ? QColor(0xa0, 0x20, 0x10) : ink, 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0), QPointF(0, -13));
    p.setPen(Qt::NoPen);
    p.setBrush(look == Look::Lit ? QColor(0xa0, 0x20, 0x10) : ink);
    p.drawRect(QRectF(-1.8, -9.5, 3.6, 2.4));
  }
  p.restore();
}

void PanelLabel(QPainter& p, const QRectF& r, const QString& text, int flags = Qt::AlignCenter) {
  QFont f = MakeFont(-8, 700, "Arial");
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
  EngravedText(p, r, flags, text, f, QColor(0xe8, 0xc8, 0x7a), QColor(0, 0, 0, 170));
}

// A dark line with a pale one to its right reads as a groove, 2 pixels wide in all.
void Divider(QPainter& p, double x) {
  p.fillRect(QRectF(x, 5, 1, 30), QColor(0, 0, 0, 120));
  p.fillRect(QRectF(x + 1, 5, 1, 30), QColor(255, 230, 190, 50));
}

}  // namespace

// The picture entry is read once a row has matched, so an id in kKeys must also be in the picture
// table, which supplies the cap's size.
void PanelKey(QPainter& p, int id) {
  const PictureEntry* pic = FindPicture(id);
  for (const KeyDef& k : kKeys) {
    if (k.id != id) continue;
    const bool big = pic->width > 20;
    const QRectF face = Keycap(p, QRectF(0, 0, pic->width, pic->height), k.look, big ? 6 : 3.5);
    p.save();
    // The symbol of a pressed key moves down a little; the save and restore keep that shift from
    // the caller's painter.
    if (k.look == Look::Pressed) p.translate(0, 0.3);
    DrawGlyph(p, k.glyph, face, KeycapInk(k.look), k.look);
    p.restore();
    return;
  }
}

void PanelBackground(QPainter& p, int) {
  const double w = 528, h = 40;
  QPainterPath body;
  body.addRoundedRect(QRectF(0, 0, w, h), 5, 5);
  FillWood(p, body, Walnut(4164));
  QLinearGradient sheen(QPointF(0, 0), QPointF(0, h));
  sheen.setColorAt(0, QColor(255, 230, 190, 60));
  // Clear at 45 percent of the height, so the wood keeps its own colour there between the lit top
  // and the shaded bottom.
  sheen.setColorAt(0.45, QColor(0, 0, 0, 0));
  sheen.setColorAt(1, QColor(0, 0, 0, 80));
  p.fillPath(body, sheen);
  StrokeBrass(p, body, 1.5, QPointF(0, 0), QPointF(0, h));
  // Slider labels and grooves' seats.
  PanelLabel(p, QRectF(2, 3, 26, 16), QStringLiteral("MIC"));
  PanelLabel(p, QRectF(2, 21, 26, 16), QStringLiteral("VOL"));
  Divider(p, 102);
  // Tempo.
  PanelLabel(p, QRectF(149, 5, 41, 14), QStringLiteral("TEMPO"));
  for (const QRectF& r : {QRectF(149, 21, 41, 14), QRectF(241, 21, 41, 14)}) {
    // The recess is 1 pixel larger all round than its 41 by 14 opening, the size DisplayGlass
    // paints. The pale line lies directly under it: the dark ends at y 36 and the line fills 36 to
    // 37.
    p.fillRect(r.adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 180));
    p.fillRect(QRectF(r.left() - 1, r.bottom() + 1, r.width() + 2, 1), QColor(255, 230, 190, 60));
  }
  Divider(p, 235);
  PanelLabel(p, QRectF(241, 5, 41, 14), QStringLiteral("KEY"));
  Divider(p, 326);
  // Name plate between the settings key and the two dialog keys.
  const QRectF plate(372, 8, 82, 24);
  QPainterPath plate_path;
  plate_path.addRoundedRect(plate, 3, 3);
  p.fillPath(plate_path, QColor(0x1c, 0x0e, 0x06, 120));
  StrokeBrass(p, plate_path, 1, plate.topLeft(), plate.bottomLeft());
  QFont mark = MakeFont(-14, 700, "Times New Roman");
  mark.setItalic(true);
  // Raised by 3 to leave the plate's bottom 9 pixels for the small line.
  EngravedText(p, plate.adjusted(0, -3, 0, -3), Qt::AlignCenter, QStringLiteral("Frettle"), mark,
               QColor(0xf3, 0xdc, 0x93), QColor(0, 0, 0, 200));
  QFont small = MakeFont(-6, 700, "Arial");
  small.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  EngravedText(p, QRectF(plate.left(), plate.bottom() - 9, plate.width(), 8), Qt::AlignCenter,
               QStringLiteral("CONTROLLER"), small, QColor(0xc8, 0xa4, 0x6a), QColor());
  Divider(p, 457);
  // Left-aligned so both words start at the same x. Passing flags replaces the default, so the
  // vertical centring must be named again.
  PanelLabel(p, QRectF(479, 3, 44, 16), QStringLiteral("MUTE"), Qt::AlignLeft | Qt::AlignVCenter);
  PanelLabel(p, QRectF(479, 21, 44, 16), QStringLiteral("INFO"), Qt::AlignLeft | Qt::AlignVCenter);
}

void SliderGroove(QPainter& p, int) {
  const double w = 67, h = 16;
  // Ticks above and below the groove.
  for (int i = 0; i <= 8; ++i) {
    // Nine ticks 7.25 apart, from 4.5 to 62.5. The inset of 4.5 is also the x of the thumb's
    // centre line in its own picture.
    const double x = 4.5 + i * (w - 9) / 8.0;
    // Ticks 0, 4 and 8 are longer and mark the two ends and the middle.
    const double len = (i % 4 == 0) ? 2.6 : 1.6;
    p.fillRect(QRectF(x - 0.4, 1, 0.8, len), QColor(0xe3, 0xbe, 0x62, 200));
    p.fillRect(QRectF(x - 0.4, h - 1 - len, 0.8, len), QColor(0xe3, 0xbe, 0x62, 200));
  }
  QPainterPath groove;
  groove.addRoundedRect(QRectF(3, 6, w - 6, 4), 2, 2);
  p.fillPath(groove, QColor(0x0c, 0x06, 0x03));
  p.fillRect(QRectF(4, 9.5, w - 8, 0.8), QColor(255, 230, 190, 70));
  // The amber grows stronger to the right over the whole groove; it is part of the fixed picture
  // and doesn't follow the slider's value.
  QLinearGradient fill(QPointF(3, 0), QPointF(w - 3, 0));
  fill.setColorAt(0, QColor(0xe8, 0x94, 0x28, 40));
  fill.setColorAt(1, QColor(0xff, 0xb7, 0x45, 150));
  p.fillRect(QRectF(4, 7, w - 8, 1.6), fill);
}

void SliderThumb(QPainter& p, int) {
  const QRectF r(0.5, 0.5, 8, 15);
  QPainterPath body;
  body.addRoundedRect(r, 2, 2);
  DrawSoftShadow(p, body, 1, QColor(0, 0, 0, 170), QPointF(0.3, 0.8));
  p.fillPath(body, BrassGradient(QPointF(r.left(), 0), QPointF(r.right(), 0)));
  QPainterPath face;
  // The inset of 1.2 leaves the brass visible as a rim.
  face.addRoundedRect(r.adjusted(1.2, 1.2, -1.2, -1.2), 1.2, 1.2);
  p.fillPath(face, IvoryGradient(r.topLeft(), r.bottomLeft()));
  p.fillRect(QRectF(3.9, 2.5, 1.2, 11), QColor(0x6a, 0x40, 0x1e));
}

void DisplayGlass(QPainter& p, int) {
  const QRectF r(0, 0, 41, 14);
  QPainterPath glass;
  glass.addRoundedRect(r, 2, 2);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(0x0e, 0x08, 0x04));
  g.setColorAt(1, QColor(0x2a, 0x18, 0x0c));
  p.fillPath(glass, g);
  // The glow fades out at radius 22, just beyond the 20.5 from the centre to either side, so it
  // leaves no visible edge on the glass.
  QRadialGradient glow(QPointF(20.5, 8), 22);
  glow.setColorAt(0, QColor(0xff, 0x9a, 0x20, 30));
  glow.setColorAt(1, QColor(0xff, 0x9a, 0x20, 0));
  p.fillPath(glass, glow);
  p.fillRect(QRectF(2, 1, 37, 4.5), QColor(255, 255, 255, 16));
  p.fillRect(QRectF(1, 0.5, 39, 0.8), QColor(0, 0, 0, 160));
}

}  // namespace frettle::res::draw
