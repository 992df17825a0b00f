#pragma once
// The built-in synthesizer (FluidSynth with a General MIDI SoundFont): live through FluidSynth's
// own audio driver, or offline into a WAV file on the core's manual clock. FluidSynth is loaded
// when the first synthesizer is created.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "playback/core/midi_out_device.h"
#include "playback/core/spsc_ring.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace frettle::playback {

struct FluidApi;

inline constexpr const char* kFluidLibrary = "libfluidsynth.so.3";

struct SynthOptions {
  std::string soundfont;  // empty: DefaultSoundFont()
  double sample_rate = 44100.0;
  std::string library = kFluidLibrary;  // the FluidSynth library to load
};

// FluidR3_GM.sf2 when installed, else TimGM6mb.sf2 (both from Debian packages).
std::string DefaultSoundFont();

// A FluidSynth instance with the SoundFont loaded; applies MIDI messages to it.
class SynthEngine {
 public:
  // nullptr with `error` set when the library, the synthesizer or the SoundFont cannot be set up.
  static std::unique_ptr<SynthEngine> Create(const SynthOptions& options, std::string* error);
  ~SynthEngine();
  void Short(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void Exclusive(const std::uint8_t* payload, std::size_t size);  // bytes after 0xF0
  const FluidApi& api() const { return *api_; }
  fluid_settings_t* settings() const { return settings_; }
  fluid_synth_t* synth() const { return synth_; }
  double sample_rate() const { return sample_rate_; }

 private:
  explicit SynthEngine(const FluidApi& api) : api_(&api) {}
  const FluidApi* api_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  double sample_rate_ = 44100.0;
};

// Live: messages travel through a lock-free ring into FluidSynth's audio callback, which applies
// them before rendering each period (the synthesizer is touched by the audio thread only).
class SynthDevice final : public MidiOutDevice {
 public:
  // nullptr with `error` set when no audio output could be opened.
  static std::unique_ptr<SynthDevice> Open(const SynthOptions& options, std::string* error);
  ~SynthDevice() override;
  void SendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, const SendTime& time) override;
  void SendExclusive(const std::uint8_t* payload, std::size_t size, const SendTime& time) override;

 private:
  SynthDevice() = default;
  static int AudioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);
  void Drain();

  std::unique_ptr<SynthEngine> engine_;
  fluid_audio_driver_t* driver_ = nullptr;
  ByteRing ring_{1u << 20};
  std::vector<std::uint8_t> scratch_;
};

// Offline: renders the synthesizer into a 16-bit stereo WAV file up to each message's time on
// the core's clock, then applies the message. FluidSynth applies events at the start of its
// 64-frame processing blocks, so a message lands on the block boundary nearest its exact frame.
class SynthRenderer final : public MidiOutDevice {
 public:
  // `time_zero` is the clock time of the file's first frame.
  static std::unique_ptr<SynthRenderer> Open(const std::string& wav_path, const SynthOptions& options,
                                             Nanos time_zero, std::string* error);
  ~SynthRenderer() override;
  void SendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, const SendTime& time) override;
  void SendExclusive(const std::uint8_t* payload, std::size_t size, const SendTime& time) override;

  // Renders up to `end`, then until every voice has died away (at most `max_tail_ms` more),
  // and completes the file. False when writing failed.
  bool Finish(Nanos end, int max_tail_ms = 5000);
  std::uint64_t frames() const { return frames_; }
  double sample_rate() const { return engine_->sample_rate(); }

 private:
  SynthRenderer() = default;
  void RenderTo(Nanos t);
  void RenderFrames(std::uint64_t count);

  std::unique_ptr<SynthEngine> engine_;
  std::FILE* file_ = nullptr;
  Nanos time_zero_ = 0;
  std::uint64_t frames_ = 0;
  bool write_failed_ = false;
  bool finished_ = false;
  std::vector<std::int16_t> buffer_;
};

}  // namespace frettle::playback
