/*
 * Paints the materials and controls of the screens with QPainter: wood, brass, ivory, pearl, soft
 * shadows, keycaps and pads. Wood starts from an integer hash, which Noise turns into a smooth
 * field, Fbm layers, and WoodImage maps to colours; FillWood then clips the result to a shape, and
 * Pad uses that for its face. Patterns depend on coordinates and seeds alone, with no stored
 * state, so a repaint with the same arguments gives the same picture. Functions that change the
 * painter's pen, brush, clip or transform restore them before they return. The ink colours follow
 * the same Look as the control, for labels drawn on top with EngravedText.
 */
#include "res/paint_kit.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <vector>

namespace frettle::res::kit {
namespace {

// Works in unsigned arithmetic, where overflow wraps by definition, so negative lattice
// coordinates are fine. The closing shifts and multiplications carry high bits down into the low
// ones, which are the bits Unit keeps.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// Keeps the low 24 bits, giving a value from 0 to 1 with both ends possible.
double Unit(std::uint32_t h) { return (h & 0xFFFFFF) / double(0xFFFFFF); }

// Maps 0 to 0 and 1 to 1 with zero slope at both ends, so noise cells meet without visible
// creases; 0.25 becomes about 0.156.
double Smooth(double t) { return t * t * (3 - 2 * t); }

// Blends alpha as well as colour. The clamp keeps the result between the two inputs, as fromRgbF
// needs components within range.
QColor Mix(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                          a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t,
                          a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Three box blurs approximate a Gaussian; works on the alpha channel of a premultiplied image.
void BoxBlurAlpha(std::vector<float>& a, int w, int h, int r) {
  if (r <= 0) return;
  // Holds the horizontal result; the vertical sweep reads it and writes back to a, so each pass
  // starts from the output of the one before.
  std::vector<float> tmp(a.size());
  const float scale = 1.0f / float(2 * r + 1);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {
      float sum = 0;
      // Fills the window for x = 0 with 2r + 1 samples, repeating the edge value beyond the
      // border.
      for (int x = -r; x <= r; ++x) sum += a[y * w + std::clamp(x, 0, w - 1)];
      for (int x = 0; x < w; ++x) {
        tmp[y * w + x] = sum * scale;
        // Slides the window by one sample, so the cost per pixel does not grow with r. With r = 1
        // and w = 4 the sum a0 + a0 + a1 gains a2 and loses a0, leaving a0 + a1 + a2 for x = 1.
        sum += a[y * w + std::min(x + r + 1, w - 1)] - a[y * w + std::max(x - r, 0)];
      }
    }
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int y = -r; y <= r; ++y) sum += tmp[std::clamp(y, 0, h - 1) * w + x];
      for (int y = 0; y < h; ++y) {
        a[y * w + x] = sum * scale;
        sum += tmp[std::min(y + r + 1, h - 1) * w + x] - tmp[std::max(y - r, 0) * w + x];
      }
    }
  }
}

}  // namespace

// Blends the hashed values of the four surrounding lattice points, so the result stays within 0 to
// 1. floor, rather than a plain cast, keeps the field continuous below zero: -0.25 lies in cell -1
// at fraction 0.75.
double Noise(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  const double tx = Smooth(x - fx), ty = Smooth(y - fy);
  const double a = Unit(Hash(ix, iy, seed)), b = Unit(Hash(ix + 1, iy, seed));
  const double c = Unit(Hash(ix, iy + 1, seed)), d = Unit(Hash(ix + 1, iy + 1, seed));
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Adds octaves of halving strength and divides by their total, so the result stays within 0 to 1;
// three octaves sum to a weight of 0.875. octaves must be at least 1, or the division is 0 by 0.
// The factor 2.03, not a plain 2, keeps the octaves' lattices from lining up regularly, and each
// octave has its own seed.
double Fbm(double x, double y, std::uint32_t seed, int octaves) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * Noise(x, y, seed + 101u * i);
    norm += amp;
    x *= 2.03;
    y *= 2.03;
    amp *= 0.5;
  }
  return sum / norm;
}

