/*
 * Plays small built songs through the process-wide sequencer and checks what reaches a fake
 * device, the queue, the back ring or the windows. A SeqTest case builds a song, attaches it,
 * locates, sets the loop, starts, and lets seqRunFor do the feeding, playing and back messages in
 * the calling thread. The manual clock makes due times exact, so they can be compared as whole
 * ticks. Since the state outlives a single test, each one opens the sequencer in SetUp and closes
 * it in TearDown. A separate live test at the end runs the same path with the real clock and
 * threads.
 */
#include "playback/sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/seq_link.h"
#include "platform/message.h"
#include "playback/core/playback_core.h"
#include "playback/devices/recorder_device.h"
#include "playback/tests/fake_device.h"
#include "playback/tests/song_builder.h"

namespace frettle::playback {
namespace {

using testing::FakeDeviceList;
using testing::Sent;
using testing::SongBuilder;
using Bytes = std::vector<std::uint8_t>;

constexpr Nanos kMs = kNanosPerMilli;

// Keeps posted and sent messages in one list, in order of arrival. The lock lets them come from
// another thread than the test's.
class FakeWindow final : public MessageTarget {
 public:
  bool Post(const WindowMessage& m) override {
    std::lock_guard lock(mutex_);
    got_.push_back(m);
    return true;
  }
  LPARAM Send(const WindowMessage& m) override {
    std::lock_guard lock(mutex_);
    got_.push_back(m);
    return 0;
  }
  // Hands out a copy, so a test can walk the list without holding the lock.
  std::vector<WindowMessage> Got() {
    std::lock_guard lock(mutex_);
    return got_;
  }

 private:
  std::mutex mutex_;
  std::vector<WindowMessage> got_;
};

// The sequencer holds plain pointers to the clock, the devices and the song, which are members
// here. TearDown runs before members are destroyed, so seqClose still finds them alive.
class SeqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ft_ini_ = ::testing::TempDir() + "frettle_ft_test.ini";
    // The path is shared by the tests, so an ini file left by an earlier one must not set the
    // repeat interval for this one.
    std::remove(ft_ini_.c_str());
    SeqEnvironment env;
    env.clock = &clock_;
    env.devices = &devices_;
    env.ft_ini = ft_ini_;
    ASSERT_TRUE(seqOpen(env));
    EXPECT_EQ(seqApplyStartupSettings(SeqStartupSettings{}), 0);
  }
  void TearDown() override { seqClose(); }

  void WriteFtIni(const std::string& text) { std::ofstream(ft_ini_) << text; }
  void Attach() { seqSetSong(&b_.song()); }
  // Locating comes first and the log is cleared just before the start, so messages sent by the
  // chase do not appear among the played ones. A loop end of 0 is replaced by the loop start; with
  // both equal the song plays on without wrapping.
  void Play(std::uint32_t from = 0, std::uint32_t loop_start = 0, std::uint32_t loop_end = 0, bool chase = true) {
    seqLocate(from, chase, false);
    seqSetLoopStart(loop_start);
    seqSetLoopEnd(loop_end ? loop_end : loop_start);
    out().log.clear();
    seqPlayStart();
  }
  testing::FakeDevice& out() { return devices_.devices[0]; }
  // Ticks after the queue started, at 120 BPM.
  static long Tick(const Sent& s) { return std::lround(static_cast<double>(s.due - s.origin) / (1e9 * 0.5 / 480)); }
  // Returns the bytes sent to port 0 whose status lies in the given range, both ends included,
  // without their times.
  std::vector<Bytes> Messages(std::uint8_t lo = 0x80, std::uint8_t hi = 0xFF) const {
    std::vector<Bytes> v;
    for (const Sent& s : devices_.devices[0].log)
      if (s.bytes[0] >= lo && s.bytes[0] <= hi) v.push_back(s.bytes);
    return v;
  }

  // Must come before the scoped sink, which takes its address.
  RecordingMessageSink sink_;
  ScopedMessageSink scoped_{&sink_};
  ManualClock clock_;
  FakeDeviceList devices_{1};
  std::string ft_ini_;
  SongBuilder b_;
};

