// The chord book's and the tuner's pictures.
#include <QPainterPath>
#include <cmath>

#include "res/fonts.h"
#include "res/paint_kit.h"
#include "res/pictures.h"
#include "res/pictures_draw.h"

namespace frettle::res::draw {
namespace {

using namespace kit;

// Draws a heading strip with one text at each end, both 8 pixels in. The text boxes are one pixel
// shorter than the strip to keep the letters centred above the brass line. The seed gives each
// heading its own grain, the same on every run.
void Heading(QPainter& p, double w, double h, const QString& latin, const QString& kana, int seed) {
  QPainterPath band;
  band.addRoundedRect(QRectF(0, 0, w, h), 2, 2);
  FillWood(p, band, Walnut(seed));
  p.fillRect(QRectF(0, h - 1.2, w, 1.2), BrassGradient(QPointF(0, h - 1.2), QPointF(0, h)));
  QFont f = MakeFont(-9, 700, "Arial");
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
  EngravedText(p, QRectF(8, 0, w, h - 1), Qt::AlignLeft | Qt::AlignVCenter, latin, f,
               QColor(0xf3, 0xdc, 0x93), QColor(0, 0, 0, 180));
  QFont k = MakeFont(-10, 700, "ＭＳ Ｐゴシック");
  EngravedText(p, QRectF(0, 0, w - 8, h - 1), Qt::AlignRight | Qt::AlignVCenter, kana, k,
               QColor(0xf6, 0xee, 0xda), QColor(0, 0, 0, 180));
}

// The rows are 28 or 29 pixels apart, so they are listed and not computed. Row 0 gives 23 and row
// 5 gives 166; k must lie in 0 to 5.
double TunerRadioRow(int k) {
  const double tops[6] = {13, 42, 70, 99, 127, 156};
  return tops[k] + 10;  // centre of the radio button, dialog pixels
}

// Where string k crosses the nut, in dialog pixels.
QPointF NutPoint(int k) { return QPointF(110 + 3, 11 + 64 + (k - 2.5) * 9); }

}  // namespace

// Any id other than 254 and 255 gets the title band. The sizes written here repeat those in the
// picture table and must change together with them.
void ChordBookBand(QPainter& p, int id) {
  if (id == 254) {
    Heading(p, 165, 13, QStringLiteral("ROOT"), QStringLiteral("ルート"), 254);
    return;
  }
  if (id == 255) {
    Heading(p, 393, 13, QStringLiteral("TYPE"), QStringLiteral("タイプ"), 255);
    return;
  }
  const double w = 575, h = 32;
  QPainterPath band;
  band.addRoundedRect(QRectF(0, 0, w, h), 3, 3);
  FillWood(p, band, Rosewood(256));
  p.fillRect(QRectF(0, 0, w, 1.5), IvoryGradient(QPointF(0, 0), QPointF(0, 1.5)));
  p.fillRect(QRectF(0, h - 1.5, w, 1.5), IvoryGradient(QPointF(0, h - 1.5), QPointF(0, h)));
  // A neck seen from above: frets and strings, with the book's name on a pearl plate.
  for (double x = 12; x < w; x += 38 - x * 0.02) {
    // The step to the next fret shrinks as x grows, from about 37.8 pixels at x = 12 to under 28
    // near the right end, like the frets of a real neck. Each shadow goes down before its fret so
    // that the brass covers it.
    p.fillRect(QRectF(x + 1, 1.5, 2, h - 3), QColor(0, 0, 0, 80));
    p.fillRect(QRectF(x - 1, 1.5, 2, h - 3), BrassGradient(QPointF(x - 1, 0), QPointF(x + 1, 0)));
  }
  for (int k = 0; k < 6; ++k) {
    // Strings run from y = 4.5 to 27.5 and thicken from 0.7 to 1.3. The shadow starts at the
    // string's lower edge, and the two thinnest strings are silver, the others bronze.
    const double y = 4.5 + k * 4.6, sw = 0.7 + k * 0.12;
    p.fillRect(QRectF(0, y + sw / 2, w, 0.8), QColor(0, 0, 0, 90));
    p.fillRect(QRectF(0, y - sw / 2, w, sw), k < 2 ? QColor(0xe8, 0xea, 0xec) : QColor(0xd8, 0xb8, 0x80));
  }
  // Centred on the band, from x = 195.5 to 379.5, and painted after the frets and strings so that
  // it hides them.
  const QRectF plate(w / 2 - 92, 4, 184, 24);
  QPainterPath plate_path;
  plate_path.addRoundedRect(plate, 5, 5);
  DrawSoftShadow(p, plate_path, 2.5, QColor(0, 0, 0, 200), QPointF(0, 1.5));
  p.fillPath(plate_path, IvoryGradient(plate.topLeft(), plate.bottomLeft()));
  StrokeBrass(p, plate_path, 1.2, plate.topLeft(), plate.bottomLeft());
  QFont title = MakeFont(-15, 700, "Times New Roman");
  title.setItalic(true);
  EngravedText(p, plate.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Chord Book"),
               title, QColor(0x4a, 0x26, 0x12), QColor(255, 255, 255, 200));
  QFont kana = MakeFont(-11, 700, "ＭＳ Ｐゴシック");
  EngravedText(p, plate.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("コードブック"), kana, QColor(0x7a, 0x4a, 0x22), QColor(255, 255, 255, 180));
}

// The two pictures are parts of one scene and meet in the dialog: the strings lie at x = 74 and
// are 36 wide, so they end at 110, where the headstock begins. Both take the nut positions from
// NutPoint and subtract their own corner, so moving either picture in the dialog means changing
// its corner here.
void TunerArt(QPainter& p, int id) {
  if (id == 316) {
    // Strings from the six radio buttons to the nut of the headstock beside them.
    const double left = 74, top = 22;
    for (int k = 0; k < 6; ++k) {
      const QPointF a(0, TunerRadioRow(k) - top);
      // This end lies at x = 39, three pixels past the picture's right edge, so the curve is cut
      // there and the headstock picture carries the string on to the nut.
      const QPointF b(NutPoint(k).x() - left, NutPoint(k).y() - top);
      QPainterPath s;
      s.moveTo(a);
      // Each control point is level with its end point, so the string leaves the button and
      // reaches the nut horizontally and joins without a kink.
      s.cubicTo(a + QPointF(16, 0), b - QPointF(14, 0), b);
      const double wdt = 0.9 + k * 0.3;
      // The ball end of the previous string left a brass brush set; without this reset drawPath
      // would fill the area under the curve from the second string on.
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(0, 0, 0, 90), wdt + 0.8));
      p.drawPath(s.translated(0, 1));
      p.setPen(QPen(k < 2 ? QColor(0xb8, 0xba, 0xbe) : QColor(0xc0, 0x98, 0x5c), wdt, Qt::SolidLine, Qt::RoundCap));
      p.drawPath(s);
      // A small ball end where the string meets its button.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xc8, 0x9b, 0x3c));
      p.drawEllipse(a + QPointF(1.5, 0), 1.6, 1.6);
    }
    return;
  }
  // 315: a 3 + 3 headstock seen from the front, nut on the left.
  const double ox = 110, oy = 11;  // dialog position of the picture
  // The outline is mirrored about y = 64, the middle of the nut, so a point at y has its partner
  // at 128 - y. Closing the path draws the straight left edge behind the nut.
  QPainterPath head;
  head.moveTo(4, 30);
  head.cubicTo(QPointF(30, 22), QPointF(60, 6), QPointF(92, 10));
  head.cubicTo(QPointF(104, 12), QPointF(108, 24), QPointF(104, 40));
  head.cubicTo(QPointF(100, 56), QPointF(100, 72), QPointF(104, 88));
  head.cubicTo(QPointF(108, 104), QPointF(104, 116), QPointF(92, 118));
  head.cubicTo(QPointF(60, 122), QPointF(30, 106), QPointF(4, 98));
  head.closeSubpath();
  DrawSoftShadow(p, head, 3, QColor(0, 0, 0, 170), QPointF(0, 2));
  FillWood(p, head, Rosewood(315));
  StrokeBrass(p, head, 1.1, QPointF(0, 0), QPointF(0, 128));
  // Tuning keys on both edges, with their posts on the face.
  struct Peg {
    QPointF post;
    QPointF key;
  };
  // The outer strings go to the farthest posts, so no two strings cross.
  const Peg pegs[6] = {{{80, 28}, {84, 5}},   {{58, 37}, {60, 10}},  {{36, 45}, {36, 16}},
                       {{36, 83}, {36, 112}}, {{58, 91}, {60, 118}}, {{80, 100}, {84, 123}}};
  for (int k = 0; k < 6; ++k) {
    const Peg& g = pegs[k];
    // Key: a pearl button on a brass shaft.
    p.setPen(QPen(BrassGradient(QPointF(0, 0), QPointF(3, 0)), 2.4, Qt::SolidLine, Qt::RoundCap));
    // Both ends of the shaft get covered, the outer one by the button drawn next and the inner one
    // by the screw head further down.
    p.drawLine(g.post, g.key);
    QPainterPath button;
    button.addRoundedRect(QRectF(g.key.x() - 6, g.key.y() - 3.6, 12, 7.2), 3.4, 3.4);
    p.fillPath(button.translated(0, 0.8), QColor(0, 0, 0, 110));
    p.fillPath(button, PearlGradient(g.key, 6, 41 + k));
    p.setPen(QPen(QColor(0x9a, 0x8a, 0x7a, 140), 0.6));
    p.drawPath(button);
  }
  // Strings from the nut to their posts.
  for (int k = 0; k < 6; ++k) {
    // Turns dialog pixels into picture pixels: string 0 starts at (3, 41.5) and string 5 at (3,
    // 86.5), under the nut that is painted later.
    const QPointF nut(NutPoint(k).x() - ox, NutPoint(k).y() - oy);
    const QPointF post = pegs[k].post;
    const double wdt = 0.9 + k * 0.3;
    p.setPen(QPen(QColor(0, 0, 0, 90), wdt + 0.6));
    p.drawLine(nut + QPointF(0, 1), post + QPointF(0, 1));
    p.setPen(QPen(k < 2 ? QColor(0xe0, 0xe2, 0xe6) : QColor(0xd8, 0xb8, 0x80), wdt));
    p.drawLine(nut, post);
  }
  // A separate pass after the strings, so that the screw heads cover the string ends.
  for (const Peg& g : pegs) Screw(p, g.post, 3.2, 0);
  // Nut.
  p.fillRect(QRectF(0, 30, 5, 68), IvoryGradient(QPointF(0, 30), QPointF(5, 30)));
  // Inlaid name.
  QFont mark = MakeFont(-11, 700, "Times New Roman");
  mark.setItalic(true);
  QPainterPath t;
  t.addText(0, 0, mark, QStringLiteral("Frettle"));
  // The text is laid out at the origin and then moved by the centre of its own bounds, so it stays
  // centred whatever font is found.
  t = t.translated(QPointF(72, 64) - t.boundingRect().center());
  p.fillPath(t, PearlGradient(QPointF(72, 64), 22, 9));
}

