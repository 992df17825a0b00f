// The chord view's pictures: its background, the shaped buttons, the transport keys and the
// section plates; the main frame's background and the splash.
#include <QPainterPath>
#include <cmath>

#include "res/fonts.h"
#include "res/paint_kit.h"
#include "res/pictures.h"
#include "res/pictures_draw.h"

namespace frettle::res::draw {
namespace {

using namespace kit;

// Paints the chord view's background, irregular buttons, transport keys and section plates, as
// well as the main frame's background and the splash. A shaped button's picture is a stack of
// states: RegionButton walks down the stack and ButtonImage paints a pad from OutlinePath, then
// the icon chosen by id. The view's background uses the same OutlinePath for the shadows under the
// buttons, so a changed outline alters button and seat together, while the seat's position comes
// from kSeats. The large pictures are layered back to front, and moving a step earlier can bury it
// under wood.
QPainterPath OutlinePath(int id) {
  const ButtonOutline o = OutlineOf(id);
  QPainterPath path;
  const PictureEntry* pic = FindPicture(id);
  // Without points the outline is a rounded rectangle the size of one state, not of the whole
  // stack: a picture 54 high with 3 images gives 18. The picture entry is needed in this case
  // alone.
  if (o.points.empty()) {
    const double w = pic->width, h = double(pic->height) / pic->images;
    path.addRoundedRect(QRectF(0, 0, w, h), 5, 5);
  } else if (o.kind == 2) {
    // For this kind the first two points are opposite corners of the ellipse's box, so there must
    // be at least two.
    path.addEllipse(QRectF(o.points[0], o.points[1]));
  } else {
    // Otherwise the points are the corners in drawing order, and the last is joined back to the
    // first.
    path.addPolygon(QPolygonF(QList<QPointF>(o.points.begin(), o.points.end())));
    path.closeSubpath();
  }
  return path;
}

// Where each region button sits in the view, for the seats drawn under them.
struct Seat {
  // Also the key into the outlines, so the seat takes the shape of this picture.
  int picture;
  // Offset from the button's own pixels to the view's: the outline is moved by this amount.
  QPointF at;
  const char* label;
  double label_x;  // centre of the label
};
// Read twice while the background is painted, first for the shadows and then for the labels.
// Positions are pixels of the 640 by 480 view.
const Seat kSeats[] = {
    {113, {24, 443}, "SONGS", 43},     {154, {95, 440}, "", 110},
    {323, {167, 443}, "FRET/TAB", 182}, {105, {235, 444}, "FORM", 252},
    {312, {305, 442}, "TUNER", 321},    {169, {375, 439}, "GET SONGS", 390},
    {132, {446, 440}, "CHORDS", 461},   {125, {516, 443}, "HELP", 532},
    {108, {588, 447}, "PLAY", 601},
};

// ---- icons of the shaped buttons, in each button's own pixels ----

void Glyph(QPainter& p, const QPainterPath& path, QColor ink, Look look) {
  p.save();
  // A dark copy 0.9 lower lifts the icon off the pad. Disabled buttons go without it and look
  // flat.
  if (look != Look::Disabled) p.fillPath(path.translated(0, 0.9), QColor(0, 0, 0, 120));
  p.fillPath(path, ink);
  p.restore();
}

// The counterpart of Glyph for open lines, which a fill would turn into solid areas. The shadow
// uses the same width as the line, so it shows as an even edge below it.
void StrokeGlyph(QPainter& p, const QPainterPath& path, QColor ink, qreal width, Look look) {
  p.save();
  p.setBrush(Qt::NoBrush);
  if (look != Look::Disabled) {
    p.setPen(QPen(QColor(0, 0, 0, 120), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path.translated(0, 0.9));
  }
  p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  p.restore();
}

// Turns text into an outline so that Glyph can fill and shadow it like any other icon. It is
// placed by the centre of its ink: a box from (1, -12) to (9, 0) has its centre at (5, -6), so a
// target of (15.5, 13.8) moves it by (10.5, 19.8).
QPainterPath TextPath(const QString& text, const QFont& font, QPointF centre) {
  QPainterPath t;
  t.addText(0, 0, font, text);
  const QRectF b = t.boundingRect();
  return t.translated(centre - b.center());
}

void IconPlay(QPainter& p, Look look) {
  // This button has a golden pad, so its icon is dark brown instead of the usual pad ink; the
  // disabled state still uses the common ink.
  const QColor ink = look == Look::Disabled ? PadInk(look) : QColor(0x3a, 0x1c, 0x08);
  Glyph(p, PolygonPath({{8, 5}, {17.5, 10}, {8, 15}}), ink, look);
}

void IconStop(QPainter& p, Look look) {
  QPainterPath sq;
  sq.addRoundedRect(QRectF(6.5, 6, 7.5, 7.5), 1.2, 1.2);
  // Keeps the normal ink while the button is held down; the disabled look passes through
  // unchanged.
  Glyph(p, sq, PadInk(look == Look::Pressed ? Look::Normal : look), look);
}

void IconTuner(QPainter& p, Look look) {
  // A tuning fork leaning along the button.
  p.save();
  p.translate(16, 13.5);
  // The origin is already at (16, 13.5), so the fork is drawn upright about that point and leans
  // to the left as a whole.
  p.rotate(-32);
  QPainterPath fork;
  fork.moveTo(-3.2, -8);
  fork.lineTo(-3.2, 0.5);
  fork.quadTo(-3.2, 3.6, 0, 3.6);
  fork.quadTo(3.2, 3.6, 3.2, 0.5);
  fork.lineTo(3.2, -8);
  // Lifts the pen to the bottom of the U, so the handle is a second line and doesn't join the end
  // of the right prong.
  fork.moveTo(0, 3.6);
  fork.lineTo(0, 7.8);
  StrokeGlyph(p, fork, PadInk(look), 1.7, look);
  p.restore();
}

void IconSongs(QPainter& p, Look look) {
  const QColor ink = PadInk(look);
  // A song sheet with a note.
  QPainterPath lines;
  for (int i = 0; i < 3; ++i) {
    // The right ends step in by 1.5, giving x 28, 26.5 and 25, like lines of text of uneven
    // length.
    lines.moveTo(18, 12.5 + i * 4);
    lines.lineTo(28 - i * 1.5, 12.5 + i * 4);
  }
  StrokeGlyph(p, lines, ink, 1.4, look);
  QPainterPath note;
  note.addEllipse(QRectF(7, 19, 6, 4.6));
  note.addRect(QRectF(11.6, 9, 1.5, 12));
  note.moveTo(11.6, 9);
  note.cubicTo(QPointF(15, 10), QPointF(16.5, 12.5), QPointF(15.2, 15.5));
  note.cubicTo(QPointF(15.3, 13.3), QPointF(14, 12), QPointF(13.1, 12));
  note.closeSubpath();
  Glyph(p, note, ink, look);
}

void IconChordBook(QPainter& p, Look look) {
  const QColor ink = PadInk(look);
  QPainterPath grid;
  // Strings and frets are both 4 apart: 12 / 3 across and 14 / 3.5 down. The frets fall at y 14,
  // 18 and 22, and the strings run on to 24 as if the neck continued.
  const double x0 = 8.5, y0 = 10, w = 12, h = 14;
  for (int i = 0; i < 4; ++i) {
    grid.moveTo(x0 + i * w / 3, y0);
    grid.lineTo(x0 + i * w / 3, y0 + h);
  }
  for (int i = 1; i < 4; ++i) {
    grid.moveTo(x0, y0 + i * h / 3.5);
    grid.lineTo(x0 + w, y0 + i * h / 3.5);
  }
  StrokeGlyph(p, grid, ink, 0.9, look);
  QPainterPath nut;
  nut.addRect(QRectF(x0 - 0.4, y0 - 1.6, w + 0.8, 1.8));
  Glyph(p, nut, ink, look);
  QPainterPath dots;
  const QColor red = look == Look::Disabled ? ink : QColor(0xff, 0x5a, 0x44);
  // The dots sit on the two inner strings, halfway between frets: y 16 lies between 14 and 18, and
  // y 20 between 18 and 22. Changing the grid's size means moving them too.
  dots.addEllipse(QPointF(x0 + w / 3, y0 + 6), 1.9, 1.9);
  dots.addEllipse(QPointF(x0 + 2 * w / 3, y0 + 10), 1.9, 1.9);
  Glyph(p, dots, red, look);
}

void IconHelp(QPainter& p, Look look) {
  QFont f = MakeFont(-19, 800, "Times New Roman");
  Glyph(p, TextPath(QStringLiteral("?"), f, QPointF(15.5, 13.8)), PadInk(look), look);
}

void IconDownload(QPainter& p, Look look) {
  const QColor ink = PadInk(look);
  // Seven corners make one arrow, with a shaft 5 wide and a head 13 wide. Its tip reaches y 21,
  // level with the rim of the tray below.
  Glyph(p, PolygonPath({{12.5, 6}, {17.5, 6}, {17.5, 14}, {21.5, 14}, {15, 21}, {8.5, 14}, {12.5, 14}}),
        ink, look);
  QPainterPath tray;
  tray.moveTo(7, 21);
  tray.lineTo(7, 25);
  tray.lineTo(23, 25);
  tray.lineTo(23, 21);
  StrokeGlyph(p, tray, ink, 1.6, look);
}

void IconFretTab(QPainter& p, Look look) {
  const QColor ink = PadInk(look);
  QFont f = MakeFont(-9, 800, "Arial");
  Glyph(p, TextPath(QStringLiteral("TAB"), f, QPointF(16, 18.5)), ink, look);
  QPainterPath arrows;
  arrows.moveTo(9, 10);
  arrows.lineTo(22, 10);
  // The head is a separate open line whose middle corner is the shaft's end at (22, 10).
  arrows.moveTo(19.5, 7.8);
  arrows.lineTo(22, 10);
  arrows.lineTo(19.5, 12.2);
  StrokeGlyph(p, arrows, ink, 1.3, look);
}

void IconController(QPainter& p, Look look) {
  const QColor ink = PadInk(look);
  QPainterPath faders;
  for (int i = 0; i < 3; ++i) {
    faders.moveTo(9 + i * 6, 4);
    faders.lineTo(9 + i * 6, 10);
  }
  StrokeGlyph(p, faders, ink, 1.0, look);
  QPainterPath knobs;
  // Knob heights by fader, uneven so that they look set by hand. With the knob reaching from 1.2
  // above to 1.4 below its value, 5.5 to 8.5 covers y 4.3 to 9.9 and stays on the tracks, which
  // run from 4 to 10.
  const double at[3] = {8.5, 5.5, 7};
  for (int i = 0; i < 3; ++i) knobs.addRoundedRect(QRectF(7.2 + i * 6, at[i] - 1.2, 3.6, 2.6), 0.8, 0.8);
  Glyph(p, knobs, ink, look);
}

// The flag changes both the word and the dot, so the two states differ even where the lettering is
// too small to read.
void IconForm(QPainter& p, Look look, bool high) {
  const QColor ink = PadInk(look);
  QFont f = MakeFont(-9, 800, "Arial");
  Glyph(p, TextPath(high ? QStringLiteral("HIGH") : QStringLiteral("LOW"), f, QPointF(17.5, 8.5)), ink,
        look);
  // A short neck with the hand's position on it.
  QPainterPath neck;
  neck.moveTo(7, 16);
  neck.lineTo(28, 16);
  for (int i = 0; i < 5; ++i) {
    neck.moveTo(9 + i * 4.5, 14);
    neck.lineTo(9 + i * 4.5, 18);
  }
  StrokeGlyph(p, neck, ink, 0.9, look);
  QPainterPath dot;
  // The marks stand at 9, 13.5, 18, 22.5 and 27, so 11.2 puts the dot in the first space and 24.5
  // in the last.
  dot.addEllipse(QPointF(high ? 24.5 : 11.2, 16), 2.2, 2.2);
  Glyph(p, dot, look == Look::Disabled ? ink : QColor(0xff, 0x5a, 0x44), look);
}

QPainterPath GuitarShape(double scale_body, double neck_len) {
  // Body centred on the origin, neck up along -y.
  QPainterPath g;
  const double s = scale_body;
  g.moveTo(0, -5.2 * s);
  g.cubicTo(QPointF(3.4 * s, -5.4 * s), QPointF(3.8 * s, -2.6 * s), QPointF(2.6 * s, -0.6 * s));
  g.cubicTo(QPointF(5.4 * s, 0.6 * s), QPointF(5.6 * s, 5.8 * s), QPointF(0, 6 * s));
  g.cubicTo(QPointF(-5.6 * s, 5.8 * s), QPointF(-5.4 * s, 0.6 * s), QPointF(-2.6 * s, -0.6 * s));
  g.cubicTo(QPointF(-3.8 * s, -2.6 * s), QPointF(-3.4 * s, -5.4 * s), QPointF(0, -5.2 * s));
  g.closeSubpath();
  g.addRect(QRectF(-0.9, -5 * s - neck_len, 1.8, neck_len + 0.5));
  g.addRoundedRect(QRectF(-1.7, -5 * s - neck_len - 3.6, 3.4, 4.2), 0.8, 0.8);
  return g.simplified();
}

// Has no size parameters; the caller scales the painter instead. As with the guitar, the origin is
// in the body, so turning the painter swings the neck around it.
QPainterPath UkuleleShape() {
  // A small, rounder body with a short neck and a four-peg head.
  QPainterPath u;
  u.moveTo(0, -4.6);
  u.cubicTo(QPointF(3.6, -4.8), QPointF(3.9, -2.2), QPointF(2.9, -0.4));
  u.cubicTo(QPointF(5.0, 0.8), QPointF(5.0, 5.4), QPointF(0, 5.6));
  u.cubicTo(QPointF(-5.0, 5.4), QPointF(-5.0, 0.8), QPointF(-2.9, -0.4));
  u.cubicTo(QPointF(-3.9, -2.2), QPointF(-3.6, -4.8), QPointF(0, -4.6));
  u.closeSubpath();
  u.addRect(QRectF(-0.9, -12.5, 1.8, 8.2));
  u.addRoundedRect(QRectF(-2.0, -16.2, 4.0, 4.2), 1.2, 1.2);
  for (double y : {-15.2, -13.2}) {
    u.addEllipse(QPointF(-2.6, y), 0.8, 0.8);
    u.addEllipse(QPointF(2.6, y), 0.8, 0.8);
  }
  return u.simplified();
}

void IconInstrument(QPainter& p, Look look, bool ukulele) {
  const QColor ink = PadInk(look);
  p.save();
  if (ukulele) {
    // The order matters: move to the body's place, tilt about it, then shrink. Scaling first would
    // shrink the offset as well.
    p.translate(12.5, 24);
    p.rotate(36);
    p.scale(0.92, 0.92);
    Glyph(p, UkuleleShape(), ink, look);
    // Drawn under the same transform, so the soundhole stays on the tilted body. Its colour is
    // fixed and doesn't follow the button's look.
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0.2), 1.4, 1.4);
    p.fillPath(hole, QColor(0x3a, 0x20, 0x12));
  } else {
    p.translate(9.2, 19.2);
    p.rotate(42);
    QPainterPath body = GuitarShape(1.05, 10.5);
    Glyph(p, body, ink, look);
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0.3), 1.5, 1.5);
    p.fillPath(hole, QColor(0x3a, 0x20, 0x12));
  }
  p.restore();
}