// An event at song tick t is fed at step t + 1, so the note at tick 0 carries song tick 1. The
// deltas add up to the song ticks as long as nothing wraps: 1 + 5 + 5 + 10 + 44 = 65, which is 64
// steps after the first empty entry.
TEST_F(SeqTest, QueueEntriesCarryDeltasSongTicksAndTheFixedLayout) {
  CBlk* blk = b_.Block(1);
  b_.Note(blk, 0, 60, 10);
  b_.Event(blk, 5, 0xB0, 7, 99);
  Attach();
  seqSetTrackPort(1, 2);
  seqSetSyncMode(1);  // the core does not start: the pre-fed queue stays to be read
  Play();
  const std::vector<QueueEntry> q = seqCore()->PeekQueue();
  ASSERT_GE(q.size(), 9u);

  struct Want {
    std::uint32_t delta, song_tick;
    int track;
    std::uint8_t status, d1, d2;
    std::uint32_t length;
  };
  const Want want[] = {
      {1, 1, 0, 0x00, 0, 0, 3},      // every 64th step, from the first
      {0, 1, 0, 0x58, 0, 0, 4},      // time signature: its 4-byte payload
      {0, 1, 0, 0x51, 0, 0, 120},    // tempo: the length field holds the BPM
      {0, 1, 1, 0x90, 60, 100, 3},   // note-on
      {0, 1, 0, 0xFD, 0, 1, 3},      // measure head on
      {5, 6, 1, 0xB0, 7, 99, 3},     // controller at tick 5
      {5, 11, 1, 0x90, 60, 0, 3},    // released at step 1 + gate 10
      {10, 21, 0, 0xFD, 0, 0, 3},    // head off 20 ticks later
      {44, 65, 0, 0x00, 0, 0, 3},    // the next empty entry
  };
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(q[i].delta, want[i].delta);
    EXPECT_EQ(q[i].song_tick, want[i].song_tick);
    EXPECT_EQ(q[i].track, want[i].track);
    EXPECT_EQ(q[i].status, want[i].status);
    EXPECT_EQ(q[i].length, want[i].length);
    // Entries with another length carry a payload behind the data pointer, so their two data bytes
    // are not compared.
    if (q[i].length == 3) {
      EXPECT_EQ(q[i].data1, want[i].d1);
      EXPECT_EQ(q[i].data2, want[i].d2);
    }
  }
  const std::uint8_t* tempo = q[2].data;  // a copy: the packed field cannot be bound to
  ASSERT_NE(tempo, nullptr);
  // These bytes are 500000 microseconds per quarter note, the exact form of 120 BPM.
  EXPECT_EQ(Bytes(tempo, tempo + 3), (Bytes{0x07, 0xA1, 0x20}));

  std::uint8_t raw[sizeof(QueueEntry)];
  std::memcpy(raw, &q[3], sizeof(raw));
  // Leaves out the first 8 bytes and pins the rest. The 2 is the port set for track 1, the 3 is
  // the length, and the status and two data bytes follow.
  const Bytes fixed(raw + 8, raw + 28);
  EXPECT_EQ(fixed, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 0x90, 60, 100, 0}));
}

// Key 62 starts at step 301 with a gate of 1000, so left alone it would sound until 1301, far past
// the loop end. The 700 ms run covers 672 ticks, enough for the wrap at 479 and the replayed note
// at 579.
TEST_F(SeqTest, NotesAreReleasedAtStartPlusGateAndAllAtALoopWrap) {
  CBlk* blk = b_.Block(1);
  b_.Note(blk, 100, 60, 50);
  b_.Note(blk, 300, 62, 1000);
  Attach();
  Play(0, 0, 480);
  seqRunFor(700 * kMs);
  std::vector<std::pair<Bytes, long>> got;
  for (const Sent& s : out().log)
    if ((s.bytes[0] & 0xF0) == 0x90 && s.bytes[0] != 0x99) got.push_back({s.bytes, Tick(s)});
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[0], (std::pair<Bytes, long>{{0x90, 60, 100}, 101}));
  EXPECT_EQ(got[1], (std::pair<Bytes, long>{{0x90, 60, 0}, 151}));
  EXPECT_EQ(got[2], (std::pair<Bytes, long>{{0x90, 62, 100}, 301}));
  // The wrap step (song tick 479) first releases the sounding note; the loop then replays from 0.
  EXPECT_EQ(got[3], (std::pair<Bytes, long>{{0x90, 62, 0}, 479}));
  EXPECT_EQ(got[4], (std::pair<Bytes, long>{{0x90, 60, 100}, 479 + 100}));
}