void TuningKey(QPainter& p, int down) {
  const Look look = down ? Look::Lit : Look::Normal;
  // The cap is drawn first because the rectangle it returns places both the fork and the label.
  const QRectF face = Keycap(p, QRectF(0, 0, 84, 20), look, 5);
  const QColor ink = KeycapInk(look);
  p.save();
  // Tuning fork.
  p.translate(face.left() + 13, face.center().y());
  p.rotate(90);
  QPainterPath fork;
  // Coordinates are relative to a point 13 pixels in from the face's left edge, at half height.
  // The two prongs open to the left and meet in a curve at x = 3.2, where a separate stroke adds
  // the handle out to 7.5.
  fork.moveTo(-4.5, -2.6);
  fork.lineTo(1, -2.6);
  fork.quadTo(3.2, -2.6, 3.2, 0);
  fork.quadTo(3.2, 2.6, 1, 2.6);
  fork.lineTo(-4.5, 2.6);
  fork.moveTo(3.2, 0);
  fork.lineTo(7.5, 0);
  p.rotate(-90);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(fork);
  // Undoes the shift made for the fork, since the label is placed in the coordinates of the whole
  // key.
  p.restore();
  QFont f = MakeFont(-10, 800, "Arial");
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
  EngravedText(p, face.adjusted(18, 0, 0, 0), Qt::AlignCenter, QStringLiteral("TUNING"), f, ink,
               look == Look::Normal ? QColor(255, 255, 255, 170) : QColor());
}

}  // namespace frettle::res::draw