void IconQuit(QPainter& p, Look look) {
  const QColor ink = PadInk(look);
  QPainterPath power;
  power.arcMoveTo(QRectF(6, 4.5, 9, 9), 60);
  power.arcTo(QRectF(6, 4.5, 9, 9), 60, 300 - 60 + 360 - 360);
  power.moveTo(10.5, 3.5);
  power.lineTo(10.5, 8.5);
  StrokeGlyph(p, power, ink, 1.5, look);
  QFont f = MakeFont(-11, 700, "ＭＳ Ｐゴシック");
  p.save();
  p.setFont(f);
  // The caption is drawn as text, not as a path, so it makes its own shadow: the same box 0.9
  // lower, painted first, and left out when disabled as in Glyph.
  if (look != Look::Disabled) {
    p.setPen(QColor(0, 0, 0, 130));
    p.drawText(QRectF(17, 1.9, 25, 16), Qt::AlignCenter, QStringLiteral("終了"));
  }
  p.setPen(ink);
  p.drawText(QRectF(17, 1, 25, 16), Qt::AlignCenter, QStringLiteral("終了"));
  p.restore();
}

void ButtonImage(QPainter& p, int id, Look look) {
  const QPainterPath outline = OutlinePath(id);
  // Three buttons have pad colours of their own; the others take the default colours of Pad.
  switch (id) {
    case 108:
      Pad(p, outline, look, QColor(0xf2, 0xc0, 0x5a), QColor(0xa8, 0x6c, 0x14));
      break;
    case 110:
      Pad(p, outline, look, QColor(0xd8, 0x54, 0x40), QColor(0x82, 0x20, 0x16));
      break;
    case 126:
      Pad(p, outline, look, QColor(0x6a, 0x3a, 0x2a), QColor(0x32, 0x18, 0x10));
      break;
    default:
      Pad(p, outline, look);
      break;
  }
  p.save();
  // Set after the pad is painted, so a press moves the icon and leaves the outline in place, still
  // matching the seat in the background.
  if (look == Look::Pressed) p.translate(0.4, 0.8);
  // Ids 105 and 318 are the two states of one icon, as are 154 and 324. An id without a case keeps
  // a bare pad.
  switch (id) {
    case 108: IconPlay(p, look); break;
    case 110: IconStop(p, look); break;
    case 312: IconTuner(p, look); break;
    case 113: IconSongs(p, look); break;
    case 132: IconChordBook(p, look); break;
    case 125: IconHelp(p, look); break;
    case 169: IconDownload(p, look); break;
    case 323: IconFretTab(p, look); break;
    case 193: IconController(p, look); break;
    case 105: IconForm(p, look, false); break;
    case 318: IconForm(p, look, true); break;
    case 154: IconInstrument(p, look, false); break;
    case 324: IconInstrument(p, look, true); break;
    case 126: IconQuit(p, look); break;
    default: break;
  }
  p.restore();
}

