/*
 * Lists the ALSA sequencer ports that accept MIDI and sends messages to one of them. Open connects
 * a port of its own to the destination and starts the sender thread last, once the connection and
 * the semaphore exist. The send methods queue raw MIDI bytes, status first; SenderMain pops each
 * record and Output turns it into a sequencer event. SendTime is not used: a message goes out as
 * soon as the sender gets to it.
 */
#include "playback/devices/alsa_device.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <mutex>

namespace frettle::playback {
namespace {

// ALSA prints its own errors (for instance a missing /dev/snd/seq); the caller reports instead.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// The error handler is process-wide, so it is installed once, ahead of the first open. The caller
// owns the returned handle and must close it.
snd_seq_t* OpenSequencer() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return nullptr;
  snd_seq_set_client_name(seq, "Frettle");
  return seq;
}

}  // namespace

std::vector<AlsaPortInfo> ListAlsaOutputPorts() {
  std::vector<AlsaPortInfo> ports;
  snd_seq_t* seq = OpenSequencer();
  if (!seq) return ports;
  const int self = snd_seq_client_id(seq);
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // The query finds the next id above the stored one, so -1 starts it at client 0; the port query
  // below starts the same way for each client.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int c = snd_seq_client_info_get_client(client);
    if (c == self || c == SND_SEQ_CLIENT_SYSTEM) continue;
    snd_seq_port_info_set_client(port, c);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      // Both bits are required: WRITE alone does not let another client subscribe to the port.
      const unsigned need = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
      if ((caps & need) != need || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
      AlsaPortInfo info;
      info.client = c;
      info.port = snd_seq_port_info_get_port(port);
      info.name = std::string(snd_seq_client_info_get_name(client)) + ":" + snd_seq_port_info_get_name(port);
      ports.push_back(std::move(info));
    }
  }
  snd_seq_close(seq);
  return ports;
}

// An early return destroys the half-built device; the destructor tests each resource and releases
// only what was already made.
std::unique_ptr<AlsaOutDevice> AlsaOutDevice::Open(const AlsaPortInfo& destination, std::string* error) {
  std::unique_ptr<AlsaOutDevice> d(new AlsaOutDevice);
  d->seq_ = OpenSequencer();
  if (!d->seq_) {
    if (error) *error = "no ALSA sequencer";
    return nullptr;
  }
  d->port_ = snd_seq_create_simple_port(d->seq_, "Frettle out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (d->port_ < 0 || snd_seq_connect_to(d->seq_, d->port_, destination.client, destination.port) < 0) {
    if (error) *error = "cannot connect to " + destination.name;
    return nullptr;
  }
  if (sem_init(&d->wake_, 0, 0) != 0) {
    if (error) *error = "cannot create a semaphore";
    return nullptr;
  }
  d->sem_ready_ = true;
  d->sender_ = std::thread(&AlsaOutDevice::SenderMain, d.get());
  return d;
}

AlsaOutDevice::~AlsaOutDevice() {
  if (sender_.joinable()) {
    // stop_ is set before the post, so the woken sender drains the ring before it sees the flag
    // and messages queued earlier still go out.
    stop_.store(true);
    sem_post(&wake_);
    sender_.join();
  }
  if (sem_ready_) sem_destroy(&wake_);
  if (seq_) snd_seq_close(seq_);
}

// The bytes are pushed as a record header without a body, so the record is just the message. A
// full ring drops it without a post.
void AlsaOutDevice::SendShort(std::uint8_t status, std::uint8_t d1, std::uint8_t d2, const SendTime&) {
  const std::uint8_t m[3] = {status, d1, d2};
  if (ring_.Push(m, static_cast<std::size_t>(ShortMessageLength(status)), nullptr, 0)) sem_post(&wake_);
}

void AlsaOutDevice::SendExclusive(const std::uint8_t* payload, std::size_t size, const SendTime&) {
  const std::uint8_t f0 = 0xF0;
  if (ring_.Push(&f0, 1, payload, size)) sem_post(&wake_);
}

void AlsaOutDevice::Output(const std::vector<std::uint8_t>& m) {
  if (m.empty()) return;
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  snd_seq_ev_set_source(&ev, port_);
  snd_seq_ev_set_subs(&ev);
  snd_seq_ev_set_direct(&ev);
  const std::uint8_t status = m[0];
  const int ch = status & 0x0F;
  auto d = [&](std::size_t i) -> int { return i < m.size() ? m[i] : 0; };
  switch (status & 0xF0) {
    case 0x80: snd_seq_ev_set_noteoff(&ev, ch, d(1), d(2)); break;
    case 0x90: snd_seq_ev_set_noteon(&ev, ch, d(1), d(2)); break;
    case 0xA0: snd_seq_ev_set_keypress(&ev, ch, d(1), d(2)); break;
    case 0xB0: snd_seq_ev_set_controller(&ev, ch, d(1), d(2)); break;
    case 0xC0: snd_seq_ev_set_pgmchange(&ev, ch, d(1)); break;
    case 0xD0: snd_seq_ev_set_chanpress(&ev, ch, d(1)); break;
    // The two 7-bit halves give 0 to 16383, but ALSA wants a signed value: d1 0 and d2 64 make
    // 8192, which becomes 0, the centre.
    case 0xE0: snd_seq_ev_set_pitchbend(&ev, ch, ((d(2) << 7) | d(1)) - 8192); break;
    default:
      switch (status) {
        // The event only points at the record's bytes, which stay in place until the direct output
        // below returns.
        case 0xF0: snd_seq_ev_set_sysex(&ev, static_cast<unsigned>(m.size()), const_cast<std::uint8_t*>(m.data())); break;
        case 0xF2:
          ev.type = SND_SEQ_EVENT_SONGPOS;
          ev.data.control.value = (d(2) << 7) | d(1);
          break;
        case 0xFA: ev.type = SND_SEQ_EVENT_START; break;
        case 0xFB: ev.type = SND_SEQ_EVENT_CONTINUE; break;
        case 0xFC: ev.type = SND_SEQ_EVENT_STOP; break;
        case 0xF8: ev.type = SND_SEQ_EVENT_CLOCK; break;
        case 0xFF: ev.type = SND_SEQ_EVENT_RESET; break;
        default: return;
      }
  }
  snd_seq_event_output_direct(seq_, &ev);
}

void AlsaOutDevice::SenderMain() {
  std::vector<std::uint8_t> record;
  record.reserve(1 << 16);
  for (;;) {
    // One wake-up may drain several records, so a later wait can return at once to an empty ring;
    // that pass sends nothing.
    sem_wait(&wake_);
    while (ring_.Pop(record)) Output(record);
    if (stop_.load()) break;
  }
}

}  // namespace frettle::playback
