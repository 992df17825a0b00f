/*
 * Converts measure-map entries to and from records and time-signature bytes, deriving tick lengths
 * from a 1920-tick whole note.
 */
#include "engine/maps.h"

#include "platform/message.h"

namespace frettle {

bool CMeasInfo::SetTs(std::uint32_t t, const std::uint8_t data[4]) {
  if (data[0] == 0) {
    ShowMessage(922, MsgIcon::Stop);
    return false;
  }
  if (data[1] >= 6) {
    ShowMessage(923, MsgIcon::Stop);
    return false;
  }
  time = t;
  numerator = data[0];
  denominator = data[1];
  clocksPerClick = data[2];
  thirtySecondsPerQuarter = data[3];
  // 6/8 arrives as 6 and 3: (6 * 1920) >> 3 = 1440 ticks per measure, 240 per beat.
  measClock = (static_cast<std::uint32_t>(numerator) * 1920u) >> denominator;
  beatClock = 1920u >> denominator;
  return true;
}

void CMeasInfo::Set(const _EDT_MEASINFO& m) {
  time = m.time;
  measClock = m.measClock;
  numerator = m.numerator;
  denominator = m.denominator;
  // Shifting a 32-bit value by 32 or more is undefined, hence the 0.
  beatClock = m.denominator < 32 ? 1920u >> m.denominator : 0;
}

void CMeasInfo::Get(_EDT_MEASINFO& m) const {
  m.time = time;
  m.measClock = measClock;
  m.beatClock = beatClock;
  m.numerator = numerator;
  m.denominator = denominator;
}

}  // namespace frettle