// The darkest preset, with the closest rings (6 logical pixels) and the strongest streaks and
// pores of the three. The grain direction is left at the style's default, as in the other presets.
WoodStyle Rosewood(std::uint32_t seed) {
  WoodStyle s;
  s.dark = QColor(0x22, 0x12, 0x0a);
  s.light = QColor(0x6e, 0x40, 0x27);
  s.ring_period = 6.0;
  s.warp = 4.0;
  s.figure = 0.30;
  s.streak = 0.55;
  s.line = 0.22;
  s.fibre = 0.30;
  s.seed = seed;
  return s;
}

// The palest preset: wide, strongly warped rings, with streaks, lines and pores kept weak so the
// surface stays calm.
WoodStyle Maple(std::uint32_t seed) {
  WoodStyle s;
  s.dark = QColor(0xcf, 0xa8, 0x70);
  s.light = QColor(0xf5, 0xe6, 0xc4);
  s.ring_period = 11.0;
  s.warp = 7.0;
  s.figure = 0.28;
  s.streak = 0.30;
  s.line = 0.16;
  s.fibre = 0.10;
  s.seed = seed;
  return s;
}

// Lies between the other two in ring spacing, warp, streaks and pores, but has the strongest
// figure, the broad light and dark areas.
WoodStyle Walnut(std::uint32_t seed) {
  WoodStyle s;
  s.dark = QColor(0x36, 0x20, 0x12);
  s.light = QColor(0x86, 0x58, 0x34);
  s.ring_period = 9.0;
  s.warp = 6.0;
  s.figure = 0.35;
  s.streak = 0.45;
  s.line = 0.22;
  s.fibre = 0.22;
  s.seed = seed;
  return s;
}