// ---- backgrounds ----

// The name in its italic serif; a negative x centres it on -x.
void Wordmark(QPainter& p, QPointF baseline_left, double size, QColor face, QColor shadow) {
  QFont f = MakeFont(-int(size), 700, "Times New Roman");
  f.setItalic(true);
  QPainterPath t;
  // Laid out from x 0 but already on its baseline, so only a horizontal shift remains.
  t.addText(QPointF(0, baseline_left.y()), f, QStringLiteral("Frettle"));
  // Zero counts as a left position. For the plaque, x is -320; if the outline's centre is at 50,
  // the name starts at 320 - 50 = 270.
  const double x = baseline_left.x() >= 0 ? baseline_left.x() : -baseline_left.x() - t.boundingRect().center().x();
  t.translate(x, 0);
  p.save();
  // The shadow's offset grows with the lettering: 1.5 pixels at size 30, 2.8 at size 56.
  p.fillPath(t.translated(0, size * 0.05), shadow);
  p.fillPath(t, face);
  p.restore();
}

// Strings thicken with the index: at scale 1.6 the first is 1.6 wide and the sixth 4.4. The caller
// must supply at least count values in ys, each the middle of a string.
void StringsAcross(QPainter& p, double x0, double x1, const double* ys, int count, double scale) {
  for (int k = 0; k < count; ++k) {
    const double w = (1.0 + k * 0.35) * scale, y = ys[k];
    // Starts at the string's lower edge, so it shows beneath it instead of being covered.
    p.fillRect(QRectF(x0, y + w / 2, x1 - x0, 1.2 * scale), QColor(0, 0, 0, 90));
    QLinearGradient g(QPointF(0, y - w / 2), QPointF(0, y + w / 2));
    if (k < 2) {
      g.setColorAt(0, QColor(0xff, 0xff, 0xff));
      g.setColorAt(1, QColor(0x88, 0x8a, 0x8e));
    } else {
      g.setColorAt(0, QColor(0xfb, 0xe8, 0xc0));
      g.setColorAt(1, QColor(0x6e, 0x52, 0x2a));
    }
    p.fillRect(QRectF(x0, y - w / 2, x1 - x0, w), g);
  }
}

