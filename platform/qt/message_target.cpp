#include "platform/qt/message_target.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <mutex>

namespace frettle {
namespace {

const QEvent::Type kWindowMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A sender waiting on another thread. The hand-back goes through our own mutex and condition
// variable rather than Qt's blocking connection, so that the ordering is visible to
// ThreadSanitizer and the caller is released even when Qt drops the event unhandled.
struct SendWait {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  LPARAM result = 0;
};

class WindowMessageEvent : public QEvent {
 public:
  WindowMessageEvent(const WindowMessage& m, SendWait* wait)
      : QEvent(kWindowMessageEvent), message(m), wait_(wait) {}
  // Qt deletes the event after handling it, or unhandled with its receiver: either way the
  // sender stops waiting here.
  ~WindowMessageEvent() override {
    if (wait_ == nullptr) return;
    std::lock_guard lock(wait_->mutex);
    wait_->result = result;
    wait_->done = true;
    wait_->cv.notify_one();
  }

  WindowMessage message;
  LPARAM result = 0;

 private:
  SendWait* wait_;
};

}  // namespace

QtMessageTarget::QtMessageTarget(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

QtMessageTarget::~QtMessageTarget() { Close(); }

bool QtMessageTarget::Post(const WindowMessage& m) {
  if (IsClosed() || QCoreApplication::instance() == nullptr) return false;
  QCoreApplication::postEvent(this, new WindowMessageEvent(m, nullptr));
  return true;
}

LPARAM QtMessageTarget::Send(const WindowMessage& m) {
  if (IsClosed()) return 0;
  if (QThread::currentThread() == thread()) return handler_ ? handler_(m) : 0;
  if (QCoreApplication::instance() == nullptr) return 0;
  SendWait wait;
  QCoreApplication::postEvent(this, new WindowMessageEvent(m, &wait));
  std::unique_lock lock(wait.mutex);
  wait.cv.wait(lock, [&wait] { return wait.done; });
  return wait.result;
}

bool QtMessageTarget::event(QEvent* e) {
  if (e->type() == kWindowMessageEvent) {
    auto* m = static_cast<WindowMessageEvent*>(e);
    if (!IsClosed() && handler_) m->result = handler_(m->message);
    return true;
  }
  return QObject::event(e);
}

}  // namespace frettle