// size and offset are in logical pixels and the image is allocated in device pixels, so the grain
// keeps its scale at another dpr. offset picks which point of the endless grain falls on the
// top-left corner.
QImage WoodImage(QSizeF size, qreal dpr, const WoodStyle& style, QPointF offset) {
  const int w = std::max(1, int(std::ceil(size.width() * dpr)));
  const int h = std::max(1, int(std::ceil(size.height() * dpr)));
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  const double pi2 = 6.283185307179586;
  // Work in grain space: `along` runs with the grain, `across` over it. The slowly varying
  // fields are sampled every kStep device pixels and interpolated; only the fine pores are
  // evaluated at every pixel.
  const int along_n = style.vertical ? h : w;
  const int across_n = style.vertical ? w : h;
  constexpr int kStep = 8;
  // Interpolation reads the node after the current one, hence the spare nodes. For 20 pixels there
  // are 20 / 8 + 2 = 4; the last pixel, 19, uses nodes 2 and 3.
  const int coarse_along = along_n / kStep + 2;
  const int coarse_across = across_n / kStep + 2;
  const double along0 = style.vertical ? offset.y() : offset.x();
  const double across0 = style.vertical ? offset.x() : offset.y();
  std::vector<float> warp(std::size_t(coarse_along) * coarse_across);
  std::vector<float> figure(warp.size());
  for (int i = 0; i < coarse_along; ++i) {
    for (int j = 0; j < coarse_across; ++j) {
      const double a = along0 + i * kStep / dpr, c = across0 + j * kStep / dpr;
      // Centred on zero, so rings shift either way by at most style.warp. The lower frequency
      // along the grain stretches the pattern in that direction.
      warp[std::size_t(i) * coarse_across + j] =
          float((Fbm(a * 0.008, c * 0.02, style.seed, 3) - 0.5) * 2 * style.warp);
      figure[std::size_t(i) * coarse_across + j] = float(Fbm(a * 0.004, c * 0.012, style.seed + 7, 2));
    }
  }
  // Coarse along the grain only. Across it the finest detail is under two logical pixels wide and
  // would be lost at steps of kStep, so each pixel column gets its own sample.
  std::vector<float> streak(std::size_t(coarse_along) * across_n);
  for (int i = 0; i < coarse_along; ++i) {
    for (int c = 0; c < across_n; ++c) {
      streak[std::size_t(i) * across_n + c] =
          float(Fbm((along0 + i * kStep / dpr) * 0.012, (across0 + (c + 0.5) / dpr) * 0.55, style.seed + 3, 3));
    }
  }
  // Precomputed so that a pixel costs a lookup instead of a colour blend. The entries go into a
  // premultiplied image unchanged, which is right for opaque style colours such as the presets
  // have.
  QRgb ramp[256];
  for (int k = 0; k < 256; ++k) ramp[k] = Mix(style.dark, style.light, k / 255.0).rgba();
  const auto bilerp = [&](const std::vector<float>& f, int a, int c) {
    const int i = a / kStep, j = c / kStep;
    const float fa = float(a % kStep) / kStep, fc = float(c % kStep) / kStep;
    const float* r0 = &f[std::size_t(i) * coarse_across + j];
    const float* r1 = r0 + coarse_across;
    return (r0[0] * (1 - fc) + r0[1] * fc) * (1 - fa) + (r1[0] * (1 - fc) + r1[1] * fc) * fa;
  };
  for (int py = 0; py < h; ++py) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(py));
    for (int px = 0; px < w; ++px) {
      const int a = style.vertical ? py : px, c = style.vertical ? px : py;
      const double across = across0 + (c + 0.5) / dpr, along = along0 + (a + 0.5) / dpr;
      // A sine across the grain makes the rings, one per ring_period logical pixels; the warp
      // added to its position makes them wander instead of running straight.
      const double ring = 0.5 + 0.5 * std::sin((across + bilerp(warp, a, c)) * pi2 / style.ring_period);
      const double r2 = ring * ring, r4 = r2 * r2;
      // The eighth power leaves only the crests: a ring value of 0.9 gives 0.43, while 0.5 gives
      // 0.004.
      const double line = r4 * r4;  // narrow dark late-wood lines
      const int i = a / kStep;
      const float fa = float(a % kStep) / kStep;
      const double st = streak[std::size_t(i) * across_n + c] * (1 - fa) + streak[std::size_t(i + 1) * across_n + c] * fa;
      // Sampled five times more densely across the grain than along it, which draws the pores out
      // into short fibres.
      const double pores = Noise(along * 0.6, across * 3.0, style.seed + 13);
      // Starts at 0.6, somewhat towards the light end. Figure, streaks and pores are centred, so
      // they lighten or darken, while the line term only darkens. In Rosewood with neutral fields,
      // t is 0.6 (entry 153) between lines and 0.38 (entry 97) on one. Strong fields together can
      // push t out of range, hence the clamp on the index.
      const double t = 0.6 - style.figure * (bilerp(figure, a, c) - 0.5) * 1.8 - style.streak * (st - 0.5) * 1.8 -
                       style.line * line - style.fibre * (pores - 0.5);
      row[px] = ramp[std::clamp(int(t * 255 + 0.5), 0, 255)];
    }
  }
  img.setDevicePixelRatio(dpr);
  return img;
}

// origin is the painter position where the grain starts. Passing a shape's own corner makes the
// pattern travel with the shape; a shared origin lets several shapes continue one board.
void FillWood(QPainter& p, const QPainterPath& path, const WoodStyle& style, QPointF origin) {
  const QRectF box = path.boundingRect();
  if (box.isEmpty()) return;
  // Whole device pixels, so the wood lines up with what is drawn around it.
  const qreal dpr = p.device()->devicePixelRatioF();
  // The extra device pixel makes up for rounding the corner down. At dpr 2, a box from 10.3 to
  // 15.3 becomes 10.0 to 15.5 and is still covered.
  const QRectF area(std::floor(box.left() * dpr) / dpr, std::floor(box.top() * dpr) / dpr,
                    std::ceil(box.width() * dpr + 1) / dpr, std::ceil(box.height() * dpr + 1) / dpr);
  QImage wood = WoodImage(area.size(), dpr, style, area.topLeft() - origin);
  p.save();
  // Intersecting keeps the clip the caller has set; replacing it would let wood spill outside.
  p.setClipPath(path, Qt::IntersectClip);
  p.drawImage(area.topLeft(), wood);
  p.restore();
}

