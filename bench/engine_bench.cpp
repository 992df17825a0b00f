// Song model speed: appending events as the file reader does, deleting a song, and the
// tick/time conversions.

#include <benchmark/benchmark.h>

#include "bench/engine_song_build.h"

namespace frettle {
namespace {

void BM_AppendEvents(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    CEditor song;
    bench::BuildSong(song, n);
    benchmark::DoNotOptimize(song.GetTimeEndTrk());
    // The song is emptied off the clock, so the destructor at the end of the scope, which is
    // timed, finds no tracks or lists left to free.
    state.PauseTiming();
    song.RemoveTrk();
    song.RemoveRealBlk();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendEvents)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Deleting a song of 1,000,000 events; argument 1: tracks interleaved, 0: one after another.
void BM_DestroySong(benchmark::State& state) {
  const bool interleaved = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Allocated with new so that the timed part can be the delete alone.
    auto* song = new CEditor;
    bench::BuildSong(*song, 1000000, interleaved);
    state.ResumeTiming();
    delete song;
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_DestroySong)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_TimeConversions(benchmark::State& state) {
  CEditor song;
  CRealBlk* m = song.GetMstrRealBlk();
  m->Remove();
  const std::uint8_t ts[4] = {4, 2, 24, 8};
  for (std::uint32_t i = 0; i < 64; ++i) {
    const std::uint8_t tempo[3] = {0x07, static_cast<std::uint8_t>(0x80 + i), 0x20};
    m->AddTempo(i * 1920 * 4, tempo);
    m->AddTs(i * 1920 * 4, ts);
  }
  // Both run after the last tempo and time signature are in and before the first conversion.
  song.InitMeasInfo();
  song.InitTimeInfo();
  std::uint32_t t = 0;
  for (auto _ : state) {
    _EDT_MEAS meas;
    song.TimeToMeas(t, meas);
    benchmark::DoNotOptimize(meas);
    benchmark::DoNotOptimize(song.TimeToMsecond(t));
    // 7919 shares no factor with 491520 (64 × 1920 × 4), so t visits each tick of the range before
    // it repeats. The step is longer than the 7680 ticks between tempo changes, so successive
    // calls land in different stretches.
    t = (t + 7919) % (64 * 1920 * 4);
  }
}
BENCHMARK(BM_TimeConversions);

}  // namespace
}  // namespace frettle

BENCHMARK_MAIN();
