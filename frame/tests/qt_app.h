#pragma once
// One QApplication for a test program (the GUI tests run with QT_QPA_PLATFORM=offscreen).

#include <QApplication>

namespace frettle::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "frame_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among the static destructors at exit crashes.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace frettle::testing