void BrassRule(QPainter& p, const QRectF& r) { p.fillRect(r, BrassGradient(r.topLeft(), r.bottomLeft())); }

void Seats(QPainter& p) {
  for (const Seat& s : kSeats) {
    // Uses the buttons' own outline, moved to their place, so the shadow follows even a slanted
    // edge.
    DrawSoftShadow(p, OutlinePath(s.picture).translated(s.at), 2.2, QColor(0x2a, 0x14, 0x06, 190),
                   QPointF(0.4, 1.6));
  }
  // The instrument button changes shape with the instrument: a soft round seat fits both.
  QPainterPath round;
  // Centred on (110, 461), with the same x as the instrument label.
  round.addEllipse(QRectF(96, 444, 28, 34));
  DrawSoftShadow(p, round, 5, QColor(0x2a, 0x14, 0x06, 120), QPointF(0, 1));
}

}  // namespace

void RegionButton(QPainter& p, int id) {
  const PictureEntry* pic = FindPicture(id);
  // Height of one state. The division is done in double, so an uneven height isn't cut down before
  // the bands are placed.
  const double h = double(pic->height) / pic->images;
  // The order of the stack from top to bottom. There are three looks, so a picture's image count
  // must not exceed three.
  const Look looks[3] = {Look::Normal, Look::Pressed, Look::Disabled};
  for (int i = 0; i < pic->images; ++i) {
    p.save();
    p.translate(0, i * h);
    // Set after the shift, so it is in the band's own coordinates. It keeps the shadows of one
    // state from running into the next: at 96 high with 3 images, the bands start at 0, 32 and 64.
    p.setClipRect(QRectF(0, 0, pic->width, h));
    ButtonImage(p, id, looks[i]);
    p.restore();
  }
}