// Both sections of the ini file hold the same key, and the one under [Midi Sync] is meant. At the
// wrap the event at the loop start is sent first, then stop, position and continue, all four due
// at step 959.
TEST_F(SeqTest, LoopWrapPlaysLoopStartThenStopPositionContinueWithTheRepeatInterval) {
  WriteFtIni("[Other]\nRepeat Interval=99\n[Midi Sync]\nRepeat Interval=5\n");
  CBlk* blk = b_.Block(1);
  b_.Event(blk, 480, 0xB0, 10, 64);
  Attach();
  Play(0, 480, 960);
  seqRunFor(1200 * kMs);
  std::vector<std::pair<Bytes, long>> got;
  for (const Sent& s : out().log)
    if (s.bytes[0] != 0x99) got.push_back({s.bytes, Tick(s)});
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[0], (std::pair<Bytes, long>{{0xB0, 10, 64}, 481}));
  EXPECT_EQ(got[1], (std::pair<Bytes, long>{{0xB0, 10, 64}, 959}));
  EXPECT_EQ(got[2], (std::pair<Bytes, long>{{0xFC}, 959}));
  EXPECT_EQ(got[3], (std::pair<Bytes, long>{{0xF2, 0, 0}, 959}));
  EXPECT_EQ(got[4], (std::pair<Bytes, long>{{0xFB}, 959}));

  // The back ring shows the song ticks: the stop still at E - 1, position and continue at L.
  const RingEntry* ring = seqCore()->getCoreBackMsg();
  std::vector<std::pair<int, std::uint32_t>> ticks;
  for (int i = 0; i < seqCore()->getCoreWbmpt(); ++i) {
    // The song tick is read from its two low bytes, which is enough for the values here. Statuses
    // below 0xF2 are skipped, so the controller events do not show up.
    const std::uint8_t* e = ring[i].bytes;
    if (e[8] >= 0xF2) ticks.push_back({e[8], e[0] | (e[1] << 8)});
  }
  ASSERT_GE(ticks.size(), 3u);
  EXPECT_EQ(ticks[0], (std::pair<int, std::uint32_t>{0xFC, 959}));
  EXPECT_EQ(ticks[1], (std::pair<int, std::uint32_t>{0xF2, 480}));
  EXPECT_EQ(ticks[2], (std::pair<int, std::uint32_t>{0xFB, 480}));
}

// The manual clock moves during seqPlayStart just by the sleeps, so the difference is their total:
// 4 wraps x 2 x 5 ms = 40 ms, or nothing for interval 0. The file is rewritten while the sequencer
// is open, so the interval has to be read again for a new start.
TEST_F(SeqTest, EachWrapSleepsTheRepeatIntervalTwice) {
  CBlk* blk = b_.Block(1);
  b_.Note(blk, 10, 60, 5);
  Attach();
  for (int interval : {0, 5}) {
    SCOPED_TRACE(interval);
    WriteFtIni("[Midi Sync]\nRepeat Interval=" + std::to_string(interval) + "\n");
    seqSetSyncMode(0);
    seqLocate(0, true, false);
    seqSetLoopStart(0);
    // A pass is 99 steps, so 480 steps hold four wraps, with 84 steps left over.
    seqSetLoopEnd(100);
    const Nanos before = clock_.Now();
    seqPlayStart();  // the pre-feed's 480 steps wrap at steps 99, 198, 297 and 396
    EXPECT_EQ(clock_.Now() - before, 4 * 2 * interval * kMs);
    seqPlayStop();
  }
}

// 6000000 us would be 10 BPM and 100000 us would be 600 BPM, so both are clamped, while 468750 us
// is exactly 128 BPM.
TEST_F(SeqTest, FirstTempoIsClampedTo20And300Bpm) {
  for (auto [us, bpm] : {std::pair{6'000'000u, 20}, std::pair{100'000u, 300}, std::pair{468'750u, 128}}) {
    SongBuilder b;
    b.Tempo(0, us);
    seqSetSong(&b.song());
    EXPECT_EQ(seqGetTempo(), bpm);
    // Detaches the song before the builder that owns it goes out of scope.
    seqSetSong(nullptr);
  }
}

TEST_F(SeqTest, TempoAtOrBeforeTheLoopStartIsResentAtEveryWrap) {
  b_.Tempo(0, 600000);    // 100 BPM: 120 ticks last 150 ms
  b_.Tempo(960, 400000);  // 150 BPM: 100 ms
  CBlk* blk = b_.Block(1);
  // Eight events per pass, from 480 to 1320 in steps of 120, so times[8] is the first event of the
  // second pass.
  for (std::uint32_t t = 480; t < 1440; t += 120) b_.Event(blk, t, 0xB0, 1, static_cast<std::uint8_t>(t / 120));
  Attach();
  Play(0, 480, 1440);
  seqRunFor(4000 * kMs);
  std::vector<Nanos> times;
  for (const Sent& s : out().log)
    if (s.bytes[0] == 0xB0 && s.bytes[1] == 1) times.push_back(s.due);
  ASSERT_GE(times.size(), 14u);
  std::vector<Nanos> gaps;
  // Gap 7 spans the wrap, from 1320 back to 480, and is not checked. Gaps 8 and 12 are the first
  // at each tempo in the second pass.
  for (std::size_t i = 1; i < 14; ++i) gaps.push_back(times[i] - times[i - 1]);
  // 480 → 960 at 100 BPM, then 150 BPM to the wrap, which restores 100 BPM for the loop start.
  EXPECT_EQ(gaps[3], 150 * kMs);  // 840 → 960
  EXPECT_EQ(gaps[4], 100 * kMs);  // 960 → 1080 at the new tempo
  EXPECT_EQ(gaps[8], 150 * kMs);  // the second pass runs at the loop start's tempo again
  EXPECT_EQ(gaps[12], 100 * kMs);
}

