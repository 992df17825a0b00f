#pragma once
// Test outputs: a device that keeps every message with its times, and a device list of them.

#include <cstdint>
#include <string>
#include <vector>

#include "playback/core/midi_out_device.h"

namespace frettle::playback::testing {

struct Sent {
  std::vector<std::uint8_t> bytes;
  Nanos due = 0;
  Nanos sent = 0;
  Nanos origin = 0;
};

// Used on a manual clock, where the "real-time" side runs in the test's own thread.
class FakeDevice final : public MidiOutDevice {
 public:
  void SendShort(std::uint8_t s, std::uint8_t d1, std::uint8_t d2, const SendTime& t) override {
    std::vector<std::uint8_t> b = {s, d1, d2};
    b.resize(static_cast<std::size_t>(ShortMessageLength(s)));
    log.push_back({std::move(b), t.due, t.sent, t.origin});
  }
  void SendExclusive(const std::uint8_t* p, std::size_t n, const SendTime& t) override {
    std::vector<std::uint8_t> b = {0xF0};
    b.insert(b.end(), p, p + n);
    log.push_back({std::move(b), t.due, t.sent, t.origin});
  }
  // Only the messages whose status is in [lo, hi].
  std::vector<Sent> Filter(std::uint8_t lo, std::uint8_t hi) const {
    std::vector<Sent> out;
    for (const auto& s : log) {
      if (!s.bytes.empty() && s.bytes[0] >= lo && s.bytes[0] <= hi) out.push_back(s);
    }
    return out;
  }
  std::vector<Sent> log;
};

class FakeDeviceList final : public OutputDeviceList {
 public:
  explicit FakeDeviceList(int count = 1) : devices(static_cast<std::size_t>(count)) {}
  int Count() const override { return static_cast<int>(devices.size()); }
  std::string Name(int i) const override { return "fake " + std::to_string(i); }
  std::unique_ptr<MidiOutDevice> Open(int i) override {
    if (i < 0 || i >= Count() || fail) return nullptr;
    return std::make_unique<Forward>(&devices[static_cast<std::size_t>(i)]);
  }
  std::vector<FakeDevice> devices;
  bool fail = false;

 private:
  struct Forward final : MidiOutDevice {
    explicit Forward(FakeDevice* d) : d(d) {}
    void SendShort(std::uint8_t s, std::uint8_t a, std::uint8_t b, const SendTime& t) override { d->SendShort(s, a, b, t); }
    void SendExclusive(const std::uint8_t* p, std::size_t n, const SendTime& t) override { d->SendExclusive(p, n, t); }
    FakeDevice* d;
  };
};

}  // namespace frettle::playback::testing
