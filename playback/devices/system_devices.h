#pragma once
// The output devices offered to users: the built-in synthesizer, every ALSA output port, and
// (index Count()) "---" for none.

#include <memory>
#include <string>
#include <vector>

#include "playback/core/midi_out_device.h"
#include "playback/devices/alsa_device.h"
#include "playback/devices/synth_device.h"

namespace frettle::playback {

inline constexpr const char* kNoDeviceName = "---";
inline constexpr const char* kBuiltInSynthName = "Built-in synthesizer (FluidSynth)";

class SystemDeviceList final : public OutputDeviceList {
 public:
  explicit SystemDeviceList(SynthOptions synth = {});
  int Count() const override { return 1 + static_cast<int>(alsa_.size()); }
  std::string Name(int index) const override;
  std::unique_ptr<MidiOutDevice> Open(int index) override;
  // Why the last Open failed (empty after a success).
  const std::string& last_error() const { return last_error_; }
  // Re-reads the ALSA ports.
  void Refresh();

 private:
  SynthOptions synth_;
  std::vector<AlsaPortInfo> alsa_;
  std::string last_error_;
};

// A device owned elsewhere, handed to the core as if it were its own (the offline renderer).
class ForwardingDevice final : public MidiOutDevice {
 public:
  explicit ForwardingDevice(MidiOutDevice* target) : target_(target) {}
  void SendShort(std::uint8_t s, std::uint8_t d1, std::uint8_t d2, const SendTime& t) override {
    target_->SendShort(s, d1, d2, t);
  }
  void SendExclusive(const std::uint8_t* p, std::size_t n, const SendTime& t) override {
    target_->SendExclusive(p, n, t);
  }

 private:
  MidiOutDevice* target_;
};

// A fixed list of named devices owned by the caller (offline rendering, tests).
class BorrowedDeviceList final : public OutputDeviceList {
 public:
  void Add(std::string name, MidiOutDevice* device) { entries_.push_back({std::move(name), device}); }
  int Count() const override { return static_cast<int>(entries_.size()); }
  std::string Name(int index) const override {
    return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].name : kNoDeviceName;
  }
  std::unique_ptr<MidiOutDevice> Open(int index) override {
    if (index < 0 || index >= Count() || !entries_[static_cast<std::size_t>(index)].device) return nullptr;
    return std::make_unique<ForwardingDevice>(entries_[static_cast<std::size_t>(index)].device);
  }

 private:
  struct Entry {
    std::string name;
    MidiOutDevice* device;
  };
  std::vector<Entry> entries_;
};

}  // namespace frettle::playback
