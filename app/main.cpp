// frettle: the GUI program. Until the application object takes over start-up, this brings up
// the main frame with its view and splash, wired to the sequencer control.
//
//   frettle [--no-splash] [--scale N] [--screenshot OUT.png] [--pictures DIR] [file]
//
// --screenshot writes OUT.png (the main window), OUT-splash.png and OUT-pictures.png (every
// numbered picture) and exits; --pictures writes each picture at 1× and 2× into DIR and exits.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/main_frame.h"
#include "frame/message_box.h"
#include "frame/placeholder_view.h"
#include "frame/splash.h"
#include "playback/sequencer.h"
#include "res/pictures.h"

namespace {

// `scale` points into argv, while the two paths are copies decoded from the local 8-bit encoding.
struct Options {
  bool splash = true;
  QString screenshot;
  QString pictures;
  const char* scale = nullptr;
};

// An option that takes a value counts only when another argument follows it, and ++i then steps
// over the value. Anything unmatched is passed over without an error, so Qt's own options can
// stand on the same command line.
Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-splash") == 0) o.splash = false;
    else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) o.screenshot = QString::fromLocal8Bit(argv[++i]);
    else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) o.pictures = QString::fromLocal8Bit(argv[++i]);
    else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) o.scale = argv[++i];
  }
  return o;
}

// Makes the target's folder first, since QImage::save creates no folders. The null format lets Qt
// choose by the file suffix.
bool Save(const QImage& image, const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (image.save(path, nullptr, 0)) {  // quality 0: the smallest PNG
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
  }
  std::fprintf(stderr, "frettle: cannot write %s\n", path.toLocal8Bit().constData());
  return false;
}

int WritePictures(const QString& dir) {
  if (!QDir().mkpath(dir)) return 1;
  for (const frettle::res::PictureEntry& s : frettle::res::Pictures()) {
    const QString name = s.id ? QString::number(s.id) : QString::fromUtf8(s.name.data(), qsizetype(s.name.size()));
    for (double dpr : {1.0, 2.0}) {
      const QImage img = s.id ? frettle::res::Picture(s.id, dpr) : frettle::res::Picture(s.name, dpr);
      if (!Save(img, dir + "/" + name + (dpr == 1.0 ? "" : "@2x") + ".png")) return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  // Has to come before the QApplication, which reads the variable while it is constructed.
  if (options.scale) qputenv("QT_SCALE_FACTOR", options.scale);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ﾌﾚﾄﾙ"));
  QApplication::setOrganizationName(QStringLiteral("VELMOR"));
  if (!options.pictures.isEmpty()) return WritePictures(options.pictures);

  frettle::MessageBoxSink message_boxes;
  // Declared before the frame and so destroyed after it: message boxes have their sink for the
  // frame's whole life.
  frettle::ScopedMessageSink scoped_sink(&message_boxes);

  const bool screenshot = !options.screenshot.isEmpty();
  // Screenshot mode wants the splash even with --no-splash, because OUT-splash.png is grabbed from
  // it.
  frettle::CSplashWnd::EnableSplashScreen(options.splash || screenshot);

  frettle::CMainFrame::Hooks hooks;
  hooks.set_main_window = [](frettle::MessageTarget* target) { frettle::seqSetMainWindow(target); };
  hooks.send_short = [](int port, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    smcSendShortMsg(port, status, d1, d2);
  };
  frettle::CMainFrame frame(hooks);
  if (!frame.Create()) {
    std::fprintf(stderr, "frettle: the main window could not be created\n");
    return 1;
  }
  auto* view = new frettle::CPlaceholderView(&frame);
  frame.SetView(view);
  frame.show();

  if (screenshot) {
    // Runs from the event loop after 200 ms, which gives the windows time to paint. Capturing by
    // reference works because main stays in app.exec() until the callback calls exit.
    QTimer::singleShot(200, [&] {
      QString base = options.screenshot;
      // shots/a.png and shots/a both give the base shots/a, hence a.png, a-splash.png and
      // a-pictures.png.
      if (base.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) base.chop(4);
      bool ok = Save(frame.grab().toImage(), base + ".png");
      if (frettle::CSplashWnd* splash = frettle::CSplashWnd::Current()) {
        // Save stands left of && so that a picture is still written after an earlier one failed;
        // one failure is enough for exit code 1.
        ok = Save(splash->grab().toImage(), base + "-splash.png") && ok;
      }
      ok = Save(frettle::res::RenderPictureSheet(app.devicePixelRatio()), base + "-pictures.png") && ok;
      app.exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
