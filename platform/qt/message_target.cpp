#include "platform/qt/message_target.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>

namespace frettle {
namespace {

const QEvent::Type kWindowMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class WindowMessageEvent : public QEvent {
 public:
  explicit WindowMessageEvent(const WindowMessage& m) : QEvent(kWindowMessageEvent), message(m) {}
  WindowMessage message;
};

}  // namespace

QtMessageTarget::QtMessageTarget(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

QtMessageTarget::~QtMessageTarget() { Close(); }

bool QtMessageTarget::Post(const WindowMessage& m) {
  if (IsClosed() || QCoreApplication::instance() == nullptr) return false;
  QCoreApplication::postEvent(this, new WindowMessageEvent(m));
  return true;
}

LPARAM QtMessageTarget::Send(const WindowMessage& m) {
  if (IsClosed()) return 0;
  if (QThread::currentThread() == thread()) return handler_ ? handler_(m) : 0;
  if (QCoreApplication::instance() == nullptr) return 0;
  LPARAM result = 0;
  QMetaObject::invokeMethod(
      this,
      [this, &m, &result] {
        if (!IsClosed() && handler_) result = handler_(m);
      },
      Qt::BlockingQueuedConnection);
  return result;
}

bool QtMessageTarget::event(QEvent* e) {
  if (e->type() == kWindowMessageEvent) {
    if (!IsClosed() && handler_) handler_(static_cast<WindowMessageEvent*>(e)->message);
    return true;
  }
  return QObject::event(e);
}

}  // namespace frettle
