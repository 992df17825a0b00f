#pragma once
// Every MIDI output of the playback core sits behind this interface: the built-in synthesizer,
// an ALSA sequencer port, the recorder, or nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "playback/core/clock.h"

namespace frettle::playback {

// No queue start yet: what is sent while locating, before playback starts.
inline constexpr Nanos kNoOrigin = INT64_MIN;

// When a message is sent, on the core's clock: `due` is the time it was scheduled for, `sent`
// the time the real-time thread handed it over (equal on a manual clock), `origin` the time the
// core's queue started playing, or kNoOrigin when it has not started since it was last
// initialised (the chase of a locate comes before the start it prepares).
struct SendTime {
  Nanos due = 0;
  Nanos sent = 0;
  Nanos origin = 0;
};

class MidiOutDevice {
 public:
  virtual ~MidiOutDevice() = default;
  // Called from the core's real-time thread only: must not block, lock, allocate or do I/O.
  // The message length follows from the status (0xC0-0xDF, 0xF3: 2 bytes; 0xF2 and channel
  // messages 3; 0xF6, 0xF8-0xFF 1).
  virtual void SendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                         const SendTime& time) = 0;
  // An exclusive message: `payload` is what follows the leading 0xF0 (normally ending in 0xF7).
  virtual void SendExclusive(const std::uint8_t* payload, std::size_t size, const SendTime& time) = 0;
};

// The list of output devices a port can be mapped to. Index Count() is "---", no device.
class OutputDeviceList {
 public:
  virtual ~OutputDeviceList() = default;
  virtual int Count() const = 0;
  virtual std::string Name(int index) const = 0;
  // A new device for `index`, or nullptr when it cannot be opened.
  virtual std::unique_ptr<MidiOutDevice> Open(int index) = 0;
};

// Byte length of a short message with this status.
inline int ShortMessageLength(std::uint8_t status) {
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;
  switch (status) {
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    default: return 1;
  }
}

}  // namespace frettle::playback