// The denominator is given as a power of two, so 3 and 2 mean 3/4 and a measure of 3 x 480 = 1440
// ticks. Key 22 marks the measure head and key 21 the other beats; each is released 20 ticks
// later.
TEST_F(SeqTest, BeatMarkersSoundTheMetronomeOnEveryBeatOfA3_4Measure) {
  b_.TimeSignature(0, 3, 2);
  Attach();
  seqSetMetronome(true);
  Play();
  seqRunFor(1600 * kMs);  // 1536 ticks at 120 BPM
  std::vector<std::pair<int, long>> on, off;
  for (const Sent& s : out().log) {
    if (s.bytes[0] != 0x99) continue;
    (s.bytes[2] ? on : off).push_back({s.bytes[1], Tick(s)});
  }
  const std::vector<std::pair<int, long>> want_on = {{22, 1}, {21, 481}, {21, 961}, {22, 1441}};
  const std::vector<std::pair<int, long>> want_off = {{22, 21}, {21, 501}, {21, 981}, {22, 1461}};
  EXPECT_EQ(on, want_on);
  EXPECT_EQ(off, want_off);
}

// Status 0x20 is the song's own form of an RPN event. The chase spells it out as controllers 101
// and 100 for the number, then 6 and 38 for the value. Volume 50 at tick 100 is dropped because 90
// follows at tick 200, and the survivors go out in tick order.
TEST_F(SeqTest, ChaseSendsOnlyTheLastControllerValueAndRpnThrough101And100) {
  CBlk* blk = b_.Block(1);
  b_.Event(blk, 100, 0xB0, 7, 50);
  b_.Event(blk, 150, 0x20, 0, 0, 0, 12, 0);  // RPN 0/0 (bend range) = 12
  b_.Event(blk, 200, 0xB0, 7, 90);
  b_.Event(blk, 250, 0xC0, 25);
  b_.Note(blk, 300, 60, 10);  // notes are never chased
  Attach();
  out().log.clear();
  seqLocate(1000, true, false);
  const std::vector<Bytes> want = {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xB0, 38, 0},
                                   {0xB0, 7, 90}, {0xC0, 25}};
  EXPECT_EQ(Messages(), want);
}

// A controller is shared by the tracks playing on its channel, so just one value per controller
// may survive. Without the tick order across tracks, controller 11 would end at 5 from track 2
// instead of 6 from track 1.
TEST_F(SeqTest, ChaseOrdersEventsOfAllTracksByTickThenTrack) {
  CBlk* one = b_.Block(1);
  CBlk* two = b_.Block(2);
  b_.song().SetTrkCh(2, 0);  // both tracks on channel 1
  b_.Event(one, 300, 0xB0, 10, 20);
  b_.Event(two, 300, 0xB0, 10, 30);  // same tick: the later track wins
  b_.Event(two, 299, 0xB0, 11, 5);
  b_.Event(one, 301, 0xB0, 11, 6);   // later tick wins whatever the track
  Attach();
  out().log.clear();
  seqLocate(1000, true, false);
  EXPECT_EQ(Messages(), (std::vector<Bytes>{{0xB0, 10, 30}, {0xB0, 11, 6}}));
}

// The clock moves here just by the waits, so the difference in time is the wait itself. The first
// bulk message has about 3000 bytes and causes none; the second brings the sum to about 6000, past
// 4096, and causes one.
TEST_F(SeqTest, ChaseWaitsAfterSystemOnAndAfterEvery4096ExclusiveBytes) {
  CBlk* blk = b_.Block(1);
  b_.Sysex(blk, 10, {0x7E, 0x7F, 0x09, 0x01, 0xF7});  // GM System On
  Attach();
  Nanos before = clock_.Now();
  seqLocate(100, true, false);
  EXPECT_EQ(clock_.Now() - before, 50 * kMs);

  SongBuilder big;
  CBlk* b = big.Block(1);
  std::vector<std::uint8_t> bulk(3000, 0x10);
  bulk.back() = 0xF7;
  big.Sysex(b, 10, bulk);
  big.Sysex(b, 20, bulk);  // the bytes sent reach 4096 here: a 100 ms rest
  seqSetSong(&big.song());
  before = clock_.Now();
  seqLocate(100, true, false);
  EXPECT_EQ(clock_.Now() - before, 100 * kMs);
  EXPECT_EQ(Messages(0xF0, 0xF0).size(), 3u);  // the System On and the two bulk messages
}

