#pragma once
// The record the feeder hands to the playback core's queue, and the 16-byte entries of the
// core's rings of played and received messages.

#include <cstddef>
#include <cstdint>

namespace frettle::playback {

// Offsets 0-27 are fixed; the data pointer follows at 28 (packed to 4 bytes, so on a 64-bit
// build the record is 36 bytes long). The core copies the record; `data` must stay valid until
// the entry has played (it points into the song's own payloads or the feeder's fixed buffers).
#pragma pack(push, 4)
struct QueueEntry {
  std::uint32_t delta = 0;      // feeder steps since the previous entry was put
  std::uint32_t song_tick = 0;  // song tick when the entry was put
  std::uint8_t one = 1;         // always 1
  std::uint8_t zero9[3] = {0, 0, 0};
  std::uint32_t zero12 = 0;
  std::int16_t track = 0;  // 0-100
  std::uint8_t port = 0;
  std::uint8_t zero19 = 0;
  std::uint32_t length = 3;  // 3 short; long: data length (tempo entry: BPM)
  std::uint8_t status = 0;   // channel status or entry type
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::uint8_t zero27 = 0;
  const std::uint8_t* data = nullptr;  // long form
};
#pragma pack(pop)

static_assert(offsetof(QueueEntry, song_tick) == 4);
static_assert(offsetof(QueueEntry, one) == 8);
static_assert(offsetof(QueueEntry, zero12) == 12);
static_assert(offsetof(QueueEntry, track) == 16);
static_assert(offsetof(QueueEntry, port) == 18);
static_assert(offsetof(QueueEntry, length) == 20);
static_assert(offsetof(QueueEntry, status) == 24);
static_assert(offsetof(QueueEntry, data1) == 25);
static_assert(offsetof(QueueEntry, data2) == 26);
static_assert(offsetof(QueueEntry, data) == 28);

// Entry types of the long form and of the system short entries.
namespace entry {
inline constexpr std::uint8_t kEmpty = 0x00;
inline constexpr std::uint8_t kBeat = 0xFD;      // data1 0 measure head / 1 beat; data2 1 on / 0 off
inline constexpr std::uint8_t kMidiStop = 0xFC;  // loop wrap
inline constexpr std::uint8_t kSongPos = 0xF2;
inline constexpr std::uint8_t kContinue = 0xFB;
inline constexpr std::uint8_t kExclusive = 0xF0;  // data = payload after 0xF0
inline constexpr std::uint8_t kTempo = 0x51;      // length = BPM; data = 3-byte tempo or null
inline constexpr std::uint8_t kTimeSig = 0x58;
inline constexpr std::uint8_t kMeta = 0xFF;
inline constexpr std::uint8_t kWave = 0x40;  // data = file name
inline constexpr std::uint8_t kMci = 0x50;   // data = command string
}  // namespace entry

// One entry of the played-message (back) ring and of the record ring, 16 bytes.
//   0 u32 song tick, 4 u32 microseconds since the queue started playing (wraps),
//   8 status, 9 data 1, 10 data 2, 11 port, 12 i16 track (-1 for input), 14 u16 0.
struct RingEntry {
  std::uint8_t bytes[16] = {};
};
inline constexpr std::size_t kRingEntries = 512;

}  // namespace frettle::playback
