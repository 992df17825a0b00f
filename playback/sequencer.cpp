// The sequencer control: opening and closing the core, start and stop, settings, the
// back-message thread and the exported smc functions.

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <chrono>

#include "engine/seq_link.h"
#include "platform/message.h"
#include "playback/links.h"
#include "playback/sequencer_state.h"

namespace frettle::seqimpl {

// Runs playback around one shared SeqState, created on first use. seqOpen builds the clock, the
// device list and the core, seqSetSong attaches a song, and seqPlayStart fills the queue before it
// starts the feeder thread. A second thread empties the core's rings and hands recorded and played
// messages to their owners. With a manual clock neither thread exists, and seqRunFor does both
// jobs step by step. seqPlayStop joins the feeder before it silences the notes, and seqClose joins
// the other thread before it destroys the core.
SeqState& S() {
  static SeqState state;
  return state;
}

// Sleeps on the installed clock, so one must be set. Zero and negative times return at once.
// RealSleepMs goes by real time whatever clock is installed.
void SleepMs(int ms) {
  if (ms > 0) S().clock->SleepFor(static_cast<playback::Nanos>(ms) * playback::kNanosPerMilli);
}

bool StopRequested() { return S().feeder_stop.load(std::memory_order_acquire); }

namespace {

// Without a clock, as after seqClose, the answer is false.
bool Manual() { return S().clock && S().clock->IsManual(); }

void RealSleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SetThreadPriority(int below_max) {
  sched_param param{};
  // A larger argument means a lower priority: with a maximum of 99, the feeder's 30 gives 69. The
  // result never falls below 1.
  param.sched_priority = std::max(1, sched_get_priority_max(SCHED_FIFO) - below_max);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // silently normal when refused
}

void RaiseProcessPriority() {
  SeqState& s = S();
  // getpriority can return -1 as a real value, so errno has to be cleared first and tested
  // afterwards to recognise a failure.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  if (errno == 0 && setpriority(PRIO_PROCESS, 0, nice - 10) == 0) {
    s.saved_nice = nice;
    // Set only when the change took effect, so RestoreProcessPriority does nothing after a refusal
    // or on a second call.
    s.priority_raised = true;
  }
}

void RestoreProcessPriority() {
  SeqState& s = S();
  if (!s.priority_raised) return;
  setpriority(PRIO_PROCESS, 0, s.saved_nice);
  s.priority_raised = false;
}

void StartWaveIfRequested() {
  SeqState& s = S();
  if (!s.core->getCoreStartWaveReq()) return;
  // The request is cleared before the wave starts; cleared afterwards, it could wipe out a new
  // request made in the meantime.
  s.core->setCoreStartWaveReq(0);
  if (s.media) s.media->StartWave();
  s.wave_name[0] = '\0';
}

void FeederMain() {
  SetThreadPriority(30);
  while (!StopRequested()) {
    StartWaveIfRequested();
    FeedingPass();
    // About 10 ms lie between passes, slept in steps of 1 ms so that seqPlayStop, which joins this
    // thread, does not wait for the whole pause.
    for (int i = 0; i < 10 && !StopRequested(); ++i) SleepMs(1);
  }
}

// Type and mask bit of a played message for the play owners; 0 when it is not delivered.
int Classify(std::uint8_t status, std::uint8_t velocity, int& bit) {
  // The comma expression sets the mask bit and then returns the type. System messages are tested
  // by the whole status, before the channel is masked off.
  if (status >= 0xF0) return bit = kOwnSystem, 8;
  switch (status & 0xF0) {
    case 0x90:
      // A note-on with velocity 0 is a note-off by MIDI convention, so 0x93 with velocity 0 gives
      // type 2.
      if (velocity > 0) return bit = kOwnNoteOn, 1;
      return bit = kOwnNoteOff, 2;
    case 0xB0: return bit = kOwnControl, 4;
    case 0xC0: return bit = kOwnProgram, 5;
    default: return bit = 0, 0;
  }
}

// Must have one caller at a time, because back_rec_read and back_read are plain positions in the
// rings. It runs on the back thread, or through seqPumpBackMessages when that thread does not
// exist.
void PumpOnce() {
  SeqState& s = S();
  playback::PlaybackCore& core = *s.core;
  constexpr int kRing = static_cast<int>(playback::kRingEntries);

  while (core.getCoreWrdpt() != s.back_rec_read) {
    WindowMessage m;
    m.msg = WM_SEQ_MIDIDATA;
    m.lparam = s.back_rec_read;
    std::copy(core.getCoreRecdata()[s.back_rec_read].bytes, core.getCoreRecdata()[s.back_rec_read].bytes + 16,
              m.data.begin());
    MessageTarget* owner = s.rec_owner.load();
    // After a successful post the core's read position is left alone; smcIncRrdpt is the exported
    // call that moves it on. With no owner or a failed post the entry is released here, or it
    // would stay occupied.
    if (!owner || !owner->Post(m)) core.coreIncRrdpt();  // dropped
    s.back_rec_read = (s.back_rec_read + 1) % kRing;
  }
  if (core.getCoreRecError() == 1) {
    WindowMessage m;
    m.msg = WM_SEQ_RECERROR;
    MessageTarget* owner = s.rec_owner.load();
    // The error stays set until a post succeeds, so it is tried again on the next pump.
    if (owner && owner->Post(m)) core.setCoreRecError(0);
  }
  while (core.getCoreWbmpt() != s.back_read) {
    const playback::RingEntry& entry = core.getCoreBackMsg()[s.back_read];
    int bit = 0;
    const int type = Classify(entry.bytes[8], entry.bytes[10], bit);
    if (type) {
      WindowMessage m;
      m.msg = WM_SEQ_MIDIDATA;
      m.wparam = static_cast<WPARAM>(type);
      m.lparam = s.back_read;
      std::copy(entry.bytes, entry.bytes + 16, m.data.begin());
      for (OwnerSlot& slot : s.owners) {
        // The acquire matches the release in smcSetMultiPlayOwner, which stores the mask before
        // the window: whoever sees the window also sees its mask.
        MessageTarget* w = slot.window.load(std::memory_order_acquire);
        if (w && (slot.mask.load(std::memory_order_acquire) & bit)) w->Send(m);
      }
    }
    // The entry is released after the owners were called, and also when its type is not delivered;
    // otherwise the ring would fill up.
    core.coreIncRbmpt();
    s.back_read = (s.back_read + 1) % kRing;
  }
  core.coreDeliverNotices();
}

void BackMain() {
  SeqState& s = S();
  // seqClose clears back_run and joins, so this loop ends after at most one more pump and sleep.
  while (s.back_run.load(std::memory_order_acquire)) {
    PumpOnce();
    RealSleepMs(10);
  }
}

// Adapter through which the engine and the song model drive the sequencer. The calls pass to the
// seq functions, whose own checks apply: Locate, for instance, does nothing while playing.
class SequencerSeqLink final : public SeqLink {
 public:
  int PlayStatus() override { return smcPlayStatus(); }
  void PlayStop() override { seqPlayStop(); }
  void PlayStart() override { seqPlayStart(); }
  std::uint32_t GetPlayTime() override { return seqGetPlayTime(); }
  void Locate(std::uint32_t tick, bool chase_all, bool send_position) override {
    seqLocate(tick, chase_all, send_position);
  }
  void SetTrackSwitch(int track, bool on) override { seqSetTrackSwitch(track, on); }
  bool GetTrackSwitch(int track) override { return seqGetTrackSwitch(track); }
  void WaveTrackVolume(int, bool) override {}  // wave tracks are the wave side's business