// Feeding runs 480 steps ahead, to about tick 576, so the block at 960 can still be reached.
// seqBlockChanged makes the feeder relink the track's cursors; track 3 plays on channel 2, hence
// status 0x92.
TEST_F(SeqTest, BlockAddedWhilePlayingIsPickedUpAtItsTick) {
  CBlk* one = b_.Block(1);
  b_.Note(one, 0, 60, 10);
  Attach();
  Play();
  seqRunFor(100 * kMs);  // about 96 ticks played, 480 more fed ahead
  CBlk* added = b_.Block(3, 960, 2000);
  b_.Note(added, 1000, 72, 10);
  seqBlockChanged(3, added);
  seqRunFor(1500 * kMs);
  std::vector<long> at;
  for (const Sent& s : out().log)
    if (s.bytes == Bytes{0x92, 72, 100}) at.push_back(Tick(s));
  EXPECT_EQ(at, (std::vector<long>{1001}));
}

// Unlike the test above, the changes are reported through the song's own hint calls. The note at
// 1500 in the deleted block has not been fed yet when the block goes, so track 2 must stay silent.
TEST_F(SeqTest, BlocksAddedOrDeletedThroughTheSongWhilePlayingAreFollowed) {
  CBlk* one = b_.Block(1);
  b_.Note(one, 0, 60, 10);
  CBlk* doomed = b_.Block(2, 0, 4000);
  b_.Note(doomed, 1500, 64, 10);
  Attach();
  Play();
  seqRunFor(100 * kMs);  // fed up to about tick 576
  CEditor& song = b_.song();
  const BlkPos added = song.NewBlk(3, 960);
  added.Element()->SetTimeEnd(2000);
  b_.Note(added.Element(), 1000, 72, 10);
  song.HintBlkNew(song.GetTrkPos(3), added);
  CTrk* two = song.GetTrk(2);
  two->Del(BlkPos(doomed));  // gone: the hint's block is only an identity now
  song.HintBlkDel(song.GetTrkPos(2), BlkPos(doomed));
  seqSetLoopStart(0);  // the loop setters run while playing, before the feeder relinks the track
  seqSetLoopEnd(0);
  seqRunFor(1500 * kMs);
  std::vector<long> at;
  for (const Sent& s : out().log)
    if (s.bytes == Bytes{0x92, 72, 100}) at.push_back(Tick(s));
  EXPECT_EQ(at, (std::vector<long>{1001}));
  EXPECT_TRUE(Messages(0x91, 0x91).empty());

  // A ghost goes through the song's stop-and-resume: playback goes on from where it was.
  const std::uint32_t was = seqGetPlayTime();
  ASSERT_TRUE(song.BlkGhost(song.GetTrkPos(1), song.GetHeadBlkPos(song.GetTrkPos(1)), song.GetTrkPos(4), 1920));
  EXPECT_EQ(smcPlayStatus(), 1);
  EXPECT_GE(seqGetPlayTime(), was);
  // About 1600 ms have been played, or tick 1536. Another 480 ticks lead to about 2016, past the
  // copied note at 1921 and its release at 1931.
  seqRunFor(500 * kMs);
  EXPECT_EQ(Messages(0x93, 0x93), (std::vector<Bytes>{{0x93, 60, 100}, {0x93, 60, 0}}));
  seqPlayStop();
}

// A queued entry already holds the channel in its status byte, so a change reaches only what has
// not been fed. The note at 1200 lies beyond the fed part and therefore comes out on the new
// channel 9.
TEST_F(SeqTest, TrackPortChannelAndOrderChangesReachTheTrackTables) {
  CBlk* three = b_.Block(3);
  b_.Note(three, 1200, 60, 10);
  Attach();
  Play();
  seqRunFor(50 * kMs);  // fed up to about tick 528
  CEditor& song = b_.song();
  ASSERT_TRUE(song.SetTrkCh(3, 9));
  EXPECT_EQ(seqGetTrackChannel(3), 9);
  seqRunFor(1500 * kMs);
  EXPECT_EQ(Messages(0x90, 0x9F), (std::vector<Bytes>{{0x99, 60, 100}, {0x99, 60, 0}}));
  seqPlayStop();

  ASSERT_TRUE(song.SetTrkPort(3, 1));
  EXPECT_EQ(seqGetTrackPort(3), 1);
  song.SetTrkMute(3, 1);
  // Track 3 moves to the front: the tables follow the tracks to their new numbers.
  ASSERT_TRUE(song.SetTrkArrange(song.GetTrkPos(3), song.GetTrkPos(0)));
  // Old track 3 is now 1, old 1 is 2 and old 2 is 3. Channel, port and switch must move together,
  // or a track would play with its neighbour's settings.
  EXPECT_EQ(seqGetTrackChannel(1), 9);
  EXPECT_EQ(seqGetTrackPort(1), 1);
  EXPECT_FALSE(seqGetTrackSwitch(1));
  EXPECT_EQ(seqGetTrackChannel(2), 0);  // the old track 1
  EXPECT_EQ(seqGetTrackPort(2), 0);
  EXPECT_EQ(seqGetTrackChannel(3), 1);  // the old track 2
}