// path is in the image's own logical coordinates, and size must already include room for the blur,
// because whatever falls outside the image is cut off.
QImage SoftShadow(const QPainterPath& path, QSizeF size, qreal dpr, qreal radius, QColor color) {
  const int w = std::max(1, int(std::ceil(size.width() * dpr)));
  const int h = std::max(1, int(std::ceil(size.height() * dpr)));
  QImage mask(w, h, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the mask's pixels are read. Only alpha is used
    // later, so the fill colour does not matter.
    QPainter mp(&mask);
    mp.setRenderHint(QPainter::Antialiasing);
    mp.scale(dpr, dpr);
    mp.fillPath(path, Qt::black);
  }
  std::vector<float> a(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < w; ++x) a[y * w + x] = qAlpha(row[x]) / 255.0f;
  }
  // The box radius is half the shadow radius in device pixels, since three passes spread further
  // than one. Radius 4 at dpr 2 gives a box of 4, which reaches 12 device pixels, or 6 logical
  // ones.
  BoxBlurAlpha(a, w, h, std::max(1, int(std::lround(radius * dpr / 2))));
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const float k = a[y * w + x] * float(color.alphaF());
      // Premultiplied format needs colour channels no larger than alpha. Scaling all four by the
      // same k ensures this: white at k = 0.5 gives 127 in each.
      row[x] = qRgba(int(color.red() * k), int(color.green() * k), int(color.blue() * k),
                     int(255 * k));
    }
  }
  out.setDevicePixelRatio(dpr);
  return out;
}

// Paints only the shadow, so the shape itself has to be drawn afterwards to lie on top.
void DrawSoftShadow(QPainter& p, const QPainterPath& path, qreal radius, QColor color,
                    QPointF offset) {
  // Room for the blur on each side: radius 4 gives 10 pixels, beyond the 6 that the blur reaches.
  const qreal margin = radius * 2 + 2;
  const QRectF box = path.boundingRect().adjusted(-margin, -margin, margin, margin);
  QPainterPath local = path.translated(-box.topLeft());
  QImage shadow = SoftShadow(local, box.size(), p.device()->devicePixelRatioF(), radius, color);
  // offset moves the finished image only, so it needs no extra margin.
  p.drawImage(box.topLeft() + offset, shadow);
}

// Runs from highlight at from to deep shade at to; swapping the points makes the metal look lit
// from the other side.
QLinearGradient BrassGradient(QPointF from, QPointF to) {
  QLinearGradient g(from, to);
  g.setColorAt(0.0, QColor(0xfb, 0xeb, 0xb0));
  g.setColorAt(0.22, QColor(0xe3, 0xbe, 0x62));
  g.setColorAt(0.5, QColor(0xb8, 0x8a, 0x30));
  g.setColorAt(0.78, QColor(0x8e, 0x66, 0x20));
  g.setColorAt(1.0, QColor(0x5e, 0x41, 0x12));
  return g;
}

QLinearGradient IvoryGradient(QPointF from, QPointF to) {
  QLinearGradient g(from, to);
  g.setColorAt(0.0, QColor(0xff, 0xfb, 0xef));
  g.setColorAt(0.55, QColor(0xf1, 0xe6, 0xca));
  g.setColorAt(1.0, QColor(0xd6, 0xc6, 0x9c));
  return g;
}

