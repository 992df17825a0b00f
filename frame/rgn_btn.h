#pragma once
// CRgnBtn: the chord view's region-shaped picture button. Its clickable region is a polygon,
// a rounded rectangle (exactly 3 points: the two corners and the corner ellipse's size), an
// ellipse (exactly 2 points: its box) or, with no points, its image's rectangle. Its images
// are stacked in one picture; the style mask (0x80 normal, 0x40 pressed, 0x20 disabled) says
// which are present. Presses outside the region fall through to whatever lies below.

#include <QPoint>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "frame/dib_ctrl.h"

namespace frettle {

class CPalette;

class CRgnBtn : public QWidget {
  Q_OBJECT

 public:
  enum ShapeKind { kPolygon = 0, kRoundRect = 1, kEllipse = 2 };
  static constexpr std::uint8_t kHasNormal = 0x80, kHasPressed = 0x40, kHasDisabled = 0x20;
  using Callback = std::function<void(int id)>;

  // `class_name` is kept for the chord view's buttons, which name their own class.
  explicit CRgnBtn(QWidget* parent, const char* class_name = "CRgnBtn");

  // Places the button at (x, y) of its parent with the given region and images. False (and
  // nothing changes) for a wrong point count or a picture that does not exist.
  bool SetShape(int x, int y, int id, const QPoint* points, int count, int kind, int picture,
                std::uint8_t style, Callback callback);

  int Id() const { return id_; }
  const QString& ClassName() const { return class_name_; }
  const QRegion& Region() const { return region_; }
  bool IsPressed() const { return pressed_; }
  void SetPalette(const CPalette* palette) { palette_ = palette; }

  // A point of this button (its own coordinates) counts as inside when it lies in the region
  // and over this window or a sibling window.
  bool IsInside(QPoint local) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // Index of the stacked image for a look, or -1 when the picture lacks it.
  int ImageIndex(std::uint8_t bit) const;

  QString class_name_;
  int id_ = 0;
  QRegion region_;
  CDibCtrl picture_;
  std::uint8_t style_ = 0;
  int image_height_ = 0;
  Callback callback_;
  const CPalette* palette_ = nullptr;
  bool pressed_ = false;    // the mouse is held on this button
  bool show_down_ = false;  // the pressed image is shown
};

// The region a shape describes, or an empty region for a wrong point count.
QRegion MakeButtonRegion(const QPoint* points, int count, int kind, QSize image_size);

}  // namespace frettle