  // Also while stopped: a start without a locate then relinks the changed track instead of
  // reading a block that may be gone.
  void BlockChanged(int track, CBlk* block) override { seqBlockChanged(track, block); }
  void TrackPortChanged(int track, int port) override { seqSetTrackPort(track, port); }
  void TrackChannelChanged(int track, int channel) override { seqSetTrackChannel(track, channel); }
  void TracksArranged() override;
};

class SequencerSongLink final : public SongPlaybackLink {
 public:
  void SetSong(CEditor& song) override { seqSetSong(&song); }
};

SequencerSeqLink g_seq_link;
SequencerSongLink g_song_link;
// True from seqPlayStart until seqPlayStop, even if the song has run out. The control functions
// use it to refuse work that would disturb the feeder; the feeder thread itself goes by
// feeder_stop.
bool g_playing = false;

void SequencerSeqLink::TracksArranged() {
  seqApplyTrackSettings();
  // The feeder's cursors belong to track numbers, which now name other tracks.
  if (g_playing) MarkAllTracksChanged();
}

}  // namespace
}  // namespace frettle::seqimpl

namespace frettle {

using namespace seqimpl;

SongPlaybackLink& seqSongLink() { return g_song_link; }

bool seqOpen() { return seqOpen(SeqEnvironment{}); }

bool seqOpen(const SeqEnvironment& env) {
  SeqState& s = S();
  // Testing the core as well catches an earlier open that failed at the timer: it left a core
  // behind without setting opened.
  if (s.opened || s.core) seqClose();
  // A clock or device list passed in is not owned here and must stay alive until seqClose. The
  // same environment rules decide whether threads are used.
  if (env.clock) {
    s.clock = env.clock;
  } else {
    s.own_clock = std::make_unique<playback::MonotonicClock>();
    s.clock = s.own_clock.get();
  }
  if (env.devices) {
    s.devices = env.devices;
  } else {
    s.own_devices = std::make_unique<playback::SystemDeviceList>();
    s.devices = s.own_devices.get();
  }
  s.ft_ini = env.ft_ini;
  s.media = env.media;
  // The core is given the clock itself by reference, so the clock must exist before it and outlast
  // it.
  s.core = std::make_unique<playback::PlaybackCore>(*s.clock, s.devices);
  for (int t = 0; t < kTracks; ++t) {
    s.port[static_cast<std::size_t>(t)].store(0);
    // Tracks 1-16 get channels 0-15, track 17 starts again at 0, and the master track has channel
    // 0.
    s.channel[static_cast<std::size_t>(t)].store(static_cast<std::uint8_t>(t == 0 ? 0 : (t - 1) % 16));
    s.filter[static_cast<std::size_t>(t)].store(0);
  }
  for (OwnerSlot& slot : s.owners) {
    slot.window.store(nullptr);
    slot.mask.store(0);
  }
  s.owner_count.store(0);

  s.core->setCoreTicIntval(4);
  s.timer_id = s.core->CallTimeSetEvent(4, 4, 0, 1);
  if (s.timer_id == 0) {
    ShowMessage(994, MsgIcon::Stop);
    return false;
  }
  s.opened = true;
  s.core->setCoreMidiPorts(0, 8192, 0, 4096, 2000);
  // Reading starts at the core's present write positions, so nothing older is delivered. Both must
  // be set before the back thread starts.
  s.back_rec_read = s.core->getCoreWrdpt();
  s.back_read = s.core->getCoreWbmpt();
  if (!Manual()) {
    s.back_run.store(true);
    s.back_thread = std::thread(BackMain);
  }
  SetSeqLink(&g_seq_link);
  return true;
}

void seqClose() {
  SeqState& s = S();
  if (g_playing) seqPlayStop();
  // The rest of the teardown runs even when opened is false, which clears up after a failed open
  // and makes a repeated call harmless.
  if (s.opened) {
    s.opened = false;
    if (s.timer_id) s.core->CallTimeKillEvent(s.timer_id);
    s.timer_id = 0;
    s.core->setCoreMidiPortsReset();
    s.back_run.store(false);
    // PumpOnce uses the core, so the thread must have ended before the core is destroyed below.
    if (s.back_thread.joinable()) s.back_thread.join();
  }
  // Takes the link off only if it is still this one; a link installed by someone else stays.
  if (&GetSeqLink() == &g_seq_link) SetSeqLink(nullptr);
  // The core goes first, because it was built on the clock and the device list released after it.
  s.core.reset();
  s.own_devices.reset();
  s.own_clock.reset();
  s.clock = nullptr;
  s.devices = nullptr;
  s.song = nullptr;
  s.main_window.store(nullptr);
  s.rec_owner.store(nullptr);
}

bool seqIsOpen() { return S().opened; }

playback::PlaybackCore* seqCore() { return S().core.get(); }
playback::OutputDeviceList* seqDevices() { return S().devices; }

void seqSetPortMonitor(int port, playback::MidiOutDevice* device) {
  if (S().core) S().core->setCorePortMonitor(port, device);
}

// A device that cannot be opened is reported by a message and the remaining settings are still
// applied. The result is the low four bits of the port map's answer, 0 when all went well there.
int seqApplyStartupSettings(const SeqStartupSettings& settings) {
  SeqState& s = S();
  if (!s.core) return 0;
  playback::PlaybackCore& core = *s.core;
  core.setCoreMetronome(0, 9, 22, 21, 100, 100);
  for (int t = 0; t < kTracks; ++t) seqSetTrackFilter(t, settings.track_filter);
  core.setCoreThruFlag(1);
  core.setCoreThruFilt(settings.thru_filter);
  seqSetSyncMode(settings.sync_mode);
  core.setCoreThruCh(-1);
  // The index one past the last device stands for no device: with three devices, 0-2, it is 3.
  const int none = s.devices ? s.devices->Count() : 0;
  const int map[playback::kCorePorts] = {settings.out_device, none, none, none};
  const int failed = core.setCoreOutPortMap(map, 4096, 2000) & 0x0F;
  if (failed) ShowMessage(953);
  if (smcSetThruPort(none) == 0) ShowMessage(954);
  if (core.setCoreInPort(settings.in_device, std::max(settings.in_buffer, 512)) == 0) ShowMessage(952);
  return failed;
}

void seqSetMainWindow(MessageTarget* window) {
  S().main_window.store(window);
  if (S().core) S().core->setCoreMainWnd(window);
}

// ---- Song and playback ------------------------------------------------------------------------

void seqSetSong(CEditor* song) {
  SeqState& s = S();
  if (!s.core) return;
  // The feeder reads the song, so it must have ended before the pointer changes.
  if (g_playing) seqPlayStop();
  s.core->setCoreInit();
  s.song = song;
  if (!song) return;
  seqPrepare(true);
  // Play owners do not carry over to a new song and have to register again after this call. With a
  // null song the function has already returned and they remain.
  for (OwnerSlot& slot : s.owners) {
    slot.window.store(nullptr);
    slot.mask.store(0);
  }
  s.owner_count.store(0);
  s.core->setCoreOwner(nullptr);
}

CEditor* seqGetSong() { return S().song; }

void seqPrepare(bool reset) {
  // Refused during playback, because it would reset positions the feeder thread is using.
  if (S().song && S().core && !g_playing) PrepareFeeder(reset);
}

void seqApplyTrackSettings() {
  SeqState& s = S();
  if (!s.song || !s.core) return;
  for (int t = 0; t < kTracks; ++t) {
    _EDT_TRKINFO info;
    // A track without information keeps its present settings.
    if (!s.song->GetTrkInfo(t, info)) continue;
    s.port[static_cast<std::size_t>(t)].store(info.port);
    s.channel[static_cast<std::size_t>(t)].store(info.ch & 0x0F);
    s.core->setCoreTrkTrsp(static_cast<std::int8_t>(info.transpose), t);
    s.core->setCoreTrkTrspFlg(info.transEnable ? 1 : 0, t);
    // Solo comes second and so wins over mute on a track that has both. With neither, the switch
    // stays as it was.
    if (info.mute) s.core->setCoreTrkSw(0, t);
    if (info.solo) s.core->setCoreTrkSw(1, t);
  }
}

void seqPlayStart() {
  SeqState& s = S();
  if (!s.song || !s.core || g_playing) return;
  playback::PlaybackCore& core = *s.core;
  core.ClrKeyTable();
  core.corePlayStart();
  s.fed_steps = 0;
  core.setCoreInnerTime(0);
  // Must be cleared before the thread starts, or FeederMain would leave its loop at once.
  s.feeder_stop.store(false);
  g_playing = true;
  // Fills the queue before the core begins to play, so the first events are there on time.
  PreFeed();
  RaiseProcessPriority();
  // In other sync modes playing is not switched on here.
  if (core.getCoreSyncMode() == 0) core.setCoreQueplying(1);
  if (!Manual()) s.feeder_thread = std::thread(FeederMain);
}

void seqPlayStop() {
  SeqState& s = S();
  if (!s.core) return;
  playback::PlaybackCore& core = *s.core;
  // The feeder ends first, so nothing new enters the queue after the silencing below. This
  // function must not run on the feeder thread, which would then be joining itself. It does not
  // test g_playing: a stop while idle still silences the notes and reports the stop.
  s.feeder_stop.store(true);
  if (s.feeder_thread.joinable()) s.feeder_thread.join();
  g_playing = false;
  ClearPendingWave();
  if (s.media) s.media->SendMci("close all");
  core.setCoreQueplying(0);
  core.setCoreQueAlloff(1);
  // The core clears the request when it has been carried out. The limit of 2000 steps of 1 ms,
  // about two seconds, keeps a stalled core from blocking the caller for good. A manual clock has
  // to be moved on through SleepMs, since real waiting would not advance it.
  for (int waited = 0; core.getCoreQueQlloff() && waited < 2000; ++waited) {
    if (Manual()) SleepMs(1); else RealSleepMs(1);
  }
  if (MessageTarget* w = s.main_window.load()) {
    WindowMessage m;
    m.msg = WM_SEQ_STOPPED;
    w->Post(m);
  } else {
    seqSilenceAllPorts();  // nobody else will: no main frame
  }
  RestoreProcessPriority();
}

void seqLocate(std::uint32_t tick, bool chase_all, bool send_position) {
  if (S().song && S().core && !g_playing) Locate(tick, chase_all, send_position);
}

std::uint32_t seqGetPlayTime() { return S().core ? S().core->getCoreQplaytime() : 0; }

// Goes in steps of 10 ms with the last one cut short: 25 ms become 10, 10 and 5. Under a manual
// clock each step also does the work of the missing threads; under a real one it just waits.
void seqRunFor(playback::Nanos duration) {
  SeqState& s = S();
  if (!s.core) return;
  const playback::Nanos end = s.clock->Now() + duration;
  const playback::Nanos step = 10 * playback::kNanosPerMilli;
  while (s.clock->Now() < end) {
    if (g_playing && Manual()) {
      StartWaveIfRequested();
      FeedingPass();
    }
    if (Manual()) seqPumpBackMessages();
    s.clock->SleepUntil(std::min(end, s.clock->Now() + step));
  }
}

void seqPumpBackMessages() {
  // While the back thread exists it is the rings' one reader, so the call does nothing then.
  if (S().core && !S().back_thread.joinable()) PumpOnce();
}

// ---- Tempo, transposition, tracks ---------------------------------------------------------------

int seqSetRelativeTempo(int r) {
  playback::PlaybackCore* core = S().core.get();
  if (!core) return 0;
  core->setCoreRelativeTempo(r);
  // The new tempo factor is followed by queTimeTic, as after a tempo change in the chase.
  core->queTimeTic();
  return core->getCoreRelativeTempo();
}

int seqGetTempo() { return S().core ? S().core->getCoreTempo() : 0; }
int seqGetRelativeTempo() { return S().core ? S().core->getCoreRelativeTempo() : 0; }
int seqGetRealTempo() { return S().core ? S().core->getCoreRealTempo() : 0; }

int seqSetTranspose(int semitones) {
  // The cast reads the core's value as a signed byte, so a transposition of -1 held as 255 comes
  // back as -1.
  return S().core ? static_cast<std::int8_t>(S().core->setCoregTransp(semitones)) : 0;
}

int seqGetTranspose() { return S().core ? static_cast<std::int8_t>(S().core->getCoregTransp()) : 0; }

void seqSetTrackTranspose(int track, int semitones) {
  if (S().core) S().core->setCoreTrkTrsp(semitones, track);
}

int seqGetTrackTranspose(int track) {
  return S().core ? static_cast<std::int8_t>(S().core->getCoreTrkTrsp(track)) : 0;
}

void seqSetTrackTransposeEnable(int track, bool on) {
  if (S().core) S().core->setCoreTrkTrspFlg(on ? 1 : 0, track);
}

bool seqGetTrackTransposeEnable(int track) { return S().core && S().core->getCoreTrkTrspFlg(track); }

void seqSetTrackSwitch(int track, bool on) {
  if (S().core) S().core->setCoreTrkSw(on ? 1 : 0, track);
}

// Without a core a track counts as switched on.
bool seqGetTrackSwitch(int track) { return !S().core || S().core->getCoreTrkSw(track); }

void seqSetTrackPort(int track, int port) {
  // Works without a core too, but seqOpen puts ports, channels and filters back to their defaults,
  // so values set earlier are lost.
  if (track >= 0 && track < kTracks) S().port[static_cast<std::size_t>(track)].store(static_cast<std::uint8_t>(port));
}

int seqGetTrackPort(int track) {
  return track >= 0 && track < kTracks ? S().port[static_cast<std::size_t>(track)].load() : 0;
}

void seqSetTrackChannel(int track, int channel) {
  // A channel outside 0-15 is ignored here, whereas seqApplyTrackSettings keeps its low four bits.
  if (track >= 0 && track < kTracks && channel >= 0 && channel < 16)
    S().channel[static_cast<std::size_t>(track)].store(static_cast<std::uint8_t>(channel));
}

int seqGetTrackChannel(int track) {
  return track >= 0 && track < kTracks ? S().channel[static_cast<std::size_t>(track)].load() : 0;
}

void seqSetTrackFilter(int track, std::uint32_t bits) {
  if (track >= 0 && track < kTracks) S().filter[static_cast<std::size_t>(track)].store(bits);
}

void seqSetMetronome(bool on) {
  if (S().core) S().core->setCoreMetroFlg(on ? 1 : 0);
}

void seqSetSyncMode(int mode) {
  if (S().core) S().core->setCoreSyncMode(mode);
}

void seqWaitSent() {
  if (S().core) S().core->WaitDirectSent();
}

void seqSilenceAllPorts() {
  for (int port = 0; port < playback::kCorePorts; ++port) {
    for (int ch = 0; ch < 16; ++ch) {
      smcSendShortMsg(port, 0xB0 + ch, 123, 0);
      // Raising the hold pedal is needed besides all notes off, since released notes go on
      // sounding while the pedal is down.
      smcSendShortMsg(port, 0xB0 + ch, 64, 0);
    }
  }
}

}  // namespace frettle

