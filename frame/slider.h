#pragma once
// CSlider: the controller panel's bitmap slider. A groove picture, a thumb picture moving
// along it, a range and a direction (1 normal, -1 reversed). Dragging the thumb changes the
// value and calls back with the slider's id; presses elsewhere on it go to the window below,
// so the panel can be dragged from there.

#include <QString>
#include <QWidget>
#include <functional>

#include "frame/dib_ctrl.h"

namespace frettle {

class CPalette;

// Value at thumb position `pixel` (0 … track) and back.
int SliderValueAt(int pixel, int minimum, int maximum, int direction, int track);
int SliderPixelOf(int value, int minimum, int maximum, int direction, int track);

class CSlider : public QWidget {
  Q_OBJECT

 public:
  using Callback = std::function<void(int id)>;

  explicit CSlider(QWidget* parent);

  // Creates it at `pos` with the groove picture (205 for the panel) and the thumb picture.
  bool Create(int id, QPoint pos, int minimum, int maximum, int direction, Callback callback,
              int groove_picture = 205, const char* thumb_picture = "SLIDERTHUMB");
  void SetTip(const QString& tip) { setToolTip(tip); }
  // Clamped to the range; ignored while the user drags.
  void SetValue(int value);
  int GetValue() const { return value_; }
  int Id() const { return id_; }
  int Track() const { return track_; }
  int ThumbWidth() const { return thumb_.Width(); }
  bool IsDragging() const { return dragging_; }
  void SetPalette(const CPalette* palette) { palette_ = palette; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QRect ThumbRect(int pixel) const;
  void DragTo(int x);

  int id_ = 0;
  int minimum_ = 0, maximum_ = 0, direction_ = 1;
  int value_ = 0;
  int track_ = 0;
  bool dragging_ = false;
  CDibCtrl groove_, thumb_;
  Callback callback_;
  const CPalette* palette_ = nullptr;
};

}  // namespace frettle
