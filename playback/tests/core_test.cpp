/*
 * Drives the playback core on a clock that moves when a test moves it, and reads the result from
 * the log of a fake device. A CoreTest case sets tempo, transposition or switches, calls Start,
 * queues entries with deltas in ticks, advances the clock, and then compares the logged bytes or
 * due times. What falls due is played inside the advance, in the test's own thread, so no waiting
 * is needed. The last test uses the real clock and timer instead, and has to stop the timer before
 * it reads the log.
 */
#include "playback/core/playback_core.h"

#include <gtest/gtest.h>

#include "playback/tests/fake_device.h"

namespace frettle::playback {
namespace {

using testing::FakeDevice;
using testing::FakeDeviceList;

constexpr Nanos kMs = kNanosPerMilli;

// The delta counts from the entry queued before this one, not from the start. Length and data keep
// the defaults of QueueEntry.
QueueEntry Short(std::uint32_t delta, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, int track = 1) {
  QueueEntry e;
  e.delta = delta;
  e.status = status;
  e.data1 = d1;
  e.data2 = d2;
  e.track = static_cast<std::int16_t>(track);
  return e;
}

// The length field carries the whole BPM while data points at the three bytes with the exact
// microseconds per quarter note, high byte first. The entry stores the pointer alone, so the
// payload must outlive it.
QueueEntry Tempo(std::uint32_t delta, const std::uint8_t* payload, std::uint32_t bpm) {
  QueueEntry e;
  e.delta = delta;
  e.status = entry::kTempo;
  e.length = bpm;
  e.data = payload;
  e.track = 0;
  return e;
}

// One fake device sits on port 0, and the tempo is 120 BPM, which makes 480 ticks last 500 ms. The
// other three ports have no device, so whatever reaches the log was sent to port 0.
class CoreTest : public ::testing::Test {
 protected:
  CoreTest() : devices(1), core(clock, &devices) {
    core.CallTimeSetEvent(4, 4, 0, 1);
    // With one device in the list, index 1 equals its Count() and stands for no device.
    const int map[4] = {0, 1, 1, 1};
    EXPECT_EQ(core.setCoreOutPortMap(map, 4096, 2000), 0);
    core.setCoreTempo(120);
    // A tempo set directly is followed by this call before time runs or the real tempo is read;
    // the other direct tempo changes below do the same.
    core.queTimeTic();
  }
  FakeDevice& out() { return devices.devices[0]; }
  // Resets the inner time before the queue is let run, so ticks count from the clock time at which
  // Start is called.
  void Start() {
    core.corePlayStart();
    core.setCoreInnerTime(0);
    core.setCoreQueplying(1);
  }
  ManualClock clock;
  FakeDeviceList devices;
  // Declared last because it is built from the clock and the device list; members are constructed
  // in this order and destroyed in reverse, so both outlive the core.
  PlaybackCore core;
};

TEST_F(CoreTest, EntriesAreSentAtTheirOwnDueTimeOnTheTempo) {
  clock.AdvanceTo(1000 * kMs);
  Start();
  core.putCoreQueData(Short(1, 0x90, 60, 100));
  core.putCoreQueData(Short(479, 0x90, 60, 0));  // one quarter note after the start
  core.putCoreQueData(Short(3, 0xB0, 7, 90));
  clock.AdvanceTo(3000 * kMs);
  ASSERT_EQ(out().log.size(), 3u);
  // 120 BPM: 1 tick = 1041666.67 ns; entries are due at ticks 1, 480, 483 after the start.
  EXPECT_EQ(out().log[0].due, 1000 * kMs + 1041667);
  EXPECT_EQ(out().log[1].due, 1000 * kMs + 500 * kMs);
  EXPECT_EQ(out().log[2].due, 1000 * kMs + 500 * kMs + 3125000);
  for (const auto& s : out().log) EXPECT_EQ(s.sent, s.due);
  EXPECT_EQ(out().log[0].origin, 1000 * kMs);
  EXPECT_EQ(core.getCoreInnerTime(), 1920u);  // 2 s at 960 ticks per second
}

// The payload, not the BPM in the length field, decides the timing. For 666666 us the 480 ticks
// must last 666666000 ns, whereas a tempo rounded to 90 BPM would give about 666666667 ns. Outside
// 20 to 300 BPM the limit replaces the payload: 5000000 us plays as 3000000.
TEST_F(CoreTest, TempoEntryPlaysTheExactPayloadClampedTo20To300Bpm) {
  struct Case {
    std::uint8_t payload[3];
    std::uint32_t bpm;
    int expect_bpm;
    Nanos tick_ns_times_480;  // duration of 480 ticks
  };
  const Case cases[] = {
      {{0x07, 0x27, 0x0E}, 128, 128, 468750 * 1000LL},       // 468750 us per quarter
      {{0x09, 0x89, 0x68}, 96, 96, 625000 * 1000LL},         // 625000
      {{0x0A, 0x2C, 0x2A}, 90, 90, 666666 * 1000LL},         // 666666: not an integer BPM
      {{0x4C, 0x4B, 0x40}, 20, 20, 3000000 * 1000LL},        // 5 s per quarter: 12 BPM -> 20
      {{0x01, 0x86, 0xA0}, 300, 300, 200000 * 1000LL},       // 100000: 600 BPM -> 300
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpm);
    // Drops what the all-off at the end of the preceding case may have sent, as exactly one
    // message is expected here.
    out().log.clear();
    core.setCoreInit();
    Start();
    const Nanos start = clock.Now();
    core.putCoreQueData(Tempo(0, c.payload, c.bpm));
    core.putCoreQueData(Short(480, 0x90, 60, 100));
    // Longer than the slowest case, whose 480 ticks take 3000 ms at 20 BPM.
    clock.AdvanceTo(start + 4000 * kMs);
    ASSERT_EQ(out().log.size(), 1u);
    EXPECT_EQ(out().log[0].due - start, c.tick_ns_times_480);
    EXPECT_EQ(core.getCoreTempo(), c.expect_bpm);
    core.setCoreQueAlloff(1);
  }
}

// The offset is per mille on top of normal speed: (1000 + 3000) / 1000 = 4, so a quarter note of
// 500 ms shrinks to 125 ms.
TEST_F(CoreTest, RelativeTempoScalesTimeAndTheRealTempo) {
  core.setCoreRelativeTempo(3000);
  core.queTimeTic();
  EXPECT_EQ(core.getCoreRealTempo(), 4 * core.getCoreTempo());
  Start();
  const Nanos start = clock.Now();
  core.putCoreQueData(Short(480, 0x90, 60, 100));
  clock.AdvanceTo(start + 1000 * kMs);
  ASSERT_EQ(out().log.size(), 1u);
  EXPECT_EQ(out().log[0].due - start, 125 * kMs);
  core.setCoreRelativeTempo(0);
  core.queTimeTic();
  EXPECT_EQ(core.getCoreRealTempo(), core.getCoreTempo());
}

// The per-track setters take the value first and the track second. Track 1 moves by 2 - 5 = -3, so
// key 60 sounds as 57. Track 10 has its flag off, so neither the global 2 nor its own 7 touches
// key 36.
TEST_F(CoreTest, TranspositionHitsNotesOfFlaggedTracksAndOffsMatchTheirOns) {
  core.setCoregTransp(2);
  core.setCoreTrkTrsp(-5, 1);
  core.setCoreTrkTrspFlg(1, 1);
  core.setCoreTrkTrspFlg(0, 10);  // drums
  core.setCoreTrkTrsp(7, 10);
  Start();
  core.putCoreQueData(Short(1, 0x90, 60, 100, 1));
  core.putCoreQueData(Short(0, 0x99, 36, 100, 10));
  core.putCoreQueData(Short(0, 0xB0, 60, 1, 1));  // controllers are not transposed
  clock.AdvanceTo(clock.Now() + 10 * kMs);
  // From here a fresh calculation would give 60 - 5 = 55, yet the release must still go to 57, or
  // the sounding note would hang. The core therefore has to remember the key it actually sent.
  core.setCoregTransp(0);  // changed while the notes sound
  core.putCoreQueData(Short(10, 0x90, 60, 0, 1));
  core.putCoreQueData(Short(0, 0x99, 36, 0, 10));
  clock.AdvanceTo(clock.Now() + 100 * kMs);
  std::vector<std::vector<std::uint8_t>> got;
  for (const auto& s : out().log) got.push_back(s.bytes);
  const std::vector<std::vector<std::uint8_t>> want = {
      {0x90, 57, 100}, {0x99, 36, 100}, {0xB0, 60, 1}, {0x90, 57, 0}, {0x99, 36, 0}};
  EXPECT_EQ(got, want);
}

// Switching the track off releases the sounding note itself, ahead of the release still to be
// queued. After that the switch holds back notes but lets controllers through.
TEST_F(CoreTest, TrackSwitchedOffMidNoteReleasesItAndStaysSilent) {
  Start();
  core.putCoreQueData(Short(1, 0x91, 64, 90, 2));
  clock.AdvanceTo(clock.Now() + 10 * kMs);
  core.setCoreTrkSw(0, 2);
  core.putCoreQueData(Short(10, 0x91, 64, 0, 2));   // its own release comes later: not sent again
  core.putCoreQueData(Short(1, 0x91, 65, 90, 2));   // a new note while off: not sounded
  core.putCoreQueData(Short(1, 0xB1, 7, 100, 2));   // controllers still go out
  clock.AdvanceTo(clock.Now() + 100 * kMs);
  std::vector<std::vector<std::uint8_t>> got;
  for (const auto& s : out().log) got.push_back(s.bytes);
  const std::vector<std::vector<std::uint8_t>> want = {{0x91, 64, 90}, {0x91, 64, 0}, {0xB1, 7, 100}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(core.getCoreTrkSw(2), 0);
}

// In a beat entry data1 selects the measure head (0) or another beat (1), and data2 turns the
// sound on (1) or off (0). The deltas put the four entries at ticks 1, 21, 481 and 501, well
// inside the 960 ticks of one second.
TEST_F(CoreTest, MetronomeSoundsHeadAndBeatNotesOnBeatMarkers) {
  core.setCoreMetronome(0, 9, 22, 21, 100, 100);
  core.setCoreMetroFlg(1);
  Start();
  auto beat = [](std::uint32_t delta, int d1, int d2) {
    QueueEntry e = Short(delta, entry::kBeat, static_cast<std::uint8_t>(d1), static_cast<std::uint8_t>(d2), 0);
    return e;
  };
  core.putCoreQueData(beat(1, 0, 1));
  core.putCoreQueData(beat(20, 0, 0));
  core.putCoreQueData(beat(460, 1, 1));
  core.putCoreQueData(beat(20, 1, 0));
  clock.AdvanceTo(clock.Now() + 1000 * kMs);
  std::vector<std::vector<std::uint8_t>> got;
  for (const auto& s : out().log) got.push_back(s.bytes);
  const std::vector<std::vector<std::uint8_t>> want = {
      {0x99, 22, 100}, {0x99, 22, 0}, {0x99, 21, 100}, {0x99, 21, 0}};
  EXPECT_EQ(got, want);
}

// After 50 ms, or 48 ticks, the notes at ticks 1 and 3 sound while the one at tick 1003 is still
// queued. The flush discards that one unheard, and the other two are released as note-ons with
// velocity 0.
TEST_F(CoreTest, AllOffFlushesTheQueueAndSilencesSoundingNotes) {
  Start();
  core.putCoreQueData(Short(1, 0x90, 60, 100));
  core.putCoreQueData(Short(2, 0x92, 40, 100, 3));
  core.putCoreQueData(Short(1000, 0x90, 62, 100));
  clock.AdvanceTo(clock.Now() + 50 * kMs);
  core.setCoreQueplying(0);
  core.setCoreQueAlloff(1);
  // The request reads back as 0, which shows it has already been carried out when the call
  // returns.
  EXPECT_EQ(core.getCoreQueQlloff(), 0);
  EXPECT_EQ(core.getCoreQueCount(), 0);
  std::vector<std::vector<std::uint8_t>> got;
  for (const auto& s : out().log) got.push_back(s.bytes);
  const std::vector<std::vector<std::uint8_t>> want = {{0x90, 60, 100}, {0x92, 40, 100}, {0x90, 60, 0}, {0x92, 40, 0}};
  EXPECT_EQ(got, want);
}

// A ring entry starts with the song tick, low byte first, so 1234 is stored as 0xD2, 0x04. The
// track number is at byte 12.
TEST_F(CoreTest, PlayedMessagesReachTheBackRingWithStatusAt8) {
  Start();
  QueueEntry e = Short(1, 0x93, 67, 80, 4);
  e.song_tick = 1234;
  core.putCoreQueData(e);
  core.putCoreQueData(Short(1, 0xC3, 25, 0, 4));
  clock.AdvanceTo(clock.Now() + 50 * kMs);
  ASSERT_EQ(core.getCoreWbmpt(), 2);
  const RingEntry* ring = core.getCoreBackMsg();
  EXPECT_EQ(ring[0].bytes[0] | (ring[0].bytes[1] << 8), 1234);
  EXPECT_EQ(ring[0].bytes[8], 0x93);
  EXPECT_EQ(ring[0].bytes[9], 67);
  EXPECT_EQ(ring[0].bytes[10], 80);
  EXPECT_EQ(ring[0].bytes[12], 4);
  EXPECT_EQ(ring[1].bytes[8], 0xC3);
  EXPECT_EQ(core.coreIncRbmpt(), 1);
  EXPECT_EQ(core.coreIncRbmpt(), 1);
  EXPECT_EQ(core.coreIncRbmpt(), 0);  // nothing more to read
}

// Nothing is queued and the clock is not advanced, yet both messages are in the log. The fake
// device puts 0xF0 in front of exclusive data, so a match with gm_on also shows that the core
// passes the bytes on without their leading 0xF0.
TEST_F(CoreTest, DirectSendsGoOutAtOnceAndLongFlagClearsWhenSent) {
  EXPECT_EQ(core.coreSendShortMsg(0, 0xB0, 123, 0), 1);
  const std::uint8_t gm_on[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  EXPECT_EQ(core.coreSendLongMsg(0, gm_on, sizeof(gm_on)), 1);
  EXPECT_EQ(core.getCoreInLongmsg(), 0);
  ASSERT_EQ(out().log.size(), 2u);
  EXPECT_EQ(out().log[0].bytes, (std::vector<std::uint8_t>{0xB0, 123, 0}));
  EXPECT_EQ(out().log[1].bytes, std::vector<std::uint8_t>(gm_on, gm_on + sizeof(gm_on)));
  EXPECT_EQ(core.coreSendShortMsg(4, 0xB0, 1, 2), 0);  // no such port
}

// The wave entry sends no MIDI bytes; it raises the wave request, and its song tick becomes the
// play time.
TEST_F(CoreTest, SystemEntriesWaveRequestAndPlayTime) {
  Start();
  QueueEntry stop = Short(1, entry::kMidiStop, 0, 0, 0);
  QueueEntry spp = Short(0, entry::kSongPos, 0, 0, 0);
  QueueEntry cont = Short(0, entry::kContinue, 0, 0, 0);
  QueueEntry wave = Short(0, entry::kWave, 0, 0, 0);
  wave.song_tick = 777;
  core.putCoreQueData(stop);
  core.putCoreQueData(spp);
  core.putCoreQueData(cont);
  core.putCoreQueData(wave);
  clock.AdvanceTo(clock.Now() + 10 * kMs);
  std::vector<std::vector<std::uint8_t>> got;
  for (const auto& s : out().log) got.push_back(s.bytes);
  EXPECT_EQ(got, (std::vector<std::vector<std::uint8_t>>{{0xFC}, {0xF2, 0, 0}, {0xFB}}));
  EXPECT_EQ(core.getCoreStartWaveReq(), 1);
  EXPECT_EQ(core.getCoreQplaytime(), 777u);
}

TEST(CorePorts, FailedDeviceSetsItsPortBitAndNoneIsNotAFailure) {
  ManualClock clock;
  FakeDeviceList devices(2);
  PlaybackCore core(clock, &devices);
  const int map[4] = {1, 2, 2, 2};  // 2 = none
  EXPECT_EQ(core.setCoreOutPortMap(map, 4096, 2000), 0);
  devices.fail = true;
  // Port 0 asks for a device that now fails to open and port 2 for index 7, beyond the list, so
  // bits 0 and 2 are set. Index 2 is the none entry and sets no bit.
  const int map2[4] = {0, 2, 7, 2};
  EXPECT_EQ(core.setCoreOutPortMap(map2, 4096, 2000), 0b0101);
}

// At 300 BPM ten ticks last about 4.2 ms, so the 20 entries take about 83 ms of real time.
TEST(CoreLive, RealTimeThreadPlaysQueuedEntriesInOrder) {
  MonotonicClock clock;
  FakeDeviceList devices(1);
  PlaybackCore core(clock, &devices);
  ASSERT_NE(core.CallTimeSetEvent(4, 4, 0, 1), 0u);
  const int map[4] = {0, 1, 1, 1};
  core.setCoreOutPortMap(map, 4096, 2000);
  core.setCoreTempo(300);
  core.queTimeTic();
  core.setCoreInnerTime(0);
  for (int i = 0; i < 20; ++i) core.putCoreQueData(Short(10, 0x90, static_cast<std::uint8_t>(40 + i), 100));
  core.setCoreQueplying(1);
  while (core.getCoreQueCount() > 0) clock.SleepFor(5 * kMs);
  // An empty queue does not prove that the last entry has reached the device, so a little more
  // time is given.
  clock.SleepFor(10 * kMs);
  core.setCoreQueplying(0);
  core.CallTimeKillEvent(1);
  core.setCoreMidiPortsReset();  // the real-time side is gone: the log is ours to read
  const auto& log = devices.devices[0].log;
  ASSERT_EQ(log.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(log[static_cast<std::size_t>(i)].bytes[1], 40 + i);
}

}  // namespace
}  // namespace frettle::playback
