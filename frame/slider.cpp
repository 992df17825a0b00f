/*
 * Implements a horizontal slider that converts between a value range and thumb pixels, in either
 * direction. Create must succeed first, because it supplies the pictures and the track length that
 * both conversions use. A drag starts on the thumb, and DragTo turns mouse positions into values
 * and reports changes through the callback. SetValue moves the thumb from code without a callback.
 */
#include "frame/slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace frettle {

// For 40 to 240 on a track of 100, pixel 25 gives 40 + 200 * 25 / 100 = 90, or 190 when reversed.
// Multiplying before dividing keeps the fraction from being lost early.
int SliderValueAt(int pixel, int minimum, int maximum, int direction, int track) {
  if (track <= 0) return minimum;
  pixel = std::clamp(pixel, 0, track);
  const int range = maximum - minimum;
  return direction < 0 ? maximum - range * pixel / track : minimum + range * pixel / track;
}

// The inverse mapping: 90 in 40 to 240 on a track of 100 gives pixel 25, or 75 reversed. Division
// rounds down, so with more values than pixels a round trip may not return the same value. An
// empty range puts the thumb at 0.
int SliderPixelOf(int value, int minimum, int maximum, int direction, int track) {
  const int range = maximum - minimum;
  if (range <= 0) return 0;
  const int pixel = track * (std::clamp(value, minimum, maximum) - minimum) / range;
  return direction < 0 ? track - pixel : pixel;
}

CSlider::CSlider(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

bool CSlider::Create(int id, QPoint pos, int minimum, int maximum, int direction, Callback callback,
                     int groove_picture, const char* thumb_picture) {
  if (maximum < minimum || !groove_.Create(groove_picture, 0) || !thumb_.CreateNamed(thumb_picture, 0)) {
    return false;
  }
  id_ = id;
  minimum_ = minimum;
  maximum_ = maximum;
  direction_ = direction < 0 ? -1 : 1;
  value_ = minimum;
  callback_ = std::move(callback);
  // The track is the distance the thumb's left edge can travel: a groove of 120 and a thumb of 20
  // leave 100. A thumb wider than the groove gives 0 and cannot move.
  track_ = std::max(0, groove_.Width() - thumb_.Width());
  setGeometry(pos.x(), pos.y(), groove_.Width(), groove_.Height());
  update();
  return true;
}

QRect CSlider::ThumbRect(int pixel) const { return QRect(pixel, 0, thumb_.Width(), height()); }

void CSlider::SetValue(int value) {
  // Updates from code are dropped during a drag, so they cannot pull the thumb from under the
  // mouse.
  if (dragging_) return;
  const int old_pixel = SliderPixelOf(value_, minimum_, maximum_, direction_, track_);
  value_ = std::clamp(value, minimum_, maximum_);
  const int new_pixel = SliderPixelOf(value_, minimum_, maximum_, direction_, track_);
  update(ThumbRect(old_pixel).united(ThumbRect(new_pixel)));
}

void CSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  groove_.Draw(0, 0, -1, -1, &p, 0, 0, palette_);
  thumb_.Draw(0, 0, -1, -1, &p, SliderPixelOf(value_, minimum_, maximum_, direction_, track_), 0, palette_);
}

void CSlider::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  const int pixel = SliderPixelOf(value_, minimum_, maximum_, direction_, track_);
  // A press on the groove beside the thumb does not jump to that value; it goes to the parent.
  if (e->button() != Qt::LeftButton || !ThumbRect(pixel).contains(at)) {
    e->ignore();  // the window below (the panel) takes it
    return;
  }
  dragging_ = true;
}

void CSlider::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return e->ignore();
  DragTo(e->position().toPoint().x());
}

void CSlider::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_) return e->ignore();
  // The final position is applied while `dragging_` is still set, so a SetValue call made from the
  // callback has no effect.
  DragTo(e->position().toPoint().x());
  dragging_ = false;
}

void CSlider::DragTo(int x) {
  // The thumb's centre follows the mouse.
  const int pixel = std::clamp(x - thumb_.Width() / 2, 0, track_);
  const int value = SliderValueAt(pixel, minimum_, maximum_, direction_, track_);
  // Movement within the same value neither repaints nor calls back.
  if (value == value_) return;
  const int old_pixel = SliderPixelOf(value_, minimum_, maximum_, direction_, track_);
  value_ = value;
  const int new_pixel = SliderPixelOf(value_, minimum_, maximum_, direction_, track_);
  // The thumb is drawn at its value's pixel, not the mouse's: with 0 to 4 on a track of 100, pixel
  // 30 gives value 1 and the thumb sits at 25. The joined rectangle erases the old position and
  // draws the new.
  update(ThumbRect(std::min(old_pixel, new_pixel)).united(ThumbRect(std::max(old_pixel, new_pixel))));
  if (callback_) callback_(id_);
}

}  // namespace frettle
