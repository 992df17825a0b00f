/*
 * Implements the live clock on CLOCK_MONOTONIC and the manual clock, which steps its client from
 * deadline to deadline.
 */
#include "playback/core/clock.h"

#include <cerrno>
#include <ctime>

namespace frettle::playback {

Nanos MonotonicClock::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void MonotonicClock::SleepUntil(Nanos deadline) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
  // The deadline is absolute, so a sleep interrupted by a signal resumes without drift.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void ManualClock::AdvanceTo(Nanos t) {
  if (client_) {
    for (;;) {
      Nanos next = client_->NextDeadline();
      if (next > t) break;
      // Time never goes back. From 5 to 20 with deadlines at 8 and 12, the client runs at 8, at 12
      // and finally at 20.
      if (next > Now()) now_.store(next, std::memory_order_release);
      client_->RunDue(Now());
    }
  }
  if (t > Now()) now_.store(t, std::memory_order_release);
  if (client_) client_->RunDue(Now());
}

}  // namespace frettle::playback