// Old track 2 becomes number 1 while its note at 1300 is still to be fed. If the channel table
// stayed behind, key 64 would come out on channel 0 and key 60 on channel 1.
TEST_F(SeqTest, TracksRearrangedWhilePlayingKeepTheirOwnChannels) {
  b_.Note(b_.Block(1), 1200, 60, 10);
  b_.Note(b_.Block(2), 1300, 64, 10);
  Attach();
  Play();
  seqRunFor(50 * kMs);
  CEditor& song = b_.song();
  ASSERT_TRUE(song.SetTrkArrange(song.GetTrkPos(2), song.GetTrkPos(0)));
  seqRunFor(1500 * kMs);
  EXPECT_EQ(Messages(0x90, 0x9F),
            (std::vector<Bytes>{{0x90, 60, 100}, {0x90, 60, 0}, {0x91, 64, 100}, {0x91, 64, 0}}));
  seqPlayStop();
}

// Two semitones up turn 0x31 into 0x32 and 0x35 into 0x36; the other bytes stay. The second chase
// yields the original roots again, so the transposition must be applied to the bytes sent and not
// to the song's event.
TEST_F(SeqTest, ChasedChordRootMessageIsTransposedAndSpeltWithSharps) {
  CBlk* blk = b_.Block(1);
  b_.Sysex(blk, 100, {0x43, 0x7E, 0x02, 0x31, 0x00, 0x35, 0x00, 0xF7});
  Attach();
  seqSetTrackTranspose(1, 2);
  out().log.clear();
  seqLocate(480, true, false);
  EXPECT_EQ(Messages(0xF0, 0xF0), (std::vector<Bytes>{{0xF0, 0x43, 0x7E, 0x02, 0x32, 0x00, 0x36, 0x00, 0xF7}}));
  seqSetTrackTransposeEnable(1, false);  // no transposition for this track: roots unchanged
  out().log.clear();
  seqLocate(480, true, false);
  EXPECT_EQ(Messages(0xF0, 0xF0), (std::vector<Bytes>{{0xF0, 0x43, 0x7E, 0x02, 0x31, 0x00, 0x35, 0x00, 0xF7}}));
}

// Song position counts sixteenth notes, 120 ticks each, low 7 bits first: 1920 / 120 = 16. In 4/4
// a measure has 1920 ticks, so tick 2500 lies 580 ticks into the second one.
TEST_F(SeqTest, LocateSendsSongPositionAndSetsTheMeasurePosition) {
  Attach();
  out().log.clear();
  seqLocate(1920, false, true);
  EXPECT_EQ(Messages(0xF2, 0xF2), (std::vector<Bytes>{{0xF2, 16, 0}}));
  EXPECT_EQ(seqGetPlayTime(), 1920u);
  seqLocate(2500, false, false);
  EXPECT_EQ(seqCore()->getCoreMbeat(), 2500 - 1920);
  EXPECT_EQ(seqCore()->getCoreMaxbeat(), 1920);

  // Without a time signature before the target the last one seen is kept and the measure
  // position becomes -1.
  CBlk* master = b_.Master();
  for (EvntPos p = master->GetHeadPos(); p;) {
    // GetNext moves p on to the following event, so the current position is kept for Del, and the
    // walk can go on after the deletion.
    EvntPos at = p;
    CEvnt* e = master->GetNext(p);
    if (e->GetStatus() == 0xFF && e->GetMetaType() == 0x58) master->Del(at);
  }
  seqLocate(1000, false, false);
  EXPECT_EQ(seqCore()->getCoreMbeat(), -1);
  seqLocate(0, false, false);
  EXPECT_EQ(seqCore()->getCoreMbeat(), 0);
}

