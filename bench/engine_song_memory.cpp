// Measures what a song of N events (default 1,000,000) costs: heap bytes per event (mallinfo2,
// including mmap'ed chunks), the growth of peak RSS, and the time to append the events.
// Run it as a fresh process: engine_song_memory [events] [whole]   ("whole": tracks built one
// after another instead of interleaved)

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/engine_song_build.h"

namespace {

std::size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t n = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
  const bool interleaved = !(argc > 2 && std::string(argv[2]) == "whole");
  auto* song = new frettle::CEditor;
  const std::size_t heap0 = HeapInUse();
  const long rss0 = PeakRssKb();
  const auto t0 = std::chrono::steady_clock::now();
  frettle::bench::BuildSong(*song, n, interleaved);
  const auto t1 = std::chrono::steady_clock::now();
  const std::size_t heap1 = HeapInUse();
  const long rss1 = PeakRssKb();
  const auto pool = frettle::GetEvntPoolStats();
  std::printf("events              %u (tracks %s)\n", n, interleaved ? "interleaved" : "one after another");
  std::printf("sizeof(CEvnt)       %zu bytes\n", sizeof(frettle::CEvnt));
  std::printf("heap per event      %.2f bytes (mallinfo2 uordblks+hblkhd delta %zu)\n",
              static_cast<double>(heap1 - heap0) / n, heap1 - heap0);
  std::printf("pool chunks         %zu bytes for %zu live events\n", pool.reservedBytes, pool.live);
  std::printf("peak RSS growth     %.2f bytes per event (%ld kB)\n", (rss1 - rss0) * 1024.0 / n, rss1 - rss0);
  std::printf("append time         %.1f ms (%.1f ns per event)\n",
              std::chrono::duration<double, std::milli>(t1 - t0).count(),
              std::chrono::duration<double, std::nano>(t1 - t0).count() / n);
  const auto t2 = std::chrono::steady_clock::now();
  delete song;
  const auto t3 = std::chrono::steady_clock::now();
  std::printf("free time           %.1f ms\n", std::chrono::duration<double, std::milli>(t3 - t2).count());
  return 0;
}
