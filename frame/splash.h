#pragma once
// The start-up splash window: picture 155 in a 270 × 270 popup centred on the screen, closed
// after 2 seconds or by the first key or mouse-button press anywhere in the application
// (that press is used up by closing it).

#include <QTimer>
#include <QWidget>

#include "frame/dib_ctrl.h"

namespace frettle {

class CPalette;

class CSplashWnd : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 270;
  static constexpr int kShowMs = 2000;

  // Whether the application lets the splash show (it does unless the command line says not).
  static void EnableSplashScreen(bool enable);
  static bool IsEnabled();
  // Shows it once per run, when enabled; the one open splash or nullptr.
  static CSplashWnd* ShowSplashScreen(const CPalette* palette);
  static CSplashWnd* Current();

  ~CSplashWnd() override;

  // Closes the window now (what the timer and the first press do).
  void HideSplashScreen();
  const QTimer& Timer() const { return timer_; }

 protected:
  explicit CSplashWnd(const CPalette* palette);
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  CDibCtrl picture_;
  const CPalette* palette_;
  QTimer timer_;
};

}  // namespace frettle
