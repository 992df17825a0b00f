/*
 * Implements a bitmap button that springs back, latches or toggles according to its mode. A press
 * changes the image, emits the down code and may start the repeat timer; the release completes the
 * mode's change, emits the up code and stops the timer. `down_` is the logical state, `shown_` the
 * image on display, and they can differ while a transition image shows.
 */
#include "frame/rgn_push_button.h"

#include <QMouseEvent>
#include <QPainter>

namespace frettle {

CRgnPushButton::CRgnPushButton(int id, QWidget* parent)
    : QWidget(parent), id_(id), timer_(MakeQtRepeatTimer()) {
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

CRgnPushButton::~CRgnPushButton() = default;

bool CRgnPushButton::SetImages(int normal, int pressed, int transition, int alternative) {
  const int ids[kImages] = {normal, pressed, transition, alternative};
  bool ok = true;
  for (int i = 0; i < kImages; ++i) {
    images_[i].Delete();
    // Create stands before `ok`, so the remaining images still load after one has failed. A number
    // of 0 clears its image without counting as a failure.
    if (ids[i] != 0) ok = images_[i].Create(ids[i], 0) && ok;
  }
  if (images_[kNormal].IsValid()) resize(images_[kNormal].Width(), images_[kNormal].Height());
  update();
  return ok && images_[kNormal].IsValid();
}

void CRgnPushButton::SetBackground(const CDibCtrl* background, QPoint origin) {
  background_ = background;
  origin_ = origin;
  update();
}

// Sets state and image without emitting a command, so a parent can call it without triggering its
// own handler.
void CRgnPushButton::SetState(bool down) {
  down_ = down;
  Show(down ? kPressed : kNormal);
}

void CRgnPushButton::SetAltLook(bool on) {
  alt_look_ = on;
  update();
}

// A null timer is accepted and turns repeating off, since press and release both test for it.
void CRgnPushButton::SetRepeatTimer(std::unique_ptr<RepeatTimer> timer) {
  if (timer_) timer_->Stop();
  timer_ = std::move(timer);
}

void CRgnPushButton::Show(Image image) {
  shown_ = image;
  update();
}

void CRgnPushButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (background_) background_->Draw(origin_.x(), origin_.y(), width(), height(), &p, 0, 0, palette_);
  Image image = shown_;
  if (alt_look_ && images_[kAlternative].IsValid()) image = kAlternative;
  // A missing transition image falls back to pressed, and a missing pressed one to normal.
  if (!images_[image].IsValid()) image = (image == kTransition) ? kPressed : kNormal;
  if (!images_[image].IsValid()) image = kNormal;
  images_[image].Draw(0, 0, -1, -1, &p, 0, 0, palette_);
}

void CRgnPushButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  if (IgnoresMouse()) return;
  const bool has_transition = images_[kTransition].IsValid();
  if (mode_ == 2) {
    // A toggle with a transition image shows that while held and flips on release; without one it
    // flips right here.
    if (has_transition) {
      Show(kTransition);
    } else {
      down_ = !down_;
      Show(down_ ? kPressed : kNormal);
    }
  } else if (!down_) {
    // A latch that is already down keeps its look, yet the command below is still emitted.
    Show(mode_ == 1 && has_transition ? kTransition : kPressed);
    down_ = true;
  }
  captured_ = true;  // Qt grabs the mouse for the pressed widget until release
  emit command(id_, kCodeDown);
  if (auto_repeat_ && timer_) {
    // Sixteen ticks of 25 ms bring the counter from -16 to 0, which gives the 400 ms delay before
    // the first repeat.
    counter_ = -16;
    timer_->Start(25, [this] { RepeatTick(); });
  }
}

void CRgnPushButton::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double-click acts like a click.
  mousePressEvent(e);
}

void CRgnPushButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  // Skips a release whose press was not taken, as happens while the alternative look blocks the
  // mouse.
  if (!captured_) return;
  if (mode_ == 0) {
    if (down_) {
      Show(kNormal);
      down_ = false;
    }
  } else if (mode_ == 2 && images_[kTransition].IsValid()) {
    down_ = !down_;
    Show(down_ ? kPressed : kNormal);
  }
  // The pointer position is not tested, so the up code also follows a release outside the button.
  emit command(id_, kCodeUp);
  if (timer_) timer_->Stop();
  captured_ = false;
}

void CRgnPushButton::RepeatTick() {
  ++counter_;
  if (counter_ < 0) return;
  // Counts 0, 2, 4 up to 18 emit, one every 50 ms; from 20 on each tick does.
  if (counter_ < 20 ? counter_ % 2 == 0 : true) emit command(id_, kCodeDown);
}

}  // namespace frettle
