#include "res/pictures.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

#include "res/fonts.h"

namespace frettle::res {
namespace {

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "res_pictures_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among the static destructors at exit is unsafe.
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}

TEST(Pictures, EveryPictureHasItsSizeAtPlainAndDoubleDensity) {
  App();
  ASSERT_GE(Pictures().size(), 70u);
  for (const PictureEntry& s : Pictures()) {
    for (double dpr : {1.0, 2.0}) {
      const QImage img = s.id ? Picture(s.id, dpr) : Picture(s.name, dpr);
      ASSERT_FALSE(img.isNull()) << s.id << " " << s.name;
      EXPECT_EQ(QSize(int(s.width * dpr), int(s.height * dpr)), img.size()) << s.id << " " << s.name;
      EXPECT_EQ(dpr, img.devicePixelRatio());
      EXPECT_EQ(0, s.height % s.images) << s.id;
      // Something is drawn in every stacked image.
      const int h = img.height() / s.images;
      for (int k = 0; k < s.images; ++k) {
        int opaque = 0;
        for (int y = k * h; y < (k + 1) * h; y += 2)
          for (int x = 0; x < img.width(); x += 2) opaque += qAlpha(img.pixel(x, y)) > 200;
        EXPECT_GT(opaque, 0) << s.id << " image " << k;
      }
    }
  }
  EXPECT_TRUE(Picture(4242).isNull());
  EXPECT_TRUE(Picture("NOSUCH").isNull());
  EXPECT_EQ(270, FindPicture(155)->width);
  EXPECT_EQ(nullptr, FindPicture(0));
}

// The shaped buttons' pictures fill their outlines and leave the rest of their rectangle
// clear, so the region cut along the outline shows the whole button and nothing else.
TEST(Pictures, RegionButtonPicturesMatchTheirOutlines) {
  App();
  for (int id : {105, 108, 110, 113, 125, 132, 154, 169, 193, 312, 318, 323, 324}) {
    const PictureEntry* s = FindPicture(id);
    const ButtonOutline o = OutlineOf(id);
    ASSERT_FALSE(o.points.empty()) << id;
    QPainterPath shape;
    if (o.kind == 2) shape.addEllipse(QRectF(o.points[0], o.points[1]));
    else shape.addPolygon(QPolygonF(QList<QPointF>(o.points.begin(), o.points.end())));
    const QImage img = Picture(id, 1.0);
    const int h = s->height / s->images;
    for (int k = 0; k < s->images; ++k) {
      int inside = 0, inside_solid = 0, outside_drawn = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < s->width; ++x) {
          const QPointF centre(x + 0.5, y + 0.5);
          // Pixels within 1.5 px of the outline hold its antialiased rim and are not counted.
          bool deep_inside = true, clearly_outside = true;
          for (int a = 0; a < 16; ++a) {
            const QPointF probe = centre + 1.5 * QPointF(std::cos(a * M_PI / 8), std::sin(a * M_PI / 8));
            deep_inside = deep_inside && shape.contains(probe);
            clearly_outside = clearly_outside && !shape.contains(probe);
          }
          const int alpha = qAlpha(img.pixel(x, y + k * h));
          if (deep_inside && shape.contains(centre)) {
            ++inside;
            inside_solid += alpha == 255;
          } else if (clearly_outside && !shape.contains(centre)) {
            outside_drawn += alpha > 0;
          }
        }
      EXPECT_EQ(inside, inside_solid) << id << " image " << k << ": holes inside the outline";
      EXPECT_EQ(0, outside_drawn) << id << " image " << k << ": paint outside the outline";
    }
  }
}

// Brightness of a pixel (strings and frets are lighter than the rosewood around them).
int Light(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)); }

TEST(Pictures, DiagramsHaveStringsOnTheDotRowsAndFretsBetweenTheDotColumns) {
  App();
  const int dot_rows[6] = {4, 23, 42, 62, 84, 106};
  struct Diagram {
    int id;
    int first_dot, spacing, frets;
    bool nut;
  };
  const Diagram diagrams[] = {{140, 28, 71, 3, true}, {141, 24, 60, 4, true}, {142, 55, 71, 3, false},
                              {143, 37, 60, 4, false}};
  for (const Diagram& d : diagrams) {
    const QImage img = Picture(d.id, 1.0);
    ASSERT_EQ(QSize(275, 128), img.size());
    // Each string runs through the middle of its dots (rows r … r + 18).
    const int x = d.first_dot + d.spacing / 2 - 9;  // between two wires, clear of the inlay
    for (int k = 0; k < 6; ++k) {
      const int y = dot_rows[k] + 9;
      EXPECT_GT(Light(img, x, y), Light(img, x, y - 5) + 40) << d.id << " string " << k + 1;
      EXPECT_GT(Light(img, x, y), Light(img, x, y + 5) + 40) << d.id << " string " << k + 1;
    }
    // Fret wires sit half a spacing either side of each dot's centre (27 wide).
    for (int n = 1; n <= d.frets; ++n) {
      const int wire = d.first_dot + 13 + (n - 1) * d.spacing + d.spacing / 2;
      const int between = wire - d.spacing / 2;  // a dot's centre
      EXPECT_GT(Light(img, wire, 20), Light(img, between, 20) + 40) << d.id << " wire " << n;
    }
    // The nut pictures show an ivory nut at the left edge.
    EXPECT_EQ(d.nut, Light(img, 2, 60) > 180) << d.id;
  }
}

TEST(Fonts, FaceNamesMapToInstalledFamiliesAndHeightsToPixels) {
  App();
  EXPECT_EQ(QStringLiteral("IPAPGothic"), FontFamilyFor("ＭＳ Ｐゴシック"));
  EXPECT_EQ(QStringLiteral("IPAPGothic"), FontFamilyFor("標準ゴシック"));
  EXPECT_EQ(QStringLiteral("DejaVu Sans"), FontFamilyFor("Arial"));
  EXPECT_EQ(QStringLiteral("IPAPGothic"), FontFamilyFor("Unknown Face"));
  const QFont diagram = MakeFontFromStrings(4175, 700, 4177);
  EXPECT_EQ(16, diagram.pixelSize());
  EXPECT_EQ(QFont::Bold, diagram.weight());
  const QFont cell = MakeFont(12, 400, "Arial");
  EXPECT_GT(cell.pixelSize(), 8);
  EXPECT_LE(cell.pixelSize(), 12) << "a cell height includes the leading";
}

}  // namespace
}  // namespace frettle::res
