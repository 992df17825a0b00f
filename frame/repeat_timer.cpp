/*
 * Implements the repeat timer on a QTimer whose timeout signal runs the stored callback, so ticks
 * need a running Qt event loop.
 */
#include "frame/repeat_timer.h"

#include <QTimer>

namespace frettle {
namespace {

class QtRepeatTimer : public RepeatTimer {
 public:
  QtRepeatTimer() {
    // Qt's default coarse timers may drift by about 5 percent; short repeat intervals need
    // steadier ticks.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (tick_) tick_();
    });
  }
  void Start(int interval_ms, std::function<void()> tick) override {
    tick_ = std::move(tick);
    // Starting a running QTimer restarts it, so interval and callback are replaced together.
    timer_.start(interval_ms);
  }
  void Stop() override {
    timer_.stop();
    tick_ = nullptr;
  }
  bool IsActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> tick_;
};

}  // namespace

std::unique_ptr<RepeatTimer> MakeQtRepeatTimer() { return std::make_unique<QtRepeatTimer>(); }

}  // namespace frettle
