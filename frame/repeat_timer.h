#pragma once
// The tick source of auto-repeating buttons: a QTimer normally, a hand-driven one in tests.

#include <functional>
#include <memory>

namespace frettle {

class RepeatTimer {
 public:
  virtual ~RepeatTimer() = default;
  // Calls `tick` every `interval_ms` until Stop (a new Start replaces the old one).
  virtual void Start(int interval_ms, std::function<void()> tick) = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
};

std::unique_ptr<RepeatTimer> MakeQtRepeatTimer();

// Ticks only when told to.
class ManualRepeatTimer : public RepeatTimer {
 public:
  void Start(int interval_ms, std::function<void()> tick) override {
    interval_ms_ = interval_ms;
    tick_ = std::move(tick);
  }
  void Stop() override { tick_ = nullptr; }
  bool IsActive() const override { return static_cast<bool>(tick_); }
  int IntervalMs() const { return interval_ms_; }
  // One period passes (nothing when stopped).
  void Fire() {
    if (tick_) {
      auto tick = tick_;  // the tick may stop the timer
      tick();
    }
  }

 private:
  int interval_ms_ = 0;
  std::function<void()> tick_;
};

}  // namespace frettle