// The seed turns the three middle hues together by up to 0.2, so neighbouring pearls differ
// slightly. fmod wraps a hue that passes 1, as 0.85 + 0.2 becomes 0.05, because fromHsvF accepts
// only 0 to 1. The centre sits up and to the left to suggest light from there.
QRadialGradient PearlGradient(QPointF centre, qreal radius, std::uint32_t seed) {
  const double shift = Unit(Hash(int(seed), 3, 77));
  QRadialGradient g(centre + QPointF(-radius * 0.3, -radius * 0.35), radius * 1.25);
  g.setColorAt(0.0, QColor(0xff, 0xff, 0xff));
  g.setColorAt(0.25, QColor::fromHsvF(std::fmod(0.52 + shift * 0.2, 1.0), 0.10, 0.98));
  g.setColorAt(0.55, QColor::fromHsvF(std::fmod(0.85 + shift * 0.2, 1.0), 0.12, 0.94));
  g.setColorAt(0.8, QColor::fromHsvF(std::fmod(0.30 + shift * 0.2, 1.0), 0.10, 0.90));
  g.setColorAt(1.0, QColor(0xb8, 0xc4, 0xcc));
  return g;
}

// The pen is centred on the path and twice as wide as asked. Clipping to the path removes the
// outer half, leaving a band of width inside the shape.
void StrokeBrass(QPainter& p, const QPainterPath& path, qreal width, QPointF from, QPointF to) {
  p.save();
  p.setClipPath(path, Qt::IntersectClip);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QBrush(BrassGradient(from, to)), width * 2, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin));
  p.drawPath(path);
  p.restore();
}

// The shadow goes first, slightly larger and lower, so only its edge shows around the dot.
// Antialiasing stays as the caller set it.
void PearlDot(QPainter& p, QPointF centre, qreal radius, std::uint32_t seed) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 90));
  p.drawEllipse(centre + QPointF(0, 0.6), radius + 0.5, radius + 0.5);
  p.setBrush(PearlGradient(centre, radius, seed));
  p.drawEllipse(centre, radius, radius);
  // A few iridescent flecks.
  for (int i = 0; i < 5; ++i) {
    // Different hash seeds make angle, distance and hue independent. A fleck's centre lies within
    // 0.7 of the radius and its half-width is 0.22, so it stays inside the dot.
    const double a = Unit(Hash(int(seed), i, 5)) * 6.283;
    const double d = Unit(Hash(int(seed), i, 9)) * radius * 0.7;
    const QColor fleck = QColor::fromHsvF(Unit(Hash(int(seed), i, 11)), 0.25, 1.0, 0.45);
    p.setBrush(fleck);
    p.drawEllipse(centre + QPointF(std::cos(a) * d, std::sin(a) * d), radius * 0.22, radius * 0.16);
  }
  p.restore();
}

void Screw(QPainter& p, QPointF c, qreal r, qreal slot_angle) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 110));
  p.drawEllipse(c + QPointF(0, 0.7), r + 0.4, r + 0.4);
  QRadialGradient g(c + QPointF(-r * 0.35, -r * 0.4), r * 1.5);
  g.setColorAt(0, QColor(0xff, 0xf0, 0xb8));
  g.setColorAt(0.5, QColor(0xc9, 0x9c, 0x40));
  g.setColorAt(1, QColor(0x6a, 0x4a, 0x14));
  p.setBrush(g);
  p.drawEllipse(c, r, r);
  // Only the slot is turned, by slot_angle in degrees. Head and shadow are already painted, so the
  // light keeps coming from the upper left at each angle.
  p.translate(c);
  p.rotate(slot_angle);
  p.setPen(QPen(QColor(0x4a, 0x32, 0x0c), std::max(0.8, r * 0.28), Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(-r * 0.7, 0), QPointF(r * 0.7, 0));
  p.restore();
}

