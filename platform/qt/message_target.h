#pragma once
// The window-message layer on Qt: a MessageTarget that lives on one QObject's thread (normally
// the UI thread). Post queues the message as an event; Send runs the handler at once on that
// thread and, from any other thread, blocks the caller until the target's thread has run it.
//
// Lifetime: a sender on another thread must stop posting and sending before the target is
// destroyed (the sequencer control forgets its main window before the frame goes away). After
// Close(), Post refuses and Send returns 0 without waiting, so a shutting-down UI thread can
// never deadlock against a sender.

#include <QObject>
#include <atomic>
#include <functional>

#include "platform/window_message.h"

namespace frettle {

class QtMessageTarget : public QObject, public MessageTarget {
 public:
  // Runs on the target's thread; its result is what Send returns (Post drops it).
  using Handler = std::function<LPARAM(const WindowMessage&)>;

  explicit QtMessageTarget(Handler handler, QObject* parent = nullptr);
  ~QtMessageTarget() override;

  bool Post(const WindowMessage& m) override;
  LPARAM Send(const WindowMessage& m) override;

  // Refuses every later message (see above). Thread-safe.
  void Close() { closed_.store(true); }
  bool IsClosed() const { return closed_.load(); }

 protected:
  bool event(QEvent* e) override;

 private:
  Handler handler_;
  std::atomic<bool> closed_{false};
};

}  // namespace frettle