// Registration returns the slot number, or -1 when the eight slots are taken, and a released slot
// is given out again. The core's owner is the first window here and null once the slots are all
// free.
TEST_F(SeqTest, PlayOwnersAreLimitedToEightAndGetTheClassesTheyAskFor) {
  Attach();
  FakeWindow windows[9];
  for (int i = 0; i < 8; ++i) EXPECT_EQ(smcSetMultiPlayOwner(&windows[i], kOwnNoteOn), i);
  EXPECT_EQ(smcSetMultiPlayOwner(&windows[8], kOwnNoteOn), -1);
  EXPECT_EQ(seqCore()->getCoreOwner(), &windows[0]);
  smcReleaseMultiPlayOwner(5);
  smcReleaseMultiPlayOwner(5);   // already free: nothing
  smcReleaseMultiPlayOwner(42);  // out of range: nothing
  EXPECT_EQ(smcSetMultiPlayOwner(&windows[8], kOwnNoteOn), 5);
  for (int i = 0; i < 8; ++i) smcReleaseMultiPlayOwner(i);
  EXPECT_EQ(seqCore()->getCoreOwner(), nullptr);

  FakeWindow ons, offs, controls;
  EXPECT_EQ(smcSetMultiPlayOwner(&ons, kOwnNoteOn), 0);
  EXPECT_EQ(smcSetMultiPlayOwner(&offs, kOwnNoteOff), 1);
  EXPECT_EQ(smcSetMultiPlayOwner(&controls, kOwnControl | kOwnSystem), 2);
  CBlk* blk = b_.Block(1);
  b_.Note(blk, 0, 64, 10);
  b_.Event(blk, 20, 0xB0, 11, 100);
  seqLocate(0, true, false);
  seqSetLoopStart(0);
  seqSetLoopEnd(0);
  seqPlayStart();
  seqRunFor(100 * kMs);
  auto types = [](FakeWindow& w) {
    std::vector<std::pair<WPARAM, std::uint8_t>> v;
    for (const WindowMessage& m : w.Got())
      if (m.msg == WM_SEQ_MIDIDATA) v.push_back({m.wparam, m.data[8]});
    return v;
  };
  // The wparam is one bit per slot, 1 << slot, and not the class asked for: slot 0 gives 1, slot 1
  // gives 2, slot 2 gives 4. A release is a note-on with velocity 0, so the note-off owner also
  // sees status 0x90.
  EXPECT_EQ(types(ons), (std::vector<std::pair<WPARAM, std::uint8_t>>{{1, 0x90}}));
  EXPECT_EQ(types(offs), (std::vector<std::pair<WPARAM, std::uint8_t>>{{2, 0x90}}));
  EXPECT_EQ(types(controls), (std::vector<std::pair<WPARAM, std::uint8_t>>{{4, 0xB0}}));
}

// With a main window set, a stop posts WM_SEQ_STOPPED and leaves the silencing to that window.
// Without one, seqPlayStop sends controllers 123 and 64 with value 0 on the 16 channels of each
// port.
TEST_F(SeqTest, StopAlwaysPostsStoppedOrSilencesEveryChannelWithoutAFrame) {
  FakeWindow frame;
  seqSetMainWindow(&frame);
  CBlk* blk = b_.Block(1);
  // The gate of 10000 ticks is far from over after 50 ms, so the release found below must come
  // from the stop.
  b_.Note(blk, 0, 64, 10000);
  Attach();
  Play();
  seqRunFor(50 * kMs);
  EXPECT_EQ(smcPlayStatus(), 1);
  seqPlayStop();
  EXPECT_EQ(smcPlayStatus(), 0);
  seqPlayStop();  // stopping while stopped posts again
  int stopped = 0;
  for (const WindowMessage& m : frame.Got()) stopped += m.msg == WM_SEQ_STOPPED;
  EXPECT_EQ(stopped, 2);
  // The core released the sounding note itself.
  EXPECT_EQ(Messages(0x90, 0x90).back(), (Bytes{0x90, 64, 0}));

  seqSetMainWindow(nullptr);
  out().log.clear();
  seqPlayStop();
  int notes_off = 0, sustain_off = 0;
  for (const Bytes& m : Messages(0xB0, 0xBF)) {
    notes_off += m[1] == 123 && m[2] == 0;
    sustain_off += m[1] == 64 && m[2] == 0;
  }
  EXPECT_EQ(notes_off, 16);  // port 0 has a device; ports 1-3 have none
  EXPECT_EQ(sustain_off, 16);
}

