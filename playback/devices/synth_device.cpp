/*
 * Turns MIDI messages into sound with FluidSynth, either live or into a WAV file. SynthEngine owns
 * the settings and the synthesizer and translates MIDI bytes into library calls. SynthDevice
 * queues messages in a ring that the audio callback drains before each buffer, so once the driver
 * runs, messages reach the engine on the audio thread. SynthRenderer needs no ring: each message
 * first renders the audio up to its due time and then changes the synthesizer. Finish adds the
 * tail and writes the WAV header over the space Open reserved.
 */
#include "playback/devices/synth_device.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include "playback/devices/fluid_library.h"

namespace frettle::playback {
namespace {

// WAV numbers are little-endian: 44100 is 0xAC44 and is stored as 44 AC. Higher bits are cut off,
// which PutLe32 relies on for its lower half.
void PutLe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}

constexpr int kFluidBlock = 64;  // FluidSynth's internal processing block, in frames
constexpr std::uint64_t kChunkFrames = 4096;

}  // namespace

std::string DefaultSoundFont() {
  const char* preferred = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  std::error_code ec;
  if (std::filesystem::exists(preferred, ec)) return preferred;
  return "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<SynthEngine> SynthEngine::Create(const SynthOptions& options, std::string* error) {
  const FluidApi* api = LoadFluidApi(options.library, error);
  if (!api) return nullptr;
  const FluidApi& fl = *api;
  std::unique_ptr<SynthEngine> e(new SynthEngine(fl));
  e->sample_rate_ = options.sample_rate;
  e->settings_ = fl.new_fluid_settings();
  if (!e->settings_) {
    if (error) *error = "cannot create the synthesizer settings";
    return nullptr;
  }
  fl.fluid_settings_setnum(e->settings_, "synth.sample-rate", options.sample_rate);
  // FluidSynth's default gain (0.2) leaves a General MIDI song some 20 dB below full scale;
  // 0.4 keeps dense arrangements clear of clipping.
  fl.fluid_settings_setnum(e->settings_, "synth.gain", 0.4);
  e->synth_ = fl.new_fluid_synth(e->settings_);
  if (!e->synth_) {
    if (error) *error = "cannot create the synthesizer: " + TakeFluidError();
    return nullptr;
  }
  const std::string font = options.soundfont.empty() ? DefaultSoundFont() : options.soundfont;
  if (fl.fluid_synth_sfload(e->synth_, font.c_str(), 1) == FLUID_FAILED) {
    if (error) *error = "cannot load the SoundFont " + font;
    return nullptr;
  }
  return e;
}

// The synthesizer uses the settings it was made from, so it is deleted first. Either may be null
// after a failed Create.
SynthEngine::~SynthEngine() {
  if (synth_) api_->delete_fluid_synth(synth_);
  if (settings_) api_->delete_fluid_settings(settings_);
}

// The mask 0xE0 below matches both 0x8n and 0x9n, so a click's note-off moves to the same key as
// its note-on; otherwise the release would miss the sounding note.
void SynthEngine::Short(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  const int ch = status & 0x0F;
  // The metronome clicks on drum keys 22 and 21, which the General MIDI drum map leaves silent:
  // here they sound as the high and low wood block.
  if (ch == 9 && (status & 0xE0) == 0x80 && (d1 == 21 || d1 == 22)) d1 = d1 == 22 ? 76 : 77;
  switch (status & 0xF0) {
    case 0x80: api_->fluid_synth_noteoff(synth_, ch, d1); break;
    case 0x90:
      if (d2) api_->fluid_synth_noteon(synth_, ch, d1, d2);
      else api_->fluid_synth_noteoff(synth_, ch, d1);
      break;
    case 0xA0: api_->fluid_synth_key_pressure(synth_, ch, d1, d2); break;
    case 0xB0: api_->fluid_synth_cc(synth_, ch, d1, d2); break;
    case 0xC0: api_->fluid_synth_program_change(synth_, ch, d1); break;
    case 0xD0: api_->fluid_synth_channel_pressure(synth_, ch, d1); break;
    case 0xE0: api_->fluid_synth_pitch_bend(synth_, ch, (d2 << 7) | d1); break;
    default:
      if (status == 0xFF) api_->fluid_synth_system_reset(synth_);
      break;  // other system messages mean nothing to a synthesizer
  }
}

