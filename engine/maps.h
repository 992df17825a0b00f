#pragma once
// Measure map and tempo map entries of the song.

#include <cstdint>

#include "engine/list.h"

namespace frettle {

struct _EDT_MEASINFO {
  std::uint32_t time = 0;       // tick where the measure starts
  std::uint32_t measClock = 0;  // ticks in the measure
  std::uint32_t beatClock = 0;  // ticks per beat
  std::uint8_t numerator = 0;
  std::uint8_t denominator = 0;  // as a power of two
};

// A position in musical terms. From TimeToMeas: measure and beat from 1, clock from 0.
// For MeasToTime: measure and beat from 0.
struct _EDT_MEAS {
  std::uint32_t meas = 0;
  std::uint32_t beat = 0;
  std::uint32_t clock = 0;
};

struct _EDT_TIMEINFO {
  std::uint32_t time = 0;      // ticks
  std::uint32_t msec = 0;      // milliseconds from the song start to `time`
  std::uint32_t tempo = 0;     // microseconds per quarter note
};

// One measure (or the first measure of a run of equal ones). A new one is 4/4 at tick 0.
class CMeasInfo : public ListHook<CMeasInfo> {
 public:
  std::uint32_t time = 0;
  std::uint32_t measClock = 1920;
  std::uint32_t beatClock = 480;
  std::uint8_t numerator = 4;
  std::uint8_t denominator = 2;  // power of two
  std::uint8_t clocksPerClick = 24;
  std::uint8_t thirtySecondsPerQuarter = 8;

  // Sets the signature from time-signature meta data (numerator, denominator power, clocks,
  // 32nds) at tick `t`. Numerator 0 shows message 922, a power >= 6 message 923; both fail and
  // leave the entry unchanged.
  bool SetTs(std::uint32_t t, const std::uint8_t data[4]);
  // Sets from a record; beatClock is recomputed as 1920 >> denominator.
  void Set(const _EDT_MEASINFO& m);
  void Get(_EDT_MEASINFO& m) const;
};

// One tempo change. A new one is 500000 us per quarter note at tick 0.
class CTimeInfo : public ListHook<CTimeInfo> {
 public:
  std::uint32_t time = 0;
  std::uint32_t msec = 0;
  std::uint32_t tempo = 500000;

  void Set(const _EDT_TIMEINFO& t) { time = t.time, msec = t.msec, tempo = t.tempo; }
  void Get(_EDT_TIMEINFO& t) const { t.time = time, t.msec = msec, t.tempo = tempo; }
};

using MeasInfoPos = Position<CMeasInfo>;
using TimeInfoPos = Position<CTimeInfo>;

}  // namespace frettle
