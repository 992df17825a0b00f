#pragma once
// The sequencer control: the only code that talks to the playback core. One process-wide state;
// the seq* functions are called from the user-interface thread (or the command-line tool's main
// thread), the smc* functions are the exported C interface.
//
// Units: ticks at 480 per quarter note; tempo in integer BPM (the core plays the song's exact
// microseconds per quarter note); relative tempo a per-mille offset (0 normal, 3000 four times
// as fast); transposition in semitones.

#include <cstdint>
#include <string>

#include "platform/window_message.h"
#include "playback/core/clock.h"

namespace frettle {

class CEditor;
class CBlk;

namespace playback {
class PlaybackCore;
class OutputDeviceList;
class MidiOutDevice;
}  // namespace playback

// Wave playback and MCI commands, provided by the wave player. Without one, no wave is ever
// prepared and MCI commands are ignored.
class SeqMediaHooks {
 public:
  virtual ~SeqMediaHooks() = default;
  // Prepares the wave file `name`; false when it cannot be played.
  virtual bool PrepareWave(const std::string& name) = 0;
  // Starts the prepared wave (the core played its wave entry).
  virtual void StartWave() = 0;
  // Stops and releases the wave being played or prepared.
  virtual void StopWave() = 0;
  // Executes an MCI command string ("close all").
  virtual void SendMci(const std::string& command) = 0;
};

// What the sequencer runs on. Defaults: the monotonic clock, the system's devices (built-in
// synthesizer, ALSA ports, "---"), ft.ini looked up in the configuration folder, then beside the
// program. A manual clock runs everything in the calling thread: no feeder or back-message
// thread is started, and seqRunFor drives playback.
struct SeqEnvironment {
  playback::Clock* clock = nullptr;
  playback::OutputDeviceList* devices = nullptr;
  std::string ft_ini;  // path of ft.ini; empty: the usual places
  SeqMediaHooks* media = nullptr;
};

// The settings the application applies right after opening, in the order it applies them.
struct SeqStartupSettings {
  int out_device = 0;         // index into the device list; its Count() is "---"
  int in_device = 0;          // no input devices are offered: 0 is none
  std::uint32_t track_filter = 0;  // output filter word of every track (all classes on: 0)
  std::uint32_t thru_filter = 0;
  int sync_mode = 0;
  int in_buffer = 8192;
};

// ---- Open, close, configuration
// False (after message 994) when the core's timer cannot be started.
bool seqOpen();
bool seqOpen(const SeqEnvironment& environment);
void seqClose();
bool seqIsOpen();
// Metronome, filters, thru, sync, output port map (message 953 on failure), thru port (954),
// input port (952). Returns the output map's failure bits.
int seqApplyStartupSettings(const SeqStartupSettings& settings);
void seqSetMainWindow(MessageTarget* window);
// The core (nullptr while closed): for the output list, monitors and tests.
playback::PlaybackCore* seqCore();
playback::OutputDeviceList* seqDevices();
// Records everything port `port` is sent into `device` as well (nullptr: stop).
void seqSetPortMonitor(int port, playback::MidiOutDevice* device);

// ---- Song and playback
void seqSetSong(CEditor* song);
CEditor* seqGetSong();
void seqPrepare(bool reset);
void seqApplyTrackSettings();
void seqPlayStart();
void seqPlayStop();
void seqLocate(std::uint32_t tick, bool chaseAll, bool sendPosition);
std::uint32_t seqGetPlayTime();
// On a manual clock: runs feeding passes every 10 ms of clock time (and the back messages)
// for `duration`, or until playback stops.
void seqRunFor(playback::Nanos duration);
// One round of the back-message thread's work (manual clock).
void seqPumpBackMessages();

// ---- Loop (serialised with the feeder's steps; callable while playing)
int seqSetLoopStart(std::uint32_t tick);
int seqSetLoopEnd(std::uint32_t tick);
// The song model reports a block created, moved, divided, made real or deleted.
void seqBlockChanged(int track, CBlk* block);

// ---- Tempo, transposition, tracks
int seqSetRelativeTempo(int perMille);
int seqGetTempo();
int seqGetRelativeTempo();
int seqGetRealTempo();
int seqSetTranspose(int semitones);
int seqGetTranspose();
void seqSetTrackTranspose(int track, int semitones);
int seqGetTrackTranspose(int track);
void seqSetTrackTransposeEnable(int track, bool on);
bool seqGetTrackTransposeEnable(int track);
void seqSetTrackSwitch(int track, bool on);
bool seqGetTrackSwitch(int track);
void seqSetTrackPort(int track, int port);
int seqGetTrackPort(int track);
void seqSetTrackChannel(int track, int channel);
int seqGetTrackChannel(int track);
void seqSetTrackFilter(int track, std::uint32_t bits);
void seqSetMetronome(bool on);
void seqSetSyncMode(int mode);

// Controller 123 (all notes off) and 64 (sustain) with value 0 on ports 0-3, channels 0-15:
// what the main frame does on WM_SEQ_STOPPED, and what seqPlayStop does itself when no main
// window is set.
void seqSilenceAllPorts();
// Returns once every message sent at once (smcSendShortMsg, the chase, the silencing) is out.
void seqWaitSent();

// Output filter classes (per-track word and thru filter).
inline constexpr std::uint32_t kFilterNotes = 0x03, kFilterPolyPressure = 0x04, kFilterControl = 0x08,
                               kFilterProgram = 0x10, kFilterPressure = 0x20, kFilterPitchBend = 0x40,
                               kFilterExclusive = 0x80, kFilterTempo = 0x800;

// Play-owner mask bits.
inline constexpr int kOwnNoteOff = 0x01, kOwnNoteOn = 0x02, kOwnControl = 0x08, kOwnProgram = 0x10,
                     kOwnSystem = 0x80;

}  // namespace frettle

// The exported C interface (integers are 32-bit; a window is a MessageTarget).
extern "C" {
int smcPlayStatus();
int smcRecStart();
int smcRecStop();
int smcSendShortMsg(int port, int status, int data1, int data2);
int smcSendLongMsg(int port, const std::uint8_t* bytes, int length);
int smcSetThruPort(int port);
int smcIncRrdpt();
frettle::MessageTarget* smcSetRecOwner(frettle::MessageTarget* window);
int smcSetMultiPlayOwner(frettle::MessageTarget* window, int mask);
void smcReleaseMultiPlayOwner(int slot);
}
