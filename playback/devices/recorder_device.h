#pragma once
// An output that writes every message it receives as one JSON line
//   {"us": <microseconds since the core's queue started playing>, "port": <n>, "msg": [<bytes>]}
// The real-time side only copies into a lock-free ring; a writer thread formats and writes.
// What is sent before the queue starts (the chase of a locate) is held back until the start is
// known and then written with negative times.

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "playback/core/midi_out_device.h"
#include "playback/core/spsc_ring.h"

namespace frettle::playback {

class RecorderDevice final : public MidiOutDevice {
 public:
  // Creates (truncates) `path`; nullptr when it cannot be opened. `port` is written on each line.
  static std::unique_ptr<RecorderDevice> Open(const std::string& path, int port);
  ~RecorderDevice() override;

  void SendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, const SendTime& time) override;
  void SendExclusive(const std::uint8_t* payload, std::size_t size, const SendTime& time) override;

  // Returns once everything received so far is written and flushed.
  void Flush();
  // Messages lost because the ring was full.
  std::uint64_t Dropped() const { return dropped_.load(); }

 private:
  RecorderDevice(std::FILE* file, int port);
  void WriterMain();
  bool WriteOne(bool force);
  void WriteLine(const std::vector<std::uint8_t>& record, Nanos origin);

  struct Header {
    Nanos sent;
    Nanos origin;
    std::uint8_t exclusive;
  };

  std::FILE* file_;
  int port_;
  ByteRing ring_{1u << 22};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> pushed_{0};
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::thread writer_;
  std::vector<std::vector<std::uint8_t>> held_;  // writer side: records waiting for an origin
  std::atomic<bool> force_{false};
};

}  // namespace frettle::playback