// Starting and stopping leave transposition and switches as they were. Attaching a song, even the
// same one again, puts tempo offset and transposition back to 0 and turns the track on.
TEST_F(SeqTest, SongAttachResetsTempoAndTranspositionButTrackSwitchesSurviveStops) {
  Attach();
  EXPECT_EQ(seqSetRelativeTempo(3000), 3000);
  EXPECT_EQ(seqGetRealTempo(), 4 * seqGetTempo());
  EXPECT_EQ(seqSetTranspose(-3), -3);
  seqSetTrackSwitch(4, false);
  Play();
  seqPlayStop();
  EXPECT_FALSE(seqGetTrackSwitch(4));
  EXPECT_EQ(seqGetTranspose(), -3);
  Attach();
  EXPECT_EQ(seqGetRelativeTempo(), 0);
  EXPECT_EQ(seqGetTranspose(), 0);
  EXPECT_TRUE(seqGetTrackSwitch(4));
}

TEST_F(SeqTest, SongInterlockAndMuteDriveTheSequencer) {
  CBlk* blk = b_.Block(2);
  b_.Note(blk, 0, 64, 10);
  Attach();
  b_.song().SetTrkMute(2, 1);
  // Hands the song's mute settings over to the sequencer's track switches; a muted track reads
  // back as switched off.
  b_.song().SetTrkOnOff();
  EXPECT_FALSE(seqGetTrackSwitch(2));
  EXPECT_TRUE(seqGetTrackSwitch(3));

  Play();
  seqRunFor(100 * kMs);
  b_.song().StopSeq();
  EXPECT_EQ(smcPlayStatus(), 0);
  // StopSeq notes that playback was running, which lets PlaySeq start it again.
  EXPECT_EQ(b_.song().GetResumeFlag(), 1);
  b_.song().PlaySeq();
  EXPECT_EQ(smcPlayStatus(), 1);
  seqPlayStop();
}

// Only port 0 has a device to open, so the failure bits are 1. A single message is expected, with
// no further one from the later settings.
TEST_F(SeqTest, PortFailureIsReportedWith953AndStartupGoesOn) {
  devices_.fail = true;
  EXPECT_EQ(seqApplyStartupSettings(SeqStartupSettings{}), 1);
  EXPECT_EQ(sink_.Ids(), (std::vector<int>{953}));
}

}  // namespace
}  // namespace frettle::playback

namespace frettle::playback {
namespace {

// No clock is given, so the monotonic clock and the real threads are used. The recorder listens in
// on port 0 and writes a line per message, from which order and times are read back.
TEST(LiveSequencer, PlaysAShortSongThroughTheRecorderInOrder) {
  RecordingMessageSink sink;
  ScopedMessageSink scoped(&sink);
  testing::FakeDeviceList devices(1);
  SeqEnvironment env;
  env.devices = &devices;
  env.ft_ini = "/nonexistent/ft.ini";
  ASSERT_TRUE(seqOpen(env));
  seqApplyStartupSettings(SeqStartupSettings{});
  const std::string path = ::testing::TempDir() + "frettle_live_test.jsonl";
  auto recorder = RecorderDevice::Open(path, 0);
  ASSERT_NE(recorder, nullptr);
  seqSetPortMonitor(0, recorder.get());

  testing::SongBuilder b;
  b.Tempo(0, 200000);  // 300 BPM: 16 ticks last 6.7 ms
  CBlk* blk = b.Block(1, 0, 200);
  for (int i = 0; i < 8; ++i) b.Note(blk, static_cast<std::uint32_t>(16 * i), static_cast<std::uint8_t>(60 + i), 8);
  seqSetSong(&b.song());
  seqLocate(0, true, false);
  seqSetLoopStart(0);
  seqSetLoopEnd(0);
  seqPlayStart();
  // Waits until the play time passes the block's end at tick 200, about 83 ms at 300 BPM, but
  // gives up after roughly 1.5 s so that a stalled playback fails instead of hanging.
  for (int i = 0; i < 300 && seqGetPlayTime() <= 200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  seqPlayStop();
  // The monitor is detached before the recorder is destroyed, since the sequencer was given a
  // plain pointer to it. The file is read once the recorder is gone.
  seqSetPortMonitor(0, nullptr);
  recorder->Flush();
  recorder.reset();
  seqClose();

  std::ifstream in(path);
  std::vector<int> keys;
  std::vector<long> times;
  for (std::string line; std::getline(in, line);) {
    int status = 0, key = 0, vel = 0;
    long us = 0;
    // Four converted fields mean a three-byte message on port 0. The velocity test then leaves out
    // the releases, which share status 0x90.
    if (std::sscanf(line.c_str(), "{\"us\": %ld, \"port\": 0, \"msg\": [%d, %d, %d]}", &us, &status, &key, &vel) == 4 &&
        status == 0x90 && vel > 0) {
      keys.push_back(key);
      times.push_back(us);
    }
  }
  EXPECT_EQ(keys, (std::vector<int>{60, 61, 62, 63, 64, 65, 66, 67}));
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

}  // namespace
}  // namespace frettle::playback