void ViewKey(QPainter& p, int id) {
  // The pairs run in opposite order: 170 is normal with 171 pressed, but 173 is normal with 172
  // pressed. The loop key has 174 for off and 175 for lit.
  const bool pressed = id == 171 || id == 172;
  const Look look = id == 175 ? Look::Lit : pressed ? Look::Pressed : Look::Normal;
  const PictureEntry* pic = FindPicture(id);
  const QRectF face = Keycap(p, QRectF(0, 0, pic->width, pic->height), look, 4);
  const QColor ink = KeycapInk(look);
  p.save();
  // From here on the coordinates are offsets from the middle of the face, so the symbols don't
  // depend on the picture's size.
  p.translate(face.center());
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  if (id == 170 || id == 171) {
    p.drawRect(QRectF(-4.6, -3.6, 1.6, 7.2));
    p.drawPolygon(QPolygonF({QPointF(-2.6, 0), QPointF(4.4, -3.8), QPointF(4.4, 3.8)}));
  } else if (id == 172 || id == 173) {
    p.drawPolygon(QPolygonF({QPointF(-5, -3.8), QPointF(0.2, 0), QPointF(-5, 3.8)}));
    p.drawPolygon(QPolygonF({QPointF(-0.2, -3.8), QPointF(5, 0), QPointF(-0.2, 3.8)}));
  } else {
    QPainterPath loop;
    loop.arcMoveTo(QRectF(-4.8, -4.2, 9.6, 8.4), 110);
    // Sweeps 290 degrees anticlockwise from 110 round to 40, which leaves the gap at the upper
    // right. The arrow head sits at the start of the arc and points into that gap.
    loop.arcTo(QRectF(-4.8, -4.2, 9.6, 8.4), 110, 290);
    // The ink brush is still set from above and would fill the open arc, so it is taken off for
    // the line and put back for the arrow head.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(loop);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({QPointF(-3.6, -6.2), QPointF(0.8, -4.1), QPointF(-3.2, -1.6)}));
  }
  p.restore();
}

void SectionPlate(QPainter& p, int id) {
  const double w = 256, h = 13;
  QPainterPath plate;
  plate.addRect(QRectF(0, 0, w, h));
  FillWood(p, plate, id == 313 ? Walnut(313) : Rosewood(230));
  QLinearGradient shade(QPointF(0, 0), QPointF(0, h));
  // The walnut plate gets a stronger highlight along the top than the rosewood one.
  shade.setColorAt(0, QColor(255, 230, 180, id == 313 ? 70 : 45));
  shade.setColorAt(0.5, QColor(0, 0, 0, 0));
  shade.setColorAt(1, QColor(0, 0, 0, 90));
  p.fillRect(QRectF(0, 0, w, h), shade);
  p.fillRect(QRectF(0, 0, w, 1), BrassGradient(QPointF(0, 0), QPointF(0, 1)));
  p.fillRect(QRectF(0, h - 1, w, 1), QColor(0x1a, 0x0c, 0x06, 200));
}

