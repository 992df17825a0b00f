// Writes the benchmark inputs of the file reader (not stored in the repository):
//
//   make_bench_midi big OUT [EVENTS]      format 1, 16 chunks, about EVENTS events (default
//                                         1,000,000): running status, tempo changes every four
//                                         bars, a few exclusive messages
//   make_bench_midi unended OUT [COUNT]   format 0, COUNT note-ons (default 100,000) never ended
//   make_bench_midi ended OUT [COUNT]     format 0, COUNT events of ordinary notes, the same size
//                                         as the unended file of that count
//
// The content is deterministic (a fixed pseudo-random sequence).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/smf_writer.h"

namespace {

using frettle::tools::Bytes;
using frettle::tools::PutVarLen;

class Random {
 public:
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint32_t state_ = 12345;
};

// Appends a channel message, leaving out the status byte when running status allows.
void PutChannel(Bytes& out, std::uint8_t& running, std::uint32_t delta, std::uint8_t status, std::uint8_t d1,
                int d2 = -1) {
  PutVarLen(out, delta);
  if (status != running) out.push_back(status);
  running = status;
  out.push_back(d1);
  if (d2 >= 0) out.push_back(static_cast<std::uint8_t>(d2));
}

void PutMeta(Bytes& out, std::uint32_t delta, std::uint8_t type, const Bytes& data) {
  PutVarLen(out, delta);
  out.push_back(0xFF);
  out.push_back(type);
  PutVarLen(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

void PutEnd(Bytes& out) { PutMeta(out, 0, 0x2F, {}); }

constexpr std::uint32_t kSixteenth = 120;  // at 480 ticks per quarter
constexpr std::uint32_t kBar = 1920;

Bytes Big(std::uint64_t events) {
  constexpr int kChunks = 16;
  const std::uint64_t perChunk = events / (kChunks - 1);
  const std::uint64_t notesPerChunk = perChunk / 2;
  const std::uint64_t songTicks = notesPerChunk * kSixteenth + kBar;
  Random rng;
  Bytes file = frettle::tools::Header(1, kChunks, 480);

  // Conductor: 4/4 and a tempo change every four bars.
  Bytes conductor;
  PutMeta(conductor, 0, 0x03, {'b', 'e', 'n', 'c', 'h'});
  PutMeta(conductor, 0, 0x58, {4, 2, 24, 8});
  std::uint32_t last = 0;
  for (std::uint64_t t = 0; t < songTicks; t += 4 * kBar) {
    const std::uint32_t tempo = 400000 + rng.Below(200000);
    PutMeta(conductor, static_cast<std::uint32_t>(t - last), 0x51,
            {static_cast<std::uint8_t>(tempo >> 16), static_cast<std::uint8_t>(tempo >> 8),
             static_cast<std::uint8_t>(tempo)});
    last = static_cast<std::uint32_t>(t);
  }
  PutEnd(conductor);
  frettle::tools::PutChunk(file, "MTrk", conductor);

  for (int c = 0; c < kChunks - 1; ++c) {
    const auto channel = static_cast<std::uint8_t>(c);
    Bytes body;
    body.reserve(perChunk * 4);
    std::uint8_t running = 0;
    const std::string name = "Part " + std::to_string(c + 1);
    PutMeta(body, 0, 0x03, Bytes(name.begin(), name.end()));
    if (c == 0) {  // a few exclusive messages: GM System On and some parameter changes
      PutVarLen(body, 0);
      body.insert(body.end(), {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
      for (int k = 0; k < 4; ++k) {
        PutVarLen(body, 0);
        body.insert(body.end(), {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, static_cast<std::uint8_t>(0x30 + k),
                                 0x04, 0x0B, 0xF7});
      }
    }
    PutChannel(body, running, 0, static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(c * 8));
    // Sixteenth notes, each ended by a note-on of velocity 0 just before the next one starts.
    std::uint8_t key = static_cast<std::uint8_t>(48 + c);
    for (std::uint64_t n = 0; n < notesPerChunk; ++n) {
      const auto velocity = static_cast<std::uint8_t>(60 + rng.Below(60));
      PutChannel(body, running, n == 0 ? 0 : 10, static_cast<std::uint8_t>(0x90 | channel), key, velocity);
      PutChannel(body, running, kSixteenth - 10, static_cast<std::uint8_t>(0x90 | channel), key, 0);
      key = static_cast<std::uint8_t>(36 + (key - 36 + 1 + rng.Below(11)) % 60);
    }
    PutEnd(body);
    frettle::tools::PutChunk(file, "MTrk", body);
  }
  return file;
}

Bytes Notes(std::uint32_t count, bool ended) {
  Bytes body;
  body.reserve(count * 3 + 16);
  std::uint8_t running = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (ended && i % 2 == 1) {
      PutChannel(body, running, 1, 0x90, static_cast<std::uint8_t>((i / 2) % 128), 0);
    } else {
      PutChannel(body, running, 1, 0x90, static_cast<std::uint8_t>((ended ? i / 2 : i) % 128), 100);
    }
  }
  PutEnd(body);
  Bytes file = frettle::tools::Header(0, 1, 480);
  frettle::tools::PutChunk(file, "MTrk", body);
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s big|unended|ended OUTPUT [COUNT]\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  const unsigned long count = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 0;
  Bytes file;
  if (kind == "big") {
    file = Big(count ? count : 1000000);
  } else if (kind == "unended" || kind == "ended") {
    file = Notes(static_cast<std::uint32_t>(count ? count : 100000), kind == "ended");
  } else {
    std::fprintf(stderr, "make_bench_midi: unknown kind '%s'\n", kind.c_str());
    return 2;
  }
  if (!frettle::tools::WriteFile(argv[2], file)) {
    std::fprintf(stderr, "make_bench_midi: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
