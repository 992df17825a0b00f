/*
 * Maps the index a user picks to a device: 0 opens the synthesizer, and 1 to Count() - 1 open the
 * ALSA port one place lower in the list that Refresh stored.
 */
#include "playback/devices/system_devices.h"

namespace frettle::playback {

SystemDeviceList::SystemDeviceList(SynthOptions synth) : synth_(std::move(synth)) { Refresh(); }

void SystemDeviceList::Refresh() { alsa_ = ListAlsaOutputPorts(); }

std::string SystemDeviceList::Name(int index) const {
  if (index == 0) return kBuiltInSynthName;
  if (index >= 1 && index < Count()) return alsa_[static_cast<std::size_t>(index - 1)].name;
  return kNoDeviceName;
}

std::unique_ptr<MidiOutDevice> SystemDeviceList::Open(int index) {
  last_error_.clear();
  if (index == 0) return SynthDevice::Open(synth_, &last_error_);
  if (index >= 1 && index < Count()) return AlsaOutDevice::Open(alsa_[static_cast<std::size_t>(index - 1)], &last_error_);
  // Negative indexes and Count() itself, the "---" choice, end here.
  last_error_ = "no such device";
  return nullptr;
}

}  // namespace frettle::playback
