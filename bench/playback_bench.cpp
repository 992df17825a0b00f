// Playback benchmarks on the manual clock, so that the sleeps the chase prescribes cost no time:
// a locate with chase into the middle of a large song, and feeding a whole song through the core.
//
// The song is FRETTLE_BENCH_MIDI (default /tmp/frettle_bench_big.mid), for instance the
// 1,000,000-event file of `make_bench_midi big /tmp/frettle_bench_big.mid`.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "files/doc.h"
#include "platform/message.h"
#include "playback/core/playback_core.h"
#include "playback/devices/system_devices.h"
#include "playback/links.h"
#include "playback/sequencer.h"

namespace {

using namespace frettle;

// Counts messages instead of sending them. The count is never reset, so the benchmarks take
// differences around the part they measure.
class CountingDevice final : public playback::MidiOutDevice {
 public:
  void SendShort(std::uint8_t, std::uint8_t, std::uint8_t, const playback::SendTime&) override { ++count; }
  void SendExclusive(const std::uint8_t*, std::size_t, const playback::SendTime&) override { ++count; }
  std::uint64_t count = 0;
};

// Answers OK at once, so that a message raised while loading or playing cannot hold up the run.
class QuietSink final : public MessageSink {
 public:
  int Show(int, MsgIcon, const std::vector<std::string>&) override { return kAnswerOk; }
};

std::string SongPath() {
  const char* p = std::getenv("FRETTLE_BENCH_MIDI");
  return p ? p : "/tmp/frettle_bench_big.mid";
}

std::uint64_t CountEvents(const CEditor& song) {
  std::uint64_t n = 0;
  for (int t = 0; t < kTrkMax; ++t) {
    const CTrk* trk = song.GetTrk(t);
    for (BlkPos bp = trk ? trk->GetHeadPos() : BlkPos(); bp;) n += trk->GetNext(bp)->GetNum();
  }
  return n;
}

// One song loaded into an open sequencer on a manual clock.
struct Setup {
  // The sequencer is given pointers to the clock and the device list, so the device is added
  // before seqOpen, and all three are members that outlive the open sequencer.
  Setup() : scoped(&sink) {
    list.Add("counting", &device);
    SeqEnvironment env;
    env.clock = &clock;
    env.devices = &list;
    seqOpen(env);
    seqApplyStartupSettings(SeqStartupSettings{});
    // Set before Load: nothing here calls seqSetSong, as BM_LocateChaseControllers does, so the
    // link is what ties the document's song to the sequencer.
    doc.SetPlaybackLink(&seqSongLink());
    loaded = doc.Load(SongPath());
  }
  // Closes the sequencer while its clock, devices and song still exist, since members are
  // destroyed after this body.
  ~Setup() { seqClose(); }
  QuietSink sink;
  ScopedMessageSink scoped;
  playback::ManualClock clock;
  CountingDevice device;
  playback::BorrowedDeviceList list;
  CK7WDoc doc;
  bool loaded = false;
};

// The sleeps show only as movement of the manual clock, so they are reported apart from the
// measured time. With 6,000,000 ns over 3 iterations, prescribed_sleep_ms is 2.
void BM_LocateChaseMiddle(benchmark::State& state) {
  Setup s;
  if (!s.loaded) {
    state.SkipWithError(("cannot load " + SongPath()).c_str());
    return;
  }
  const std::uint32_t middle = s.doc.GetSong().GetTimeEnd() / 2;
  std::uint64_t sent = 0;
  playback::Nanos slept = 0;
  for (auto _ : state) {
    const std::uint64_t before = s.device.count;
    const playback::Nanos t0 = s.clock.Now();
    seqLocate(middle, true, true);
    sent += s.device.count - before;
    slept += s.clock.Now() - t0;
  }
  state.counters["events"] = static_cast<double>(CountEvents(s.doc.GetSong()));
  state.counters["sent_per_locate"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
  state.counters["prescribed_sleep_ms"] = static_cast<double>(slept) / 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LocateChaseMiddle)->Unit(benchmark::kMillisecond);

// The chase's worst case: 1,000,000 controller and pitch-bend events on 16 tracks, every one
// before the target collected, ordered and reduced.
void BM_LocateChaseControllers(benchmark::State& state) {
  QuietSink sink;
  ScopedMessageSink scoped(&sink);
  playback::ManualClock clock;
  CountingDevice device;
  playback::BorrowedDeviceList list;
  list.Add("counting", &device);
  SeqEnvironment env;
  env.clock = &clock;
  env.devices = &list;
  seqOpen(env);
  seqApplyStartupSettings(SeqStartupSettings{});
  auto song = std::make_unique<CEditor>();
  constexpr int kTracks = 16;
  // 62,500 events per track, 4 ticks apart, so each track ends at tick 250,000.
  constexpr std::uint32_t kPerTrack = 1'000'000 / kTracks;
  for (int t = 1; t <= kTracks; ++t) {
    CBlk* blk = song->NewBlk(t, 0).Element();
    for (std::uint32_t i = 0; i < kPerTrack; ++i) {
      CEvnt* e = blk->NewAddTail();
      // One event in three is a pitch bend; the others go round five controllers: i = 1 sets
      // controller 2, i = 4 controller 5 and i = 5 controller 1.
      const bool bend = i % 3 == 0;
      e->SetStatus(bend ? 0xE0 : 0xB0);
      e->SetPost1(static_cast<std::uint8_t>(bend ? i % 128 : 1 + i % 5));  // controllers 1-5
      e->SetPost2(static_cast<std::uint8_t>(i % 128));
      e->SetTime(i * 4);
    }
    blk->SetTimeEnd(kPerTrack * 4);
  }
  seqSetSong(song.get());
  std::uint64_t sent = 0;
  playback::Nanos slept = 0;
  for (auto _ : state) {
    const std::uint64_t before = device.count;
    const playback::Nanos t0 = clock.Now();
    // Tick 125,000 is the middle of the song: 31,250 events per track, 500,000 in all, lie before
    // it.
    seqLocate(kPerTrack * 2, true, true);
    sent += device.count - before;
    slept += clock.Now() - t0;
  }
  state.counters["events"] = static_cast<double>(CountEvents(*song));
  state.counters["sent_per_locate"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
  state.counters["prescribed_sleep_ms"] = static_cast<double>(slept) / 1e6 / static_cast<double>(state.iterations());
  // Has to come before the end of the scope, which destroys the song, the device list and the
  // clock that the sequencer was given.
  seqClose();
}
BENCHMARK(BM_LocateChaseControllers)->Unit(benchmark::kMillisecond);

void BM_FeedWholeSong(benchmark::State& state) {
  Setup s;
  if (!s.loaded) {
    state.SkipWithError(("cannot load " + SongPath()).c_str());
    return;
  }
  const std::uint32_t end = s.doc.GetSong().GetTimeEnd();
  std::uint64_t sent = 0;
  for (auto _ : state) {
    const std::uint64_t before = s.device.count;
    seqLocate(0, true, false);
    seqSetLoopStart(0);
    seqSetLoopEnd(0);
    seqSetRelativeTempo(9000);  // ten times the tempo: fewer clock steps, the same feeding work
    // The loop below advances playback in steps of 1000 ms until the play time is past the end
    // tick, not merely on it.
    seqPlayStart();
    while (seqGetPlayTime() <= end) seqRunFor(1000 * playback::kNanosPerMilli);
    seqPlayStop();
    // Includes what the locate and the stop send, since the count was read before both.
    sent += s.device.count - before;
  }
  state.counters["messages_per_s"] =
      benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
}
// A single pass, since one iteration already plays the whole song.
BENCHMARK(BM_FeedWholeSong)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
