#pragma once
// FluidSynth, loaded when the built-in synthesizer is first used. Linked in, it would cost every
// start of the programs (also commands that never sound anything) about sixty more shared
// libraries; the header still gives the types and the signatures.

#include <fluidsynth.h>

#include <string>

namespace frettle::playback {

// The functions the synthesizer devices call.
#define FRETTLE_FLUID_FUNCTIONS(X)                                                                 \
  X(fluid_set_log_function)                                                                        \
  X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setnum) X(fluid_settings_setstr) \
  X(new_fluid_synth) X(delete_fluid_synth) X(fluid_synth_sfload)                                   \
  X(fluid_synth_noteon) X(fluid_synth_noteoff) X(fluid_synth_key_pressure) X(fluid_synth_cc)       \
  X(fluid_synth_program_change) X(fluid_synth_channel_pressure) X(fluid_synth_pitch_bend)          \
  X(fluid_synth_system_reset) X(fluid_synth_sysex)                                                 \
  X(fluid_synth_process) X(fluid_synth_write_s16) X(fluid_synth_get_active_voice_count)            \
  X(new_fluid_audio_driver2) X(delete_fluid_audio_driver)

struct FluidApi {
#define FRETTLE_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  FRETTLE_FLUID_FUNCTIONS(FRETTLE_FLUID_POINTER)
#undef FRETTLE_FLUID_POINTER
};

// The functions of `library` (a file name the dynamic loader looks up, or a path). The library
// is loaded once and stays loaded for the life of the process; its log goes to the caller's
// error texts instead of the terminal. nullptr with `error` set when the library or one of its
// functions is missing; a later call tries again.
const FluidApi* LoadFluidApi(const std::string& library, std::string* error);

// Why the library's last panic or error message was given (emptied by reading it).
std::string TakeFluidError();

}  // namespace frettle::playback
