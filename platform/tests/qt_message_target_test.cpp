/*
 * Exercises the message target with the test's own thread as the target thread. Queued messages
 * are handled only while PumpUntil or processEvents turns the event loop, so a test decides when
 * the handler may run. Extra threads play the foreign sender.
 */
#include "platform/qt/message_target.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace frettle {
namespace {

// Qt keeps referring to argc and argv for as long as the application object lives, so they are
// static like the object itself.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "platform_qt_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among the static destructors at exit is unsafe.
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Processes events until `done` holds or two seconds pass (a safety net, not a timing test).
template <class Pred>
bool PumpUntil(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Handlers run inside this call on the current thread, so the predicate may read plain
    // variables that they write.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(QtMessageTarget, PostIsQueuedInOrderAndHandledOnTheTargetThread) {
  App();
  std::vector<std::uint32_t> seen;
  // The handler names target inside its own initialiser, which works because it runs only when a
  // message is handled, after construction.
  QtMessageTarget target([&](const WindowMessage& m) {
    EXPECT_EQ(QThread::currentThread(), target.thread());
    seen.push_back(m.msg);
    return LPARAM{0};
  });
  std::thread poster([&] {
    EXPECT_TRUE(target.Post({WM_SEQ_NOTIFY, 0, 0, {}}));
    EXPECT_TRUE(target.Post({WM_SEQ_STOPPED, 0, 0, {}}));
  });
  // Both posts have finished once the thread is joined, so an empty list afterwards means they
  // were queued and not handled directly.
  poster.join();
  EXPECT_TRUE(seen.empty()) << "a posted message must wait for the event loop";
  ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ((std::vector<std::uint32_t>{WM_SEQ_NOTIFY, WM_SEQ_STOPPED}), seen);
}

TEST(QtMessageTarget, PostedMessageOwnsItsBytes) {
  App();
  WindowMessage got;
  QtMessageTarget target([&](const WindowMessage& m) {
    got = m;
    return LPARAM{0};
  });
  {
    WindowMessage m{WM_SEQ_MIDIDATA, 8, 0, {}};
    m.data[0] = 0xF0;
    m.data[15] = 0x7E;
    target.Post(m);
    m.data.fill(0);  // the sender reuses its buffer at once
  }
  ASSERT_TRUE(PumpUntil([&] { return got.msg == WM_SEQ_MIDIDATA; }));
  // The first and last bytes are checked, so a copy cut short would show.
  EXPECT_EQ(0xF0, got.data[0]);
  EXPECT_EQ(0x7E, got.data[15]);
}

TEST(QtMessageTarget, SendOnTheTargetThreadRunsAtOnce) {
  App();
  QtMessageTarget target([](const WindowMessage& m) { return LPARAM(m.wparam * 2); });
  // No event loop runs here: the direct call alone turns 21 into 42.
  EXPECT_EQ(42, target.Send({WM_SEQ_MCI, 21, 0, {}}));
}

TEST(QtMessageTarget, SendFromAnotherThreadBlocksUntilTheTargetThreadHandledIt) {
  App();
  std::atomic<bool> handled{false};
  QThread* handler_thread = nullptr;
  QtMessageTarget target([&](const WindowMessage& m) {
    handler_thread = QThread::currentThread();
    handled = true;
    return LPARAM(m.lparam + 1);
  });

  std::atomic<bool> started{false};
  std::atomic<bool> returned{false};
  // Needs no atomic, because it is read only after the sender has been joined.
  LPARAM result = 0;
  std::thread sender([&] {
    started = true;
    result = target.Send({WM_SEQ_STOPPED, 0, 41, {}});
    returned = true;
  });
  while (!started) std::this_thread::yield();
  // The UI thread has not run its loop: the sender must still be waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned.load());
  EXPECT_FALSE(handled.load());

  // Pumping runs the handler and so releases the sender; joining first would deadlock. The handler
  // then turns 41 into 42.
  ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
  sender.join();
  EXPECT_EQ(42, result);
  EXPECT_EQ(QThread::currentThread(), handler_thread);
}

TEST(QtMessageTarget, ClosedTargetRefusesPostAndDoesNotBlockSend) {
  App();
  int calls = 0;
  QtMessageTarget target([&](const WindowMessage&) {
    ++calls;
    return LPARAM{1};
  });
  target.Close();
  EXPECT_FALSE(target.Post({WM_SEQ_NOTIFY, 0, 0, {}}));
  // Starts at -1 so that the 0 checked below must come from Send.
  LPARAM from_thread = -1;
  std::thread sender([&] { from_thread = target.Send({WM_SEQ_NOTIFY, 0, 0, {}}); });
  sender.join();  // returns without the event loop running
  EXPECT_EQ(0, from_thread);
  EXPECT_EQ(0, target.Send({WM_SEQ_NOTIFY, 0, 0, {}}));
  // Gives a message queued in spite of Close the chance to be counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(0, calls);
}

}  // namespace
}  // namespace frettle