// Returns the face rectangle for the label. It sits lower for Pressed and Lit, so a label placed
// in it moves with the cap.
QRectF Keycap(QPainter& p, const QRectF& rect, Look look, qreal radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF outer = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  // Well: the dark seat the cap sits in.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1c, 0x0f, 0x08, 200));
  p.drawRoundedRect(outer, radius, radius);
  const bool down = look == Look::Pressed || look == Look::Lit;
  // Raised, the cap leaves 1.6 pixels of the well showing below it. Down, its lower edge meets the
  // well's and the gap above grows from 0.5 to 1.1.
  QRectF cap = outer.adjusted(0.7, 0.5, -0.7, down ? -0.6 : -1.6);
  if (down) cap.translate(0, 0.6);
  // Brass rim.
  QLinearGradient rim(cap.topLeft(), cap.bottomLeft());
  if (look == Look::Disabled) {
    rim.setColorAt(0, QColor(0xc8, 0xc0, 0xb0));
    rim.setColorAt(1, QColor(0x80, 0x78, 0x6c));
  } else {
    rim = BrassGradient(cap.topLeft(), cap.bottomLeft());
  }
  p.setBrush(rim);
  p.drawRoundedRect(cap, radius - 0.5, radius - 0.5);
  // Face.
  const QRectF face = cap.adjusted(1, 1, -1, -1);
  QLinearGradient fg(face.topLeft(), face.bottomLeft());
  switch (look) {
    case Look::Normal:
      fg.setColorAt(0, QColor(0xff, 0xfa, 0xec));
      fg.setColorAt(0.6, QColor(0xf0, 0xe3, 0xc3));
      fg.setColorAt(1, QColor(0xdb, 0xc9, 0x9d));
      break;
    case Look::Pressed:
      // Darkest at the top, the reverse of Normal, so the face reads as sunk below its rim.
      fg.setColorAt(0, QColor(0xc9, 0xb5, 0x86));
      fg.setColorAt(0.35, QColor(0xdf, 0xcd, 0xa2));
      fg.setColorAt(1, QColor(0xe9, 0xdb, 0xb6));
      break;
    case Look::Lit:
      fg.setColorAt(0, QColor(0xff, 0xd0, 0x7a));
      fg.setColorAt(0.5, QColor(0xff, 0xb8, 0x48));
      fg.setColorAt(1, QColor(0xe8, 0x94, 0x28));
      break;
    case Look::Disabled:
      fg.setColorAt(0, QColor(0xcf, 0xc9, 0xbd));
      fg.setColorAt(1, QColor(0xb0, 0xa9, 0x9b));
      break;
  }
  p.setBrush(fg);
  // The floor keeps the corner radius positive when the cap's own radius is 1.5 or less.
  p.drawRoundedRect(face, std::max(0.5, radius - 1.5), std::max(0.5, radius - 1.5));
  if (look == Look::Normal) {
    p.setPen(QPen(QColor(255, 255, 255, 170), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(face.left() + 1.5, face.top() + 0.6), QPointF(face.right() - 1.5, face.top() + 0.6));
  }
  p.restore();
  return face;
}

QColor KeycapInk(Look look) {
  switch (look) {
    case Look::Disabled:
      return QColor(0x8c, 0x85, 0x78);
    case Look::Lit:
      return QColor(0x4a, 0x22, 0x06);
    default:
      return QColor(0x3a, 0x22, 0x12);
  }
}

// An invalid top or bottom colour selects the default brown. Disabled replaces both with greys,
// even when the caller supplied colours.
void Pad(QPainter& p, const QPainterPath& outline, Look look, QColor top, QColor bottom) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = outline.boundingRect();
  if (!top.isValid()) top = QColor(0x7a, 0x4c, 0x2e);
  if (!bottom.isValid()) bottom = QColor(0x3a, 0x20, 0x12);
  if (look == Look::Disabled) {
    top = QColor(0x9a, 0x92, 0x86);
    bottom = QColor(0x6a, 0x64, 0x5a);
  }
  const bool down = look == Look::Pressed || look == Look::Lit;
  // Brass rim: the outline itself, kept half a pixel inside the region's edge.
  QPainterPathStroker inset;
  inset.setWidth(1.2);
  inset.setJoinStyle(Qt::RoundJoin);
  // The stroke straddles the outline, so subtracting one of width 1.2 trims 0.6 from the inside.
  // The face below is cut from the body in the same way, leaving a rim of about 1.5.
  const QPainterPath body = outline.subtracted(inset.createStroke(outline));
  if (look == Look::Disabled) {
    p.fillPath(body, QColor(0x7c, 0x76, 0x6c));
  } else {
    p.fillPath(body, BrassGradient(box.topLeft(), box.bottomLeft()));
  }
  // Face inside the rim.
  QPainterPathStroker rim;
  rim.setWidth(down ? 3.2 : 3.0);
  rim.setJoinStyle(Qt::RoundJoin);
  const QPainterPath face = body.subtracted(rim.createStroke(body));
  QLinearGradient g(box.topLeft(), box.bottomLeft());
  if (down) {
    // Pressed and Lit swap the two colours and darken them, which turns the raised shading into a
    // hollow.
    g.setColorAt(0, bottom.darker(135));
    g.setColorAt(0.45, bottom.darker(110));
    g.setColorAt(1, top.darker(115));
  } else {
    g.setColorAt(0, top.lighter(112));
    g.setColorAt(0.5, top);
    g.setColorAt(1, bottom);
  }
  p.fillPath(face, g);
  // Grain over the face, faint.
  if (look != Look::Disabled) {
    p.save();
    p.setOpacity(down ? 0.16 : 0.22);
    // The seed comes from the size, so a pad keeps its grain between repaints and equal sizes
    // share it: 60 by 30 gives 450.
    FillWood(p, face, Rosewood(int(box.width() * 7 + box.height())), box.topLeft());
    p.restore();
  }
  // Highlight along the top edge of the face, or an inner shadow when pressed.
  p.save();
  p.setClipPath(face);
  if (down) {
    p.setPen(QPen(QColor(0, 0, 0, 120), 2.0));
    // Shifted down and clipped to the face, the stroke shows more along the top edge than along
    // the bottom, like a shadow cast by the rim.
    p.drawPath(face.translated(0, 1.2));
    if (look == Look::Lit) {
      QRadialGradient glow(box.center(), box.width() * 0.6);
      glow.setColorAt(0, QColor(0xff, 0xc8, 0x60, 110));
      glow.setColorAt(1, QColor(0xff, 0xc8, 0x60, 0));
      p.fillRect(box, glow);
    }
  } else {
    p.setPen(QPen(QColor(255, 235, 200, 90), 1.0));
    p.drawPath(face.translated(0, 0.8));
  }
  p.restore();
  p.restore();
}

