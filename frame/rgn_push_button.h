#pragma once
// CRgnPushButton: the bitmap push button of the controller panel and the chord view. Four
// images by picture number (normal, pressed, pressed-transition, alternative); mode 0 push,
// 1 latch, 2 toggle; optional auto-repeat (400 ms, then a click every 50 ms, from the 20th
// tick on every 25 ms). Tells its parent through command(id, code): code 0 when the left
// button goes down (and on every repeat), 3 when it comes up.

#include <QWidget>
#include <memory>

#include "frame/dib_ctrl.h"
#include "frame/repeat_timer.h"

namespace frettle {

class CPalette;

class CRgnPushButton : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCodeDown = 0;
  static constexpr int kCodeUp = 3;

  CRgnPushButton(int id, QWidget* parent);
  ~CRgnPushButton() override;

  int Id() const { return id_; }
  // Picture numbers; 0 leaves an image out. The button takes the size of its normal image.
  bool SetImages(int normal, int pressed, int transition = 0, int alternative = 0);
  // The bitmap the images are drawn against, and where this button sits on it.
  void SetBackground(const CDibCtrl* background, QPoint origin_in_background);
  void SetPalette(const CPalette* palette) { palette_ = palette; }
  void SetMode(int mode) { mode_ = mode; }
  int Mode() const { return mode_; }
  void SetAutoRepeat(bool on) { auto_repeat_ = on; }
  bool GetState() const { return down_; }
  void SetState(bool down);
  void SetAltLook(bool on);
  bool AltLook() const { return alt_look_; }
  // Replaces the repeat timer (tests drive it by hand).
  void SetRepeatTimer(std::unique_ptr<RepeatTimer> timer);

 signals:
  void command(int id, int code);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  enum Image { kNormal, kPressed, kTransition, kAlternative, kImages };

  bool IgnoresMouse() const { return alt_look_ && images_[kAlternative].IsValid(); }
  void Show(Image image);
  void RepeatTick();

  int id_;
  CDibCtrl images_[kImages];
  const CDibCtrl* background_ = nullptr;
  QPoint origin_;
  const CPalette* palette_ = nullptr;
  int mode_ = 0;
  bool auto_repeat_ = false;
  bool down_ = false;
  bool alt_look_ = false;
  bool captured_ = false;
  Image shown_ = kNormal;
  std::unique_ptr<RepeatTimer> timer_;
  int counter_ = 0;
};

}  // namespace frettle