// Works down the view from head band to neck to deck, each laid over the edges of what came
// before. Buttons, digits and section names aren't part of it; it paints the places for them.
void ViewBackground(QPainter& p, int) {
  const double w = 640, h = 480;
  // Rosewood shows between the head band, the neck and the deck.
  for (const QRectF& r : {QRectF(0, 38, w, 44), QRectF(0, 342, w, 43)}) {
    // Just the strips that can show are filled. They tuck under their neighbours so no gap
    // appears: the neck covers y 79 to 345 while the strips end at 82 and start again at 342.
    QPainterPath strip;
    strip.addRect(r);
    FillWood(p, strip, Rosewood(118));
  }

  // ---- head band ----
  QPainterPath band;
  band.addRect(QRectF(0, 0, w, 38));
  FillWood(p, band, Walnut(119));
  QLinearGradient sheen(QPointF(0, 0), QPointF(0, 38));
  sheen.setColorAt(0, QColor(255, 230, 190, 50));
  sheen.setColorAt(0.4, QColor(0, 0, 0, 0));
  sheen.setColorAt(1, QColor(0, 0, 0, 70));
  p.fillRect(QRectF(0, 0, w, 38), sheen);
  // Runs from y 37 to 39 and hides the seam where the head band ends at 38.
  BrassRule(p, QRectF(0, 37, w, 2));
  // Controller button and quit button seats.
  for (const QRectF& r : {QRectF(28, 3, 30, 14), QRectF(588, 3, 44, 18)}) {
    QPainterPath s;
    s.addRoundedRect(r, 4, 4);
    // Shadows for the two small head buttons, which have no row in kSeats.
    DrawSoftShadow(p, s, 2, QColor(0, 0, 0, 200), QPointF(0, 1.2));
  }
  Wordmark(p, QPointF(68, 26), 25, QColor(0xf6, 0xea, 0xcc), QColor(0x1a, 0x0c, 0x04, 200));
  QFont tag = MakeFont(-9, 700, "Arial");
  tag.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
  EngravedText(p, QRectF(172, 10, 200, 12), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("PLAY-ALONG"), tag, QColor(0xe3, 0xbe, 0x62), QColor(0, 0, 0, 160));
  EngravedText(p, QRectF(172, 21, 200, 12), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("GUITAR · UKULELE"), tag, QColor(0xc8, 0xa4, 0x6a), QColor(0, 0, 0, 160));
  // Display seats and their labels: sounding key, capo, shape key.
  struct Disp {
    QRectF r;
    const char* label;
  };
  const Disp displays[] = {{{397, 24, 35, 14}, "KEY"}, {{480, 24, 22, 14}, "CAPO"}, {{561, 24, 35, 14}, "SHAPE"}};
  QFont lab = MakeFont(-9, 700, "Arial");
  lab.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
  for (const Disp& d : displays) {
    // Widened on three sides but not below, because the displays already reach y 38, the lower end
    // of the head band.
    const QRectF seat = d.r.adjusted(-1.5, -1.5, 1.5, 0);
    p.fillRect(seat, QColor(0x12, 0x08, 0x04));
    p.fillRect(QRectF(seat.left(), seat.top(), seat.width(), 1), QColor(0, 0, 0));
    p.fillRect(d.r, ink::kPaper);
    // The label's box ends 4 pixels left of its display and the text is right-aligned, so words of
    // different length keep the same gap. For KEY the box runs from 353 to 393.
    EngravedText(p, QRectF(d.r.left() - 44, 24, 40, 14), Qt::AlignRight | Qt::AlignVCenter,
                 QString::fromLatin1(d.label), lab, QColor(0xe3, 0xbe, 0x62), QColor(0, 0, 0, 170));
  }

  // ---- middle: a neck under glass, shown until a song's screens cover it ----
  const double top = 39, bottom = 384;
  QPainterPath neck;
  neck.addRect(QRectF(0, top + 40, w, 266));
  DrawSoftShadow(p, neck, 6, QColor(0, 0, 0, 200), QPointF(0, 3));
  FillWood(p, neck, Rosewood(120), QPointF(0, top + 40));
  // The two bindings take the neck's outer 2.5 pixels. The 261 between them (42.5 to 303.5 below
  // top) is the height used for the nut and frets, so these numbers change together.
  p.fillRect(QRectF(0, top + 40, w, 2.5), IvoryGradient(QPointF(0, top + 40), QPointF(0, top + 42.5)));
  p.fillRect(QRectF(0, top + 303.5, w, 2.5), IvoryGradient(QPointF(0, top + 303.5), QPointF(0, top + 306)));
  // Nut, then frets closing up along the neck; inlays in spaces 3, 5 and 7.
  p.fillRect(QRectF(20, top + 42.5, 8, 261), IvoryGradient(QPointF(20, 0), QPointF(28, 0)));
  p.fillRect(QRectF(28, top + 42.5, 4, 261), QColor(0, 0, 0, 90));
  // The spaces shrink from 85 to 59 pixels along the neck: 85, 80, 75, 71, 67, 63, 59. The inlays
  // below repeat some of these positions and must follow any change.
  const double fret_x[] = {118, 203, 283, 358, 429, 496, 559, 618};
  for (double x : fret_x) {
    // The shadow starts 2 right of the fret's middle and goes down first, so the wire covers its
    // inner edge.
    p.fillRect(QRectF(x + 2, top + 42.5, 5, 261), QColor(0, 0, 0, 70));
    p.fillRect(QRectF(x - 2.2, top + 42.5, 4.4, 261), BrassGradient(QPointF(x - 2.2, 0), QPointF(x + 2.2, 0)));
  }
  const double mid = top + 173;
  // Space 3 lies between the second and third frets, so the dot goes to (203 + 283) / 2 = 243. The
  // next two come to 393.5 and 527.5.
  PearlDot(p, QPointF((203 + 283) / 2.0, mid), 9, 31);
  PearlDot(p, QPointF((358 + 429) / 2.0, mid), 9, 51);
  PearlDot(p, QPointF((496 + 559) / 2.0, mid), 9, 71);
  const double string_y[6] = {top + 63, top + 105, top + 147, top + 194, top + 240, top + 285};
  // Painted after nut, frets and inlays so that the strings pass over them all.
  StringsAcross(p, 0, w, string_y, 6, 1.6);
  // Ivory plaque with the invitation.
  const QRectF plaque(150, top + 128, 340, 92);
  QPainterPath plaque_path;
  plaque_path.addRoundedRect(plaque, 8, 8);
  // The plaque goes on after the strings and hides them from y 167 to 259.
  DrawSoftShadow(p, plaque_path, 5, QColor(0, 0, 0, 210), QPointF(0, 3));
  p.fillPath(plaque_path, IvoryGradient(plaque.topLeft(), plaque.bottomLeft()));
  StrokeBrass(p, plaque_path, 1.6, plaque.topLeft(), plaque.bottomLeft());
  Wordmark(p, QPointF(-plaque.center().x(), plaque.top() + 40), 30, QColor(0x4a, 0x26, 0x12),
           QColor(255, 255, 255, 200));
  QFont msg = MakeFont(-13, 700, "ＭＳ Ｐゴシック");
  EngravedText(p, QRectF(plaque.left(), plaque.top() + 50, plaque.width(), 18), Qt::AlignCenter,
               QStringLiteral("曲を選ぶか、MIDIファイルをここへドロップしてください"), msg,
               QColor(0x4a, 0x2e, 0x1a), QColor(255, 255, 255, 180));
  QFont sub = MakeFont(-10, 400, "Arial");
  EngravedText(p, QRectF(plaque.left(), plaque.top() + 69, plaque.width(), 14), Qt::AlignCenter,
               QStringLiteral("Choose a song, or drop a MIDI file here"), sub, QColor(0x7a, 0x5a, 0x3a),
               QColor());
  (void)bottom;

  // ---- lower deck: section buttons, transport and the shaped buttons ----
  QPainterPath deck;
  deck.addRect(QRectF(0, 384, w, h - 384));
  FillWood(p, deck, Maple(121), QPointF(0, 384));
  // Covers the seam at 384, where the deck begins over the end of the rosewood strip at 385.
  BrassRule(p, QRectF(0, 383, w, 2.2));
  p.fillRect(QRectF(0, 385.2, w, 3), QColor(0, 0, 0, 40));
  // Section strip: an engraved tray.
  const QRectF tray(34, 391, 400, 31);
  QPainterPath tray_path;
  tray_path.addRoundedRect(tray, 3, 3);
  p.fillPath(tray_path, QColor(0x9a, 0x72, 0x44, 70));
  p.save();
  p.setPen(QPen(QColor(0x7a, 0x52, 0x2a, 150), 1));
  // Dark above and light below makes the tray look sunk. The half pixel puts the 1-wide line on a
  // single row, 391 to 392, instead of blurring it over two.
  p.drawLine(QPointF(tray.left() + 2, tray.top() + 0.5), QPointF(tray.right() - 2, tray.top() + 0.5));
  p.setPen(QPen(QColor(255, 250, 235, 170), 1));
  p.drawLine(QPointF(tray.left() + 2, tray.bottom() - 0.5), QPointF(tray.right() - 2, tray.bottom() - 0.5));
  p.restore();
  QFont deck_label = MakeFont(-8, 700, "Arial");
  deck_label.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  const QColor label_ink(0x6a, 0x40, 0x1e), label_shadow(255, 250, 235, 200);
  EngravedText(p, QRectF(4, 391, 30, 12), Qt::AlignCenter, QStringLiteral("SEC"), deck_label, label_ink,
               label_shadow);
  // Section name window (drawn into while looping) and the transport keys' bezel.
  const QRectF name_bezel(475.5, 397.5, 53, 21);
  QPainterPath nb;
  nb.addRoundedRect(name_bezel, 3, 3);
  p.fillPath(nb, BrassGradient(name_bezel.topLeft(), name_bezel.bottomLeft()));
  p.fillRect(QRectF(477.5, 399.5, 49, 17), QColor(0x3a, 0x22, 0x12));
  // The paper leaves a thin dark edge inside the bezel, 0.5 at the top and 1.5 at the bottom, so
  // the window looks set in.
  p.fillRect(QRectF(478, 400, 48, 15), ink::kPaper);
  EngravedText(p, QRectF(475, 386, 54, 11), Qt::AlignCenter, QStringLiteral("LOOP"), deck_label,
               label_ink, label_shadow);
  const QRectF keys(533, 395, 77, 26);
  QPainterPath kb;
  kb.addRoundedRect(keys, 5, 5);
  DrawSoftShadow(p, kb, 2, QColor(0x4a, 0x2a, 0x10, 120), QPointF(0, 1));
  p.fillPath(kb, BrassGradient(keys.topLeft(), keys.bottomLeft()));
  QPainterPath kin;
  // The inset leaves 1.5 pixels of brass around the walnut.
  kin.addRoundedRect(keys.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
  FillWood(p, kin, Walnut(122), keys.topLeft());
  // Seats and labels of the shaped buttons.
  Seats(p);
  for (const Seat& s : kSeats) {
    // A row with an empty label gets a seat but no text. The instrument button's label is drawn by
    // its own call after the loop.
    if (!*s.label) continue;
    // The box is 80 wide and centred on label_x, so 43 gives 3 to 83.
    EngravedText(p, QRectF(s.label_x - 40, 428, 80, 10), Qt::AlignCenter, QString::fromLatin1(s.label),
                 deck_label, label_ink, label_shadow);
  }
  EngravedText(p, QRectF(110 - 40, 428, 80, 10), Qt::AlignCenter, QStringLiteral("GUITAR/UKE"),
               deck_label, label_ink, label_shadow);
  // Frame edges.
  p.fillRect(QRectF(0, 0, w, 1), QColor(255, 240, 210, 60));
}

void FrameBackground(QPainter& p, int) {
  const double w = 640, h = 480;
  QPainterPath all;
  all.addRect(QRectF(0, 0, w, h));
  FillWood(p, all, Rosewood(152));
  // The light's radius is 384, while the lower corners are about 424 from its centre. Beyond the
  // radius the last colour carries on, so the corners are evenly dark.
  QRadialGradient light(QPointF(w / 2, h * 0.42), w * 0.6);
  light.setColorAt(0, QColor(255, 220, 170, 40));
  light.setColorAt(1, QColor(0, 0, 0, 90));
  p.fillRect(QRectF(0, 0, w, h), light);
  Wordmark(p, QPointF(-w / 2, h / 2 + 14), 56, QColor(0xf3, 0xdc, 0x93, 230),
           QColor(0x10, 0x06, 0x02, 220));
}

void Splash(QPainter& p, int) {
  const double s = 270;
  // Spruce-coloured top with a soundhole, a pearl rosette and the strings over it.
  QPainterPath all;
  all.addRect(QRectF(0, 0, s, s));
  // Starts from the maple style and overrides its colours and grain before filling; the style is a
  // local value, so the deck's maple isn't touched.
  WoodStyle top = Maple(155);
  top.vertical = true;
  top.dark = QColor(0xd9, 0xb4, 0x78);
  top.light = QColor(0xf7, 0xe9, 0xc8);
  top.ring_period = 6;
  top.line = 0.25;
  FillWood(p, all, top);
  QRadialGradient vignette(QPointF(s / 2, s * 0.4), s * 0.75);
  // Nothing is darkened within 55 percent of the radius, about 111 pixels from the centre, which
  // keeps the area around the soundhole bright.
  vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
  vignette.setColorAt(1, QColor(0x4a, 0x26, 0x08, 120));
  p.fillRect(QRectF(0, 0, s, s), vignette);

  const QPointF c(s / 2, 100);
  // Rosette: rings of rosewood and pearl.
  for (double r : {66.0, 59.0}) {
    QPainterPath ring;
    // Two circles in one path: under the default odd-even rule only the ring between them is
    // filled, here 2.2 wide. The pearl clip and the inner ring use the same method.
    ring.addEllipse(c, r, r);
    ring.addEllipse(c, r - 2.2, r - 2.2);
    p.fillPath(ring, QColor(0x3a, 0x20, 0x10));
  }
  QPainterPath pearl;
  pearl.addEllipse(c, 56.5, 56.5);
  pearl.addEllipse(c, 49.5, 49.5);
  p.save();
  // The segments are full wedges from the centre out to radius 60; the clip cuts them down to the
  // band from 49.5 to 56.5. The restore afterwards lifts it, or the hole and strings would be cut
  // off too.
  p.setClipPath(pearl);
  for (int i = 0; i < 48; ++i) {
    // 48 segments of 7.5 degrees make the full circle. Each is drawn 7.6 wide, so it overlaps the
    // next slightly and no hairline shows between them.
    const double a0 = i * 7.5;
    // The remainder wraps a hue above 1 back into the range the colour function accepts.
    const QColor col = QColor::fromHsvF(std::fmod(0.45 + 0.5 * Noise(i * 0.37, 0.5, 9), 1.0), 0.28,
                                        0.92 + 0.08 * Noise(i * 0.9, 2, 3));
    QPainterPath seg;
    seg.moveTo(c);
    seg.arcTo(QRectF(c.x() - 60, c.y() - 60, 120, 120), a0, 7.6);
    seg.closeSubpath();
    p.fillPath(seg, col);
  }
  p.restore();
  QPainterPath inner;
  inner.addEllipse(c, 49.5, 49.5);
  inner.addEllipse(c, 47.5, 47.5);
  p.fillPath(inner, QColor(0x3a, 0x20, 0x10));
  // The hole.
  QRadialGradient hole(c + QPointF(0, 6), 46);
  // The darkest point lies 6 below the hole's centre, so the upper rim looks lit and the hole
  // deep.
  hole.setColorAt(0, QColor(0x08, 0x04, 0x02));
  hole.setColorAt(0.8, QColor(0x1c, 0x0e, 0x06));
  hole.setColorAt(1, QColor(0x3a, 0x20, 0x10));
  p.setPen(Qt::NoPen);
  p.setBrush(hole);
  p.drawEllipse(c, 45, 45);
  // Fingerboard end over the top of the hole.
  QPainterPath board;
  board.addRect(QRectF(c.x() - 28, 0, 56, 44));
  // The ellipse is widest at y 44, where the rectangle ends, so the board finishes in a round end
  // at y 58. It overlaps the rosette and the top of the hole, which must therefore be painted
  // first.
  board.addEllipse(QRectF(c.x() - 28, 30, 56, 28));
  board = board.simplified();
  DrawSoftShadow(p, board, 3, QColor(0, 0, 0, 160), QPointF(0, 2));
  FillWood(p, board, Rosewood(156), QPointF(c.x() - 28, 0));
  p.fillRect(QRectF(c.x() - 28, 16, 56, 3), BrassGradient(QPointF(0, 16), QPointF(0, 19)));
  PearlDot(p, QPointF(c.x(), 34), 4.5, 7);
  // Bridge and strings.
  const QRectF bridge(c.x() - 42, 166, 84, 13);
  QPainterPath bridge_path;
  bridge_path.addRoundedRect(bridge, 5, 5);
  DrawSoftShadow(p, bridge_path, 2.5, QColor(0, 0, 0, 150), QPointF(0, 2));
  FillWood(p, bridge_path, Rosewood(157), bridge.topLeft());
  p.fillRect(QRectF(bridge.left() + 8, 168.5, bridge.width() - 16, 2.2), IvoryGradient(QPointF(0, 168.5), QPointF(0, 170.7)));
  for (int k = 0; k < 6; ++k) {
    // Six strings 7 apart, from x 117.5 to 152.5, centred on 135. They thin from 1.6 to 0.85
    // towards the right, with bronze for the three thick ones and steel for the rest.
    const double x = c.x() - 17.5 + k * 7, wdt = 1.6 - k * 0.15;
    p.fillRect(QRectF(x + 1, 0, 1, 170), QColor(0, 0, 0, 70));
    QLinearGradient g(QPointF(x - wdt / 2, 0), QPointF(x + wdt / 2, 0));
    g.setColorAt(0, k < 3 ? QColor(0x6e, 0x52, 0x2a) : QColor(0x88, 0x8a, 0x8e));
    g.setColorAt(1, k < 3 ? QColor(0xfb, 0xe8, 0xc0) : QColor(0xff, 0xff, 0xff));
    // The strings end at y 170, on the ivory strip of the bridge (168.5 to 170.7), so the bridge
    // has to be there already.
    p.fillRect(QRectF(x - wdt / 2, 0, wdt, 170), g);
    Screw(p, QPointF(x + 0.2, 175), 1.9, 30 * k);
  }
  // Name and a line about it.
  Wordmark(p, QPointF(-s / 2, 217), 44, QColor(0x4a, 0x22, 0x0e), QColor(255, 250, 235, 200));
  QFont kana = MakeFont(-12, 700, "ＭＳ Ｐゴシック");
  kana.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  EngravedText(p, QRectF(0, 226, s, 16), Qt::AlignCenter, QStringLiteral("フレトル"), kana,
               QColor(0x7a, 0x4a, 0x22), QColor(255, 250, 235, 160));
  QFont line = MakeFont(-9, 700, "Arial");
  line.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  EngravedText(p, QRectF(0, 246, s, 12), Qt::AlignCenter, QStringLiteral("PLAY ALONG · GUITAR & UKULELE"),
               line, QColor(0x8a, 0x5a, 0x2e), QColor(255, 250, 235, 160));
  // Brass edge.
  QPainterPath edge;
  edge.addRect(QRectF(0, 0, s, s));
  // Last, so the edge also covers the wood, fingerboard and strings that run up to the border.
  StrokeBrass(p, edge, 2, QPointF(0, 0), QPointF(0, s));
}

}  // namespace frettle::res::draw
