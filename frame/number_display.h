#pragma once
// The controller panel's number display: a value in a range over the display glass (picture
// 4161), shown as "%3d", as "---" while switched off and as "EXT" under external sync.

#include <QWidget>
#include <string>

#include "frame/dib_ctrl.h"

namespace frettle {

class CPalette;

std::string NumberDisplayText(int value, bool shown, bool external_sync);

class CNumberDisplay : public QWidget {
  Q_OBJECT

 public:
  explicit CNumberDisplay(QWidget* parent);

  // Places it at `pos`, sized by its glass.
  bool Create(QPoint pos, int id);
  void SetRange(int minimum, int maximum, int initial);
  void SetValue(int value);  // clamped to the range
  int GetValue() const { return value_; }
  int Id() const { return id_; }
  void SetShown(bool shown);
  void SetExtSync(bool on);
  std::string Text() const { return NumberDisplayText(value_, shown_, ext_sync_); }
  void SetPalette(const CPalette* palette) { palette_ = palette; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int id_ = 0;
  int minimum_ = 0, maximum_ = 0, initial_ = 0, value_ = 0;
  bool shown_ = true;
  bool ext_sync_ = false;
  CDibCtrl glass_;
  const CPalette* palette_ = nullptr;
};

}  // namespace frettle
