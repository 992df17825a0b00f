#pragma once
// External MIDI ports through the ALSA sequencer. The program appears as the client "Frettle";
// without a sequencer (no /dev/snd/seq) no port is listed.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <semaphore.h>

#include "playback/core/midi_out_device.h"
#include "playback/core/spsc_ring.h"

typedef struct _snd_seq snd_seq_t;

namespace frettle::playback {

struct AlsaPortInfo {
  int client = 0;
  int port = 0;
  std::string name;  // "client name:port name"
};

// Every port other clients can be written to (subscribable for writing), in client order.
std::vector<AlsaPortInfo> ListAlsaOutputPorts();

// One output port of ours connected to a destination port. Messages go from the real-time
// thread through a lock-free ring to a sending thread, woken by a semaphore post.
class AlsaOutDevice final : public MidiOutDevice {
 public:
  static std::unique_ptr<AlsaOutDevice> Open(const AlsaPortInfo& destination, std::string* error);
  ~AlsaOutDevice() override;
  void SendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, const SendTime& time) override;
  void SendExclusive(const std::uint8_t* payload, std::size_t size, const SendTime& time) override;

 private:
  AlsaOutDevice() = default;
  void SenderMain();
  void Output(const std::vector<std::uint8_t>& record);

  snd_seq_t* seq_ = nullptr;
  int port_ = -1;
  ByteRing ring_{1u << 20};
  sem_t wake_{};
  bool sem_ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread sender_;
};

}  // namespace frettle::playback