void SynthEngine::Exclusive(const std::uint8_t* payload, std::size_t size) {
  // fluid_synth_sysex wants the data without 0xF0 and 0xF7, so a closing 0xF7 is cut here.
  if (size && payload[size - 1] == 0xF7) --size;
  if (size == 0) return;
  api_->fluid_synth_sysex(synth_, reinterpret_cast<const char*>(payload), static_cast<int>(size), nullptr, nullptr,
                    nullptr, 0);
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<SynthDevice> SynthDevice::Open(const SynthOptions& options, std::string* error) {
  std::unique_ptr<SynthDevice> d(new SynthDevice);
  d->engine_ = SynthEngine::Create(options, error);
  if (!d->engine_) return nullptr;
  // Reserved before the callback can run, so that Pop on the audio thread does not allocate for
  // records up to 65536 bytes.
  d->scratch_.reserve(1 << 16);
  // FluidSynth's own drivers, the sound servers first.
  for (const char* name : {"pipewire", "pulseaudio", "alsa", "oss", "sdl2"}) {
    if (d->engine_->api().fluid_settings_setstr(d->engine_->settings(), "audio.driver", name) != FLUID_OK) continue;
    // The callback may run before this call returns, so the engine must already be complete. The
    // raw pointer stays valid when the unique_ptr is moved to the caller.
    d->driver_ = d->engine_->api().new_fluid_audio_driver2(d->engine_->settings(), &SynthDevice::AudioCallback, d.get());
    if (d->driver_) break;
  }
  // Discards what failed attempts logged, so it does not turn up in a later error text.
  TakeFluidError();
  if (!d->driver_) {
    if (error) *error = "no audio output device could be opened";
    return nullptr;
  }
  return d;
}

SynthDevice::~SynthDevice() {
  // The driver goes first, while the engine and the ring its callback uses still exist.
  if (driver_) engine_->api().delete_fluid_audio_driver(driver_);
}

void SynthDevice::SendShort(std::uint8_t status, std::uint8_t d1, std::uint8_t d2, const SendTime&) {
  // The first byte is the kind, 0 for short and 1 for exclusive. Short records keep four bytes
  // whatever the status, because Drain accepts only that size.
  const std::uint8_t m[4] = {0, status, d1, d2};
  ring_.Push(m, sizeof(m), nullptr, 0);
}

void SynthDevice::SendExclusive(const std::uint8_t* payload, std::size_t size, const SendTime&) {
  const std::uint8_t kind = 1;
  ring_.Push(&kind, 1, payload, size);
}

void SynthDevice::Drain() {
  while (ring_.Pop(scratch_)) {
    if (scratch_.empty()) continue;
    if (scratch_[0] == 0 && scratch_.size() == 4) {
      engine_->Short(scratch_[1], scratch_[2], scratch_[3]);
    } else if (scratch_[0] == 1) {
      engine_->Exclusive(scratch_.data() + 1, scratch_.size() - 1);
    }
  }
}

int SynthDevice::AudioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
  auto* self = static_cast<SynthDevice*>(data);
  self->Drain();
  if (nfx == 0) {
    // With no separate effect buffers, reverb and chorus (left and right of each) are mixed into
    // the same stereo output as the dry sound.
    float* mix[4] = {out[0], out[1], out[0], out[1]};
    return self->engine_->api().fluid_synth_process(self->engine_->synth(), len, 4, mix, nout, out);
  }
  return self->engine_->api().fluid_synth_process(self->engine_->synth(), len, nfx, fx, nout, out);
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<SynthRenderer> SynthRenderer::Open(const std::string& wav_path, const SynthOptions& options,
                                                   Nanos time_zero, std::string* error) {
  std::unique_ptr<SynthRenderer> r(new SynthRenderer);
  r->engine_ = SynthEngine::Create(options, error);
  if (!r->engine_) return nullptr;
  r->file_ = std::fopen(wav_path.c_str(), "wb");
  if (!r->file_) {
    if (error) *error = "cannot create " + wav_path;
    return nullptr;
  }
  r->time_zero_ = time_zero;
  r->buffer_.resize(2 * kChunkFrames);
  // Zeros hold the place of the header, whose sizes are known only in Finish; samples start at
  // byte 44.
  std::uint8_t header[44] = {};
  if (std::fwrite(header, 1, sizeof(header), r->file_) != sizeof(header)) r->write_failed_ = true;
  return r;
}

SynthRenderer::~SynthRenderer() {
  if (!finished_ && file_) Finish(time_zero_ + static_cast<Nanos>(static_cast<double>(frames_) * 1e9 / sample_rate()), 0);
}

void SynthRenderer::RenderFrames(std::uint64_t count) {
  while (count > 0) {
    const int n = static_cast<int>(std::min(count, kChunkFrames));
    engine_->api().fluid_synth_write_s16(engine_->synth(), n, buffer_.data(), 0, 2, buffer_.data(), 1, 2);
    const std::size_t samples = static_cast<std::size_t>(n) * 2;
    if (std::fwrite(buffer_.data(), sizeof(std::int16_t), samples, file_) != samples) write_failed_ = true;
    frames_ += static_cast<std::uint64_t>(n);
    count -= static_cast<std::uint64_t>(n);
  }
}

void SynthRenderer::RenderTo(Nanos t) {
  if (t <= time_zero_) return;
  const double exact = static_cast<double>(t - time_zero_) * sample_rate() / 1e9;
  const auto frame = static_cast<std::uint64_t>(std::llround(exact));
  // Rounds to the nearest whole block: 10 ms at 44100 Hz is frame 441, and (441 + 32) / 64 * 64
  // gives 448. A time already passed renders nothing, so its message takes effect at the current
  // position.
  const std::uint64_t aligned = (frame + kFluidBlock / 2) / kFluidBlock * kFluidBlock;
  if (aligned > frames_) RenderFrames(aligned - frames_);
}

void SynthRenderer::SendShort(std::uint8_t status, std::uint8_t d1, std::uint8_t d2, const SendTime& time) {
  if (finished_) return;
  RenderTo(time.due);
  engine_->Short(status, d1, d2);
}

void SynthRenderer::SendExclusive(const std::uint8_t* payload, std::size_t size, const SendTime& time) {
  if (finished_) return;
  RenderTo(time.due);
  engine_->Exclusive(payload, size);
}

bool SynthRenderer::Finish(Nanos end, int max_tail_ms) {
  if (finished_) return !write_failed_;
  RenderTo(end);
  // 2000 ms at 44100 Hz allow 88200 frames. The tail ends early when no voice is active; its steps
  // of 1024 frames may pass the limit by less than one step.
  const std::uint64_t max_tail = static_cast<std::uint64_t>(max_tail_ms) * static_cast<std::uint64_t>(sample_rate()) / 1000;
  for (std::uint64_t tail = 0; tail < max_tail && engine_->api().fluid_synth_get_active_voice_count(engine_->synth()) > 0;
       tail += 1024) {
    RenderFrames(1024);
  }
  finished_ = true;
  const std::uint32_t rate = static_cast<std::uint32_t>(sample_rate());
  // Each frame takes 4 bytes. The cap keeps 36 + data_bytes within 32 bits: 0xFFFFFFD0 + 36 is
  // 0xFFFFFFF4.
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames_ * 4, 0xFFFFFFD0u));
  std::uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  PutLe32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLe32(h + 16, 16);
  PutLe16(h + 20, 1);  // PCM
  PutLe16(h + 22, 2);  // stereo
  PutLe32(h + 24, rate);
  PutLe32(h + 28, rate * 4);
  PutLe16(h + 32, 4);
  PutLe16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  PutLe32(h + 40, data_bytes);
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof(h), file_) != sizeof(h)) write_failed_ = true;
  // fclose writes out what stdio still buffers, so a full disk may show only here.
  if (std::fclose(file_) != 0) write_failed_ = true;
  file_ = nullptr;
  return !write_failed_;
}

}  // namespace frettle::playback
