#pragma once
// One QApplication for a test program (the GUI tests run with QT_QPA_PLATFORM=offscreen).

#include <QApplication>

namespace frettle::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "frame_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace frettle::testing