// ---- The exported C interface ----------------------------------------------------------------------

using frettle::seqimpl::S;

extern "C" {

int smcPlayStatus() { return S().core ? (S().core->getCoreQueplying() & 0xFF) : 0; }

int smcRecStart() {
  if (!S().core) return 0;
  S().core->setCoreRecFlag(1);
  return 1;
}

int smcRecStop() {
  if (!S().core) return 0;
  S().core->setCoreRecFlag(0);
  return 1;
}

int smcSendShortMsg(int port, int status, int data1, int data2) {
  return S().core ? S().core->coreSendShortMsg(port, status, data1, data2) : 0;
}

int smcSendLongMsg(int port, const std::uint8_t* bytes, int length) {
  // Lengths of zero or less are refused before the conversion to unsigned, which would turn -1
  // into a huge count.
  if (!S().core || length <= 0) return 0;
  return S().core->coreSendLongMsg(port, bytes, static_cast<std::uint32_t>(length));
}

int smcSetThruPort(int port) { return S().core ? S().core->setCoreThruPort(port) : 0; }

int smcIncRrdpt() { return S().core ? S().core->coreIncRrdpt() : 0; }

frettle::MessageTarget* smcSetRecOwner(frettle::MessageTarget* window) {
  if (S().core) S().core->setCoreRecOwner(window);
  S().rec_owner.store(window);
  return window;
}

// Takes the first free slot and returns its number, which smcReleaseMultiPlayOwner needs later, or
// -1 when all are in use. The mask is stored before the window, so the pump never pairs a new
// window with the slot's old mask.
int smcSetMultiPlayOwner(frettle::MessageTarget* window, int mask) {
  auto& s = S();
  for (int i = 0; i < frettle::seqimpl::kPlayOwners; ++i) {
    auto& slot = s.owners[static_cast<std::size_t>(i)];
    if (slot.window.load()) continue;
    slot.mask.store(mask, std::memory_order_release);
    slot.window.store(window, std::memory_order_release);
    // fetch_add returns the count before the addition, so 0 means the first owner, the one that is
    // also given to the core.
    if (s.owner_count.fetch_add(1) == 0 && s.core) s.core->setCoreOwner(window);
    return i;
  }
  return -1;
}

void smcReleaseMultiPlayOwner(int slot) {
  auto& s = S();
  if (slot < 0 || slot >= frettle::seqimpl::kPlayOwners) return;
  auto& owner = s.owners[static_cast<std::size_t>(slot)];
  // A slot already free is left alone, so a second release does not lower the count again.
  if (!owner.window.load()) return;
  owner.window.store(nullptr, std::memory_order_release);
  owner.mask.store(0, std::memory_order_release);
  // fetch_sub returns the old count, hence the extra -1. When the last owner has gone, the core's
  // owner is taken off too.
  if (s.owner_count.fetch_sub(1) - 1 <= 0) {
    s.owner_count.store(0);
    if (s.core) s.core->setCoreOwner(nullptr);
  }
}

}  // extern "C"
