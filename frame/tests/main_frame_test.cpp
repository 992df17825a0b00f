/*
 * Drives the main frame with window messages, file drops, moves and close requests, and watches
 * the effects through hooks, a recording player and the placeholder view. A message given to
 * WindowProc is handled before the call returns, while a posted one waits until processEvents runs
 * on the UI thread; the tests use both ways. The splash keeps process-wide state, so the test that
 * enables it disables it again at the end.
 */
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <thread>
#include <tuple>
#include <vector>

#include "frame/main_frame.h"
#include "frame/mci.h"
#include "frame/placeholder_view.h"
#include "frame/splash.h"
#include "frame/tests/qt_app.h"

namespace frettle {
namespace {

using Short = std::tuple<int, int, int, int>;

// Plays nothing and logs one line per call, so the log shows which commands got past the
// interpreter and how it rewrote their paths.
class RecordingPlayer : public MciMediaPlayer {
 public:
  bool Play(const std::string& path) override {
    log.push_back("play " + path);
    return true;
  }
  void Stop(const std::string& path) override { log.push_back("stop " + path); }
  void CloseAll() override { log.push_back("close all"); }
  std::vector<std::string> log;
};

TEST(MainFrame, StoppedMessageSilencesEveryChannelOfEveryPort) {
  testing::App();
  std::vector<Short> sent;
  CMainFrame::Hooks hooks;
  hooks.send_short = [&](int port, std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
    sent.emplace_back(port, s, d1, d2);
  };
  CMainFrame frame(hooks);
  // A direct call needs neither Create() nor an event loop: sent is complete on return.
  EXPECT_EQ(0, frame.WindowProc({WM_SEQ_STOPPED, 0, 0, {}}));
  std::vector<Short> want;
  for (int port = 0; port < 4; ++port)
    for (int ch = 0; ch < 16; ++ch) {
      // All notes off (123) comes before sustain off (64) on each channel, both with value 0; 4 ×
      // 16 × 2 gives the 128 messages.
      want.emplace_back(port, 0xB0 + ch, 123, 0);
      want.emplace_back(port, 0xB0 + ch, 64, 0);
    }
  EXPECT_EQ(want, sent);
  EXPECT_EQ(128u, sent.size());
  sent.clear();
  EXPECT_EQ(0, frame.WindowProc({WM_SEQ_NOTIFY, 5, 7, {}}));
  EXPECT_TRUE(sent.empty());
}

TEST(MainFrame, StoppedMessagePostedFromAnotherThreadIsHandledOnTheUiThread) {
  testing::App();
  std::thread::id handled_on;
  int count = 0;
  CMainFrame::Hooks hooks;
  hooks.send_short = [&](int, std::uint8_t, std::uint8_t, std::uint8_t) {
    handled_on = std::this_thread::get_id();
    ++count;
  };
  // Declared outside the block because the frame calls the hook again, with nullptr, while it is
  // being destroyed.
  MessageTarget* registered = nullptr;
  hooks.set_main_window = [&](MessageTarget* t) { registered = t; };
  {
    CMainFrame frame(hooks);
    ASSERT_TRUE(frame.Create());
    ASSERT_EQ(frame.Target(), registered) << "the frame hands its target to the sequencer";
    std::thread seq([&] { registered->Post({WM_SEQ_STOPPED, 0, 0, {}}); });
    // After the join the message has surely been posted, so a count of 0 shows that it was queued
    // and not run on the posting thread.
    seq.join();
    EXPECT_EQ(0, count);
    QApplication::processEvents();
    EXPECT_EQ(128, count);
    EXPECT_EQ(std::this_thread::get_id(), handled_on);
  }
  EXPECT_EQ(nullptr, registered) << "a destroyed frame is taken back";
}

TEST(MainFrame, MciMessagesRunThroughTheInterpreter) {
  testing::App();
  RecordingPlayer player;
  CMainFrame frame;
  frame.Mci().SetPlayer(&player);
  // Only the first three of these eight reach the player, with backslashes turned into slashes. A
  // device, a video file, a seek, an empty command and a play without a file are passed over, yet
  // WindowProc still answers 0.
  const char* commands[] = {"close all", "play C:\\SONGS\\INTRO~1.WAV", "stop C:\\SONGS\\INTRO~1.WAV",
                            "open cdaudio", "play video.avi", "seek C:\\A.WAV to 0", "", "play"};
  for (const char* c : commands) EXPECT_EQ(0, frame.WindowProc({WM_SEQ_MCI, 0, LPARAM(c), {}}));
  // A zero lparam means no command text; it must be accepted without being read.
  EXPECT_EQ(0, frame.WindowProc({WM_SEQ_MCI, 0, 0, {}}));
  const std::vector<std::string> want = {"close all", "play C:/SONGS/INTRO~1.WAV",
                                         "stop C:/SONGS/INTRO~1.WAV"};
  EXPECT_EQ(want, player.log);
  player.log.clear();
  std::thread feeder([&] { frame.PostMciCommand("close all"); });
  feeder.join();
  EXPECT_TRUE(player.log.empty()) << "runs on the UI thread, later";
  QApplication::processEvents();
  EXPECT_EQ(std::vector<std::string>{"close all"}, player.log);
  MciInterpreter mci(&player);
  player.log.clear();
  // Execute reports whether it took the command, which WindowProc's constant 0 does not show.
  // Quotes are removed, the part after the file name is ignored, and capitals make no difference
  // in the keywords.
  EXPECT_TRUE(mci.Execute("play \"my song.wav\" from 0"));
  EXPECT_TRUE(mci.Execute("CLOSE ALL"));
  EXPECT_FALSE(mci.Execute("set wave volume"));
  EXPECT_EQ((std::vector<std::string>{"play my song.wav", "close all"}), player.log);
}

// The caller owns the result. A QDropEvent only points to it, so it must outlive the events built
// on it.
QMimeData* Files(const QStringList& paths) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  mime->setUrls(urls);
  return mime;
}

// A drop as the window system delivers it to one widget.
void Deliver(QWidget* w, QDropEvent* e) { static_cast<QObject*>(w)->event(e); }

TEST(MainFrame, DroppedFilesReachTheViewAsIfDroppedOnIt) {
  testing::App();
  CMainFrame frame;
  ASSERT_TRUE(frame.Create());
  auto* view = new CPlaceholderView(&frame);
  frame.SetView(view);
  QStringList seen;
  QObject::connect(view, &CPlaceholderView::filesDropped, [&](const QStringList& p) { seen = p; });

  std::unique_ptr<QMimeData> mime(Files({"/songs/a.mid", "/songs/b.MID"}));
  QDropEvent on_frame(QPointF(0, 0), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  Deliver(&frame, &on_frame);
  EXPECT_TRUE(on_frame.isAccepted());
  EXPECT_EQ((QStringList{"/songs/a.mid", "/songs/b.MID"}), seen);

  seen.clear();
  QDropEvent on_view(QPointF(300, 200), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  Deliver(view, &on_view);
  EXPECT_EQ((QStringList{"/songs/a.mid", "/songs/b.MID"}), seen);

  // Without a view nobody can take the files, so the drop must stay unaccepted.
  CMainFrame viewless;
  QDropEvent nowhere(QPointF(0, 0), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  Deliver(&viewless, &nowhere);
  EXPECT_FALSE(nowhere.isAccepted());
}

TEST(MainFrame, FixedClientAreaBackgroundPaletteMoveAndSyncPosition) {
  testing::App();
  CMainFrame frame;
  ASSERT_TRUE(frame.Create());
  // The 640 × 480 client area plus a border of one pixel on each side.
  EXPECT_EQ(QSize(642, 482), frame.size());
  EXPECT_EQ(QRect(1, 1, 640, 480), frame.ClientRect());
  EXPECT_TRUE(frame.windowFlags() & Qt::FramelessWindowHint);
  // Equal minimum and maximum sizes are what keeps the window from being resized.
  EXPECT_EQ(frame.minimumSize(), frame.maximumSize());
  EXPECT_EQ(640, frame.Background().Width());
  EXPECT_EQ(480, frame.Background().Height());
  ASSERT_TRUE(frame.Palette().IsValid());
  EXPECT_EQ(256u, frame.Palette().Colors().size()) << "our 32-bit background asks for the cube";
  EXPECT_FALSE(frame.RealizePalette()) << "a true-colour display changes nothing";

  frame.move(100, 80);
  const QRect before = frame.frameGeometry();
  // With false the call only works out where the frame would be; with true it also moves it there.
  EXPECT_EQ(before.translated(15, -7), frame.MoveByOffset(15, -7, false));
  EXPECT_EQ(before.topLeft(), frame.frameGeometry().topLeft());
  frame.MoveByOffset(15, -7, true);
  EXPECT_EQ(before.topLeft() + QPoint(15, -7), frame.frameGeometry().topLeft());

  Position<CTrk> t;
  Position<CBlk> b;
  Position<CEvnt> e;
  EXPECT_EQ(1, frame.GetSyncPos(t, b, e));
  EXPECT_TRUE(t.IsNone() && b.IsNone() && e.IsNone()) << "none at start";
  // An address for comparison only: no CTrk lives there, so nothing may read through it.
  auto* fake_track = reinterpret_cast<CTrk*>(0x10);
  frame.SyncCursorMove(Position<CTrk>(fake_track), {}, {});
  frame.GetSyncPos(t, b, e);
  EXPECT_EQ(fake_track, t.Element());
}

TEST(MainFrame, CloseRunsThePreCloseStepOnlyWhenTheQueryAllows) {
  testing::App();
  bool allow = false;
  int pre_close = 0;
  CMainFrame::Hooks hooks;
  hooks.query_close = [&] { return allow; };
  hooks.pre_close = [&] { ++pre_close; };
  CMainFrame frame(hooks);
  frame.show();
  EXPECT_FALSE(frame.close());
  // The closing flag is set even though the query refused, so it does not prove that the window
  // has gone.
  EXPECT_TRUE(frame.IsClosing());
  EXPECT_EQ(0, pre_close);
  // The hook captured allow by reference, so the frame sees the new answer on the next close.
  allow = true;
  EXPECT_TRUE(frame.close());
  EXPECT_EQ(1, pre_close);
}

// The splash is shown once per run: these two cases run in order in one test.
TEST(Splash, ShowsOnceFor2SecondsAndTheFirstKeyClosesIt) {
  testing::App();
  // The disabled case has to come first, because a splash once shown uses up the single showing of
  // the run.
  CSplashWnd::EnableSplashScreen(false);
  {
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    EXPECT_EQ(nullptr, CSplashWnd::Current()) << "not enabled";
  }
  CSplashWnd::EnableSplashScreen(true);
  CMainFrame frame;
  ASSERT_TRUE(frame.Create());
  // A QPointer becomes null when the window is deleted, which the last check on it needs; a plain
  // pointer would dangle.
  QPointer<CSplashWnd> splash = CSplashWnd::Current();
  ASSERT_NE(nullptr, splash.data());
  EXPECT_EQ(QSize(270, 270), splash->size());
  EXPECT_EQ(2000, splash->Timer().interval());
  EXPECT_TRUE(splash->Timer().isActive());
  EXPECT_EQ(Qt::ArrowCursor, splash->cursor().shape());
  frame.show();
  // The key goes to the frame, not to the splash, which notices it through its filter on the
  // application.
  QTest::keyClick(&frame, Qt::Key_Space);
  EXPECT_EQ(nullptr, CSplashWnd::Current());
  // close() has only scheduled the deletion. No event loop runs here, so the deferred deletes are
  // asked for by type.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(splash.isNull()) << "closed and gone";
  CMainFrame again;
  ASSERT_TRUE(again.Create());
  EXPECT_EQ(nullptr, CSplashWnd::Current()) << "only once per run";
  // Leaves the setting off, so frames created by other tests in this process do not bring up a
  // splash.
  CSplashWnd::EnableSplashScreen(false);
}

}  // namespace
}  // namespace frettle
