/*
 * Keeps the one splash window and its once-per-run rule in file-level state. ShowSplashScreen
 * creates the window, and the constructor makes it current, filters the application's events and
 * starts the timer. Timeout and first press both end in HideSplashScreen, which undoes that set-up
 * and then closes; the destructor undoes it again for a window destroyed some other way.
 */
#include "frame/splash.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace frettle {
namespace {

bool g_enabled = false;
bool g_shown = false;
CSplashWnd* g_current = nullptr;

}  // namespace

void CSplashWnd::EnableSplashScreen(bool enable) { g_enabled = enable; }
bool CSplashWnd::IsEnabled() { return g_enabled; }
CSplashWnd* CSplashWnd::Current() { return g_current; }

CSplashWnd* CSplashWnd::ShowSplashScreen(const CPalette* palette) {
  // g_shown stays set after closing, so a later call returns nullptr even though g_current is
  // clear again.
  if (!g_enabled || g_shown || g_current) return nullptr;
  g_shown = true;
  auto* splash = new CSplashWnd(palette);
  splash->show();
  return splash;
}

CSplashWnd::CSplashWnd(const CPalette* palette)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      palette_(palette) {
  // close() therefore also schedules deletion: a plain pointer to the splash must not be used once
  // it has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::ArrowCursor);
  setFixedSize(kSize, kSize);
  picture_.Create(155, 0);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(kSize / 2, kSize / 2));
  }
  g_current = this;
  qApp->installEventFilter(this);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &CSplashWnd::HideSplashScreen);
  timer_.start(kShowMs);
}

CSplashWnd::~CSplashWnd() {
  if (g_current == this) g_current = nullptr;
  if (qApp) qApp->removeEventFilter(this);
}

void CSplashWnd::HideSplashScreen() {
  timer_.stop();
  // Done before close(), so input that arrives while deletion is pending passes through untouched.
  if (qApp) qApp->removeEventFilter(this);
  if (g_current == this) g_current = nullptr;
  close();
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  picture_.StretchDraw(0, 0, picture_.Width(), picture_.Height(), &p, 0, 0, kSize, kSize, palette_);
}

bool CSplashWnd::eventFilter(QObject*, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
      HideSplashScreen();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
      const Qt::MouseButton b = static_cast<QMouseEvent*>(e)->button();
      if (b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton) {
        HideSplashScreen();
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace frettle
