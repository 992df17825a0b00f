#pragma once
// Shared drawing pieces of the program's pictures: the woods, brass, ivory and pearl of the
// fretboard look, deterministic grain noise, soft shadows, keycaps and shaped pads. Every
// function works in logical pixels; pictures are rendered at any device pixel ratio.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <cstdint>

namespace frettle::res::kit {

// The palette of the design.
namespace ink {
inline const QColor kRosewoodDeep{0x2a, 0x17, 0x0e};
inline const QColor kRosewood{0x4a, 0x2a, 0x1a};
inline const QColor kRosewoodLight{0x6e, 0x42, 0x2a};
inline const QColor kMapleDeep{0xc9, 0xa0, 0x68};
inline const QColor kMaple{0xe6, 0xcc, 0x9a};
inline const QColor kMapleLight{0xf4, 0xe4, 0xc1};
inline const QColor kBrassDeep{0x7a, 0x58, 0x1c};
inline const QColor kBrass{0xc8, 0x9b, 0x3c};
inline const QColor kBrassLight{0xf3, 0xdc, 0x93};
inline const QColor kIvory{0xf6, 0xee, 0xda};
inline const QColor kIvoryShade{0xd8, 0xca, 0xa4};
inline const QColor kInk{0x2b, 0x1a, 0x10};
inline const QColor kAmber{0xff, 0xb7, 0x45};
inline const QColor kSignalRed{0xc8, 0x3a, 0x2c};
inline const QColor kPaper{248, 248, 248};  // the screens' own fill colour for text areas
}  // namespace ink

// Value noise in [0, 1], smooth, the same for the same arguments on every machine.
double Noise(double x, double y, std::uint32_t seed);
// Fractal sum of `octaves` noise layers, in [0, 1].
double Fbm(double x, double y, std::uint32_t seed, int octaves);

struct WoodStyle {
  QColor dark;
  QColor light;
  double ring_period = 9.0;  // logical pixels between grain lines across the grain
  double warp = 14.0;        // how far the grain wanders, in logical pixels
  double figure = 0.35;      // weight of the broad light/dark figure
  double streak = 0.4;       // weight of the long streaks along the grain
  double line = 0.3;         // weight of the narrow late-wood lines
  double fibre = 0.25;       // weight of the fine pores along the grain
  bool vertical = false;     // grain running top to bottom instead of left to right
  std::uint32_t seed = 1;
};
WoodStyle Rosewood(std::uint32_t seed);
WoodStyle Maple(std::uint32_t seed);
WoodStyle Walnut(std::uint32_t seed);

// An opaque wood image of `size` logical pixels at `dpr`; `offset` is where its top left lies
// on the board, so that separate pieces of one board continue each other's grain.
QImage WoodImage(QSizeF size, qreal dpr, const WoodStyle& style, QPointF offset = {0, 0});
// Fills `path` with wood whose grain is anchored at `origin` (so pieces of one board match).
void FillWood(QPainter& p, const QPainterPath& path, const WoodStyle& style,
              QPointF origin = {0, 0});

// A transparent image holding `path` filled with `color` and blurred by `radius` logical px.
QImage SoftShadow(const QPainterPath& path, QSizeF size, qreal dpr, qreal radius, QColor color);
void DrawSoftShadow(QPainter& p, const QPainterPath& path, qreal radius, QColor color,
                    QPointF offset = {0, 1});

QLinearGradient BrassGradient(QPointF from, QPointF to);
QLinearGradient IvoryGradient(QPointF from, QPointF to);
QRadialGradient PearlGradient(QPointF centre, qreal radius, std::uint32_t seed);

// A brass bezel (rim of `width`) along the inside of `path`.
void StrokeBrass(QPainter& p, const QPainterPath& path, qreal width, QPointF from, QPointF to);

// A mother-of-pearl inlay dot.
void PearlDot(QPainter& p, QPointF centre, qreal radius, std::uint32_t seed);
// A brass screw head.
void Screw(QPainter& p, QPointF centre, qreal radius, qreal slot_angle_degrees);

enum class Look { Normal, Pressed, Disabled, Lit };

// A rounded keycap filling `rect`: ivory face in a brass rim; pressed caps sit lower and
// darker, disabled ones are greyed. Returns the rectangle in which to draw the glyph.
QRectF Keycap(QPainter& p, const QRectF& rect, Look look, qreal radius = 3.5);
// The colour of glyphs on a keycap of this look.
QColor KeycapInk(Look look);

// A shaped pad: a rosewood (or `face`) face along `outline`, brass rim, the edge kept
// antialiased inside the outline so a region mask cut along it stays clean.
void Pad(QPainter& p, const QPainterPath& outline, Look look, QColor face_top = QColor(),
         QColor face_bottom = QColor());
QColor PadInk(Look look);

// Text with a one-pixel engraved shadow below it.
void EngravedText(QPainter& p, const QRectF& rect, int flags, const QString& text,
                  const QFont& font, QColor color, QColor shadow);

// A path of a polygon given in integer outline points.
QPainterPath PolygonPath(std::initializer_list<QPointF> points);

// Starts a picture: a transparent image of `w` × `h` logical pixels at `dpr`.
QImage NewImage(int w, int h, qreal dpr);

}  // namespace frettle::res::kit