QColor PadInk(Look look) {
  switch (look) {
    case Look::Disabled:
      return QColor(0xc4, 0xbe, 0xb2);
    // Both looks have the darkened face, so they share the bright amber ink.
    case Look::Pressed:
    case Look::Lit:
      return QColor(0xff, 0xd5, 0x80);
    default:
      return QColor(0xf8, 0xee, 0xd6);
  }
}

// The shadow is drawn first, one pixel lower, so the text covers most of it. An invalid shadow
// colour leaves it out.
void EngravedText(QPainter& p, const QRectF& rect, int flags, const QString& text,
                  const QFont& font, QColor color, QColor shadow) {
  p.save();
  p.setFont(font);
  if (shadow.isValid()) {
    p.setPen(shadow);
    p.drawText(rect.translated(0, 1), flags, text);
  }
  p.setPen(color);
  p.drawText(rect, flags, text);
  p.restore();
}

QPainterPath PolygonPath(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points)));
  // Joins the last point to the first, so a stroke covers that edge too.
  path.closeSubpath();
  return path;
}

// w and h are logical; 33 at dpr 1.5 becomes 50 device pixels. The fill is needed because a new
// QImage starts with undefined contents.
QImage NewImage(int w, int h, qreal dpr) {
  QImage img(int(std::ceil(w * dpr)), int(std::ceil(h * dpr)), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  img.setDevicePixelRatio(dpr);
  return img;
}

}  // namespace frettle::res::kit
