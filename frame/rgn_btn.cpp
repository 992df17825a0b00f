/*
 * Implements a picture button whose clickable area is an arbitrary region. SetShape checks the
 * picture and outline, then sets the geometry and mask; it must succeed before the button can draw
 * or react. Press, move and release share two flags: one records that the press began here, the
 * other whether the pressed image shows. The callback runs on a release inside the region.
 */
#include "frame/rgn_btn.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace frettle {

QRegion MakeButtonRegion(const QPoint* points, int count, int kind, QSize image_size) {
  // A count of zero is tested before the pointer, so a null outline is valid here and selects the
  // image's rectangle.
  if (count == 0) return QRegion(QRect(QPoint(0, 0), image_size));
  if (points == nullptr || count < 0) return {};
  switch (kind) {
    case CRgnBtn::kPolygon: {
      if (count < 3) return {};
      QPolygon polygon;
      for (int i = 0; i < count; ++i) polygon << points[i];
      // With odd-even filling, parts that a self-crossing outline covers twice become holes.
      return QRegion(polygon, Qt::OddEvenFill);
    }
    case CRgnBtn::kRoundRect: {
      if (count != 3) return {};
      const QRect box = QRect(points[0], points[1]).normalized();
      QPainterPath path;
      // The third point holds the full width and height of the corner ellipse, while Qt takes
      // radii: (10, 8) becomes 5 and 4.
      path.addRoundedRect(QRectF(box.left(), box.top(), box.width(), box.height()), points[2].x() / 2.0,
                          points[2].y() / 2.0);
      return QRegion(path.toFillPolygon().toPolygon());
    }
    case CRgnBtn::kEllipse: {
      if (count != 2) return {};
      // QRect includes both corner points, so (0, 0) and (31, 27) span 32 by 28 pixels.
      // Normalizing allows the corners in either order.
      const QRect box = QRect(points[0], points[1]).normalized();
      return QRegion(QRect(box.left(), box.top(), box.width(), box.height()), QRegion::Ellipse);
    }
    default:
      return {};
  }
}

CRgnBtn::CRgnBtn(QWidget* parent, const char* class_name)
    : QWidget(parent), class_name_(QString::fromLatin1(class_name ? class_name : "CRgnBtn")) {
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::ClickFocus);
}

bool CRgnBtn::SetShape(int x, int y, int id, const QPoint* points, int count, int kind, int picture,
                       std::uint8_t style, Callback callback) {
  // The picture is tried in a local object first, so a failure below leaves the button's present
  // shape and image untouched.
  CDibCtrl image;
  if (!image.Create(picture, 0)) return false;
  // One image per style bit, stacked at equal heights: 0xE0 means three, so a picture 84 pixels
  // high gives images of 28.
  const int stacked = ((style & kHasNormal) != 0) + ((style & kHasPressed) != 0) + ((style & kHasDisabled) != 0);
  if (stacked == 0) return false;
  const int image_height = image.Height() / stacked;
  const QRegion region = MakeButtonRegion(points, count, kind, QSize(image.Width(), image_height));
  if (region.isEmpty()) return false;

  id_ = id;
  style_ = style;
  image_height_ = image_height;
  callback_ = std::move(callback);
  picture_.Delete();
  picture_.Create(picture, 0);
  region_ = region;
  pressed_ = show_down_ = false;
  // The widget has to hold both the image and an outline that reaches beyond it. QRect's right and
  // bottom are the last pixels inside, hence the + 1 for the size.
  const QRect bounds = region.boundingRect().united(QRect(0, 0, image.Width(), image_height));
  setGeometry(x, y, bounds.right() + 1, bounds.bottom() + 1);
  // The mask makes Qt hand presses outside the region to what lies below.
  setMask(region);
  update();
  return true;
}

// Counts the images present above the wanted one, in the order normal, pressed, disabled. With
// style 0xE0 the disabled image has index 2; with 0xA0, which lacks the pressed one, it has index
// 1.
int CRgnBtn::ImageIndex(std::uint8_t bit) const {
  if (!(style_ & bit)) return -1;
  int index = 0;
  for (std::uint8_t b = kHasNormal; b > bit; b >>= 1) {
    if (style_ & b) ++index;
  }
  return index;
}

bool CRgnBtn::IsInside(QPoint local) const {
  if (!region_.contains(local)) return false;
  const QWidget* under = QApplication::widgetAt(mapToGlobal(local));
  if (under == nullptr) return true;  // nothing of ours is over it
  // A widget with another parent lying over the point, such as a dialog, makes it count as
  // outside.
  return under == this || under->parentWidget() == parentWidget();
}

void CRgnBtn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The disabled look outranks the pressed one, and a look without its own image falls back to
  // normal, or to the first image if there is no normal one.
  int index = ImageIndex(kHasNormal);
  if (!isEnabled() && ImageIndex(kHasDisabled) >= 0) index = ImageIndex(kHasDisabled);
  else if (show_down_ && ImageIndex(kHasPressed) >= 0) index = ImageIndex(kHasPressed);
  if (index < 0) index = 0;
  picture_.Draw(0, index * image_height_, picture_.Width(), image_height_, &p, 0, 0, palette_);
}

void CRgnBtn::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !isEnabled()) return QWidget::mousePressEvent(e);
  if (!region_.contains(e->position().toPoint())) {
    e->ignore();  // on a transparent corner: the parent gets it
    return;
  }
  setFocus(Qt::MouseFocusReason);
  pressed_ = show_down_ = true;
  update();
}

// Dragging off the button shows the normal image and dragging back shows the pressed one, while
// `pressed_` stays set until release.
void CRgnBtn::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_) return QWidget::mouseMoveEvent(e);
  const bool inside = IsInside(e->position().toPoint());
  if (inside != show_down_) {
    show_down_ = inside;
    update();
  }
}

void CRgnBtn::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  if (!pressed_) {
    e->ignore();
    return;
  }
  const bool inside = IsInside(e->position().toPoint());
  pressed_ = show_down_ = false;
  update();
  // The callback comes last, so the code it runs already finds the button released.
  if (inside && callback_) callback_(id_);
}

void CRgnBtn::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    // Disabling the button during a press cancels it: the later release finds `pressed_` false and
    // makes no callback.
    if (!isEnabled()) pressed_ = show_down_ = false;
    update();
  }
  QWidget::changeEvent(e);
}

}  // namespace frettle
