#pragma once
// Time source of the playback core. Live playback uses the monotonic clock; offline rendering and
// tests use a manual clock whose time moves only when someone sleeps on it, so that every piece
// of playback logic runs deterministically in one thread.

#include <atomic>
#include <cstdint>

namespace frettle::playback {

// Nanoseconds on a monotonic time line.
using Nanos = std::int64_t;
inline constexpr Nanos kNanosPerMilli = 1'000'000;
inline constexpr Nanos kNoDeadline = INT64_MAX;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos Now() const = 0;
  // Returns once Now() has reached `deadline`.
  virtual void SleepUntil(Nanos deadline) = 0;
  void SleepFor(Nanos duration) { SleepUntil(Now() + duration); }
  // True for a clock whose time stands still unless a sleep moves it.
  virtual bool IsManual() const { return false; }
};

// CLOCK_MONOTONIC with absolute-deadline sleeps (clock_nanosleep, TIMER_ABSTIME).
class MonotonicClock final : public Clock {
 public:
  Nanos Now() const override;
  void SleepUntil(Nanos deadline) override;
};

// Something that runs work due at given times on a manual clock (the playback core).
class ManualClockClient {
 public:
  virtual ~ManualClockClient() = default;
  // The earliest time at which the client has work, or kNoDeadline.
  virtual Nanos NextDeadline() const = 0;
  // Runs everything due at or before `now`.
  virtual void RunDue(Nanos now) = 0;
};

// Time moves only through SleepUntil/AdvanceTo, which step the client through each of its
// deadlines in order, so every event happens at its exact time. One thread at a time.
class ManualClock final : public Clock {
 public:
  Nanos Now() const override { return now_.load(std::memory_order_acquire); }
  void SleepUntil(Nanos deadline) override { AdvanceTo(deadline); }
  bool IsManual() const override { return true; }

  void AdvanceTo(Nanos t);
  void SetClient(ManualClockClient* client) { client_ = client; }
  ManualClockClient* client() const { return client_; }

 private:
  std::atomic<Nanos> now_{0};
  ManualClockClient* client_ = nullptr;
};

}  // namespace frettle::playback
