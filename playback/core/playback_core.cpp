/*
 * Plays a queue of timed entries to the mapped MIDI ports. Control methods store settings in
 * atomics, push direct messages or set request bits, and Service acts on them in passes. A pass
 * runs on the real-time thread while one is active, through RunDue on a manual clock, and
 * otherwise on the caller's thread through Kick or Request. Positions are kept in ticks, and base_
 * maps them to nanoseconds. Devices are swapped by clearing their pointers and waiting for
 * quiescence before the old ones are destroyed.
 */
#include "playback/core/playback_core.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace frettle::playback {
namespace {

constexpr std::uint32_t kMinTempoUs = 200000;   // 300 BPM
constexpr std::uint32_t kMaxTempoUs = 3000000;  // 20 BPM

std::uint32_t ClampTempoUs(std::uint64_t us) {
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(us, kMinTempoUs, kMaxTempoUs));
}

// Per mille added to 1000: -900 plays at a tenth of the tempo, 9000 at ten times. The lower bound
// also keeps the divisor set in Rebase above zero.
int ClampRelative(int r) { return std::clamp(r, -900, 9000); }

void SleepRealMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

PlaybackCore::PlaybackCore(Clock& clock, OutputDeviceList* devices) : clock_(clock), devices_(devices) {
  if (clock.IsManual()) {
    // The cast relies on IsManual returning true for ManualClock alone.
    manual_ = static_cast<ManualClock*>(&clock);
    manual_->SetClient(this);
  }
  for (int t = 0; t < kCoreTracks; ++t) {
    track_on_[t].store(1, std::memory_order_relaxed);
    track_transpose_flag_[t].store(1, std::memory_order_relaxed);
    // Starts equal to track_on_, so the first pass sees no switch change.
    seen_track_on_[t] = 1;
  }
  Rebase(clock.Now(), 0, 500000, 0);
}

// The thread must end before the ports close. The clock's client is cleared only if it is still
// this core, so another core that has taken over stays connected.
PlaybackCore::~PlaybackCore() {
  CallTimeKillEvent(timer_id_);
  CloseAllPorts();
  if (manual_ && manual_->client() == this) manual_->SetClient(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Open, close

void PlaybackCore::setCoreTicIntval(int ms) { tick_interval_ms_ = std::clamp(ms, 1, 100); }

// There is at most one timer, with id 1, and a repeated call returns the same id. A manual clock
// needs no thread because it drives the passes itself through RunDue. Returns 0 when the thread
// cannot be created.
std::uint32_t PlaybackCore::CallTimeSetEvent(int, int, std::uintptr_t, int) {
  if (timer_id_ != 0) return timer_id_;
  if (manual_) {
    timer_id_ = 1;
    return timer_id_;
  }
  thread_stop_.store(false);
  // Set before the thread exists, so that Kick leaves the work to it from here on; taken back if
  // creation fails.
  thread_active_.store(true);
  try {
    thread_ = std::thread(&PlaybackCore::ThreadMain, this);
  } catch (const std::system_error&) {
    thread_active_.store(false);
    return 0;
  }
  timer_id_ = 1;
  return timer_id_;
}

void PlaybackCore::CallTimeKillEvent(std::uint32_t id) {
  if (id == 0 || id != timer_id_) return;
  if (thread_.joinable()) {
    thread_stop_.store(true);
    thread_.join();
    // Cleared only after the join, so callers do not start inline passes while the thread may
    // still be in one.
    thread_active_.store(false);
  }
  timer_id_ = 0;
  ServiceInline();  // whatever was handed over while the thread was ending
}

int PlaybackCore::setCoreMidiPorts(int, int in_buffer, int, int long_buffer, int long_timeout_ms) {
  in_buffer_ = std::max(in_buffer, 512);
  long_buffer_size_ = std::max(long_buffer, 256);
  long_timeout_ms_ = std::max(long_timeout_ms, 1);
  std::lock_guard lock(control_mutex_);
  long_buffer_.reserve(static_cast<std::size_t>(long_buffer_size_));
  return 1;
}

void PlaybackCore::setCoreMainWnd(MessageTarget* window) { main_window_.store(window); }

void PlaybackCore::setCoreMidiPortsReset() { CloseAllPorts(); }

// The order matters: once the pointers are cleared, a pass may still be using a device it loaded
// before, so the devices are destroyed only after the wait.
void PlaybackCore::CloseAllPorts() {
  std::lock_guard lock(control_mutex_);
  for (auto& p : port_device_) p.store(nullptr, std::memory_order_release);
  WaitForQuiescence();
  owned_devices_.clear();
}

// ---------------------------------------------------------------------------------------------
// Ports

int PlaybackCore::setCoreOutPortMap(const int map[kCorePorts], int long_buffer, int long_timeout_ms) {
  long_buffer_size_ = std::max(long_buffer, 256);
  long_timeout_ms_ = std::max(long_timeout_ms, 1);
  std::lock_guard lock(control_mutex_);
  for (auto& p : port_device_) p.store(nullptr, std::memory_order_release);
  WaitForQuiescence();
  owned_devices_.clear();

  const int none = devices_ ? devices_->Count() : 0;
  // Bit p is set when port p has an index out of range or a device that does not open. Failures on
  // ports 0 and 1 give 3, and 0 means none failed.
  int failed = 0;
  std::array<MidiOutDevice*, kCorePorts> opened{};
  for (int p = 0; p < kCorePorts; ++p) {
    const int index = map[p];
    if (index == none) continue;
    if (!devices_ || index < 0 || index > none) {
      failed |= 1 << p;
      continue;
    }
    // A device is opened and owned once, however many ports name it. If the earlier port failed to
    // open it, the pointer is still null and the open is tried again below.
    for (int q = 0; q < p; ++q) {
      if (map[q] == index) opened[p] = opened[q];  // one device shared by several ports
    }
    if (!opened[p]) {
      std::unique_ptr<MidiOutDevice> device = devices_->Open(index);
      if (!device) {
        failed |= 1 << p;
        continue;
      }
      opened[p] = device.get();
      owned_devices_.push_back(std::move(device));
    }
  }
  // Published only when the opening is finished; the release store pairs with the acquire loads in
  // SendShort and SendExclusive.
  for (int p = 0; p < kCorePorts; ++p) port_device_[p].store(opened[p], std::memory_order_release);
  return failed;
}

int PlaybackCore::setCoreInPort(int device, int buffer) {
  in_buffer_ = std::max(buffer, 512);
  return device == 0 ? 1 : 0;
}

int PlaybackCore::setCoreThruPort(int port) {
  const int none = devices_ ? devices_->Count() : 0;
  return (port == none || (port >= 0 && port < kCorePorts)) ? 1 : 0;
}

// The core does not take ownership of the monitor. When this returns, the passes that could have
// loaded the old pointer are over, so the caller may then destroy the old monitor.
void PlaybackCore::setCorePortMonitor(int port, MidiOutDevice* device) {
  if (port < 0 || port >= kCorePorts) return;
  std::lock_guard lock(control_mutex_);
  MidiOutDevice* old = port_monitor_[port].exchange(device, std::memory_order_acq_rel);
  if (old && old != device) WaitForQuiescence();
}

// ---------------------------------------------------------------------------------------------
// Queue

int PlaybackCore::putCoreQueData(const QueueEntry& entry) { return queue_.Push(entry) ? 1 : 0; }

int PlaybackCore::getCoreQueCount() const { return static_cast<int>(queue_.Size()); }

std::vector<QueueEntry> PlaybackCore::PeekQueue() const {
  std::lock_guard lock(inline_mutex_);
  std::vector<QueueEntry> out;
  for (std::size_t i = 0, n = queue_.Size(); i < n; ++i) out.push_back(queue_.At(i));
  return out;
}

void PlaybackCore::setCoreQueplying(int on) {
  if (on) {
    queplying_.store(1, std::memory_order_release);
  } else {
    queplying_.store(0, std::memory_order_release);
  }
  Kick();
}

int PlaybackCore::getCoreQueplying() const { return queplying_.load(std::memory_order_acquire); }

// Sets the bit without waiting for it to be handled, unlike Request; getCoreQueQlloff tells
// whether it is still pending. A zero argument does nothing.
void PlaybackCore::setCoreQueAlloff(int on) {
  if (!on) return;
  requests_.fetch_or(kReqAllOff, std::memory_order_acq_rel);
  Kick();
}

int PlaybackCore::getCoreQueQlloff() const {
  return (requests_.load(std::memory_order_acquire) & kReqAllOff) ? 1 : 0;
}

void PlaybackCore::setCoreInit() {
  // Stopped before the request, so the pass that clears the queue also ends with playback off and
  // the next start rebases.
  queplying_.store(0, std::memory_order_release);
  Request(kReqInit);
}

// ---------------------------------------------------------------------------------------------
// Time

void PlaybackCore::setCoreInnerTime(std::uint32_t ticks) {
  // Relaxed is enough, because the fetch_or in Request publishes the value together with the bit.
  pending_inner_.store(ticks, std::memory_order_relaxed);
  Request(kReqInnerTime);
}

std::uint32_t PlaybackCore::getCoreInnerTime() const { return inner_time_.load(std::memory_order_acquire); }

void PlaybackCore::setCoreQplaytime(std::uint32_t tick) { play_time_.store(tick, std::memory_order_release); }

std::uint32_t PlaybackCore::getCoreQplaytime() const { return play_time_.load(std::memory_order_acquire); }

void PlaybackCore::ClrKeyTable() { Request(kReqClearKeys); }

// Makes the next start of the queue set a new origin. Without it, a queue that is stopped and
// started again keeps its old origin, unless an init has cleared it.
void PlaybackCore::corePlayStart() { origin_pending_.store(true); }

void PlaybackCore::setCoreLocating(int on) { locating_.store(on ? 1 : 0); }

int PlaybackCore::getCoreLocating() const { return locating_.load(); }

// ---------------------------------------------------------------------------------------------
// Tempo

void PlaybackCore::setCoreTempo(int bpm) {
  bpm = std::clamp(bpm, 20, 300);
  // 120 BPM is stored as 500000 microseconds per quarter. The store alone does not move the time
  // line; that takes a Rebase, which queTimeTic brings about.
  tempo_us_.store(60000000u / static_cast<std::uint32_t>(bpm), std::memory_order_release);
}

void PlaybackCore::setCoreTempoUs(std::uint32_t us) { tempo_us_.store(ClampTempoUs(us), std::memory_order_release); }

void PlaybackCore::setCoreRelativeTempo(int per_mille) {
  relative_.store(ClampRelative(per_mille), std::memory_order_release);
}

// Rounds down to whole BPM: 416667 microseconds reads as 143. Use getCoreTempoUs where the exact
// value counts.
int PlaybackCore::getCoreTempo() const {
  return static_cast<int>(60000000u / tempo_us_.load(std::memory_order_acquire));
}

std::uint32_t PlaybackCore::getCoreTempoUs() const { return tempo_us_.load(std::memory_order_acquire); }

int PlaybackCore::getCoreRelativeTempo() const { return relative_.load(std::memory_order_acquire); }

// 120 BPM with a relative tempo of -250 gives 120 * 750 / 1000 = 90.
int PlaybackCore::getCoreRealTempo() const { return getCoreTempo() * (1000 + getCoreRelativeTempo()) / 1000; }

// Service compares this counter with the last value it saw, and a difference makes it rebase on
// the stored tempo and relative tempo.
void PlaybackCore::queTimeTic() {
  tempo_generation_.fetch_add(1, std::memory_order_acq_rel);
  Kick();
}

// ---------------------------------------------------------------------------------------------
// Metronome, sync, tracks

void PlaybackCore::setCoreMetronome(int port, int channel, int head_note, int beat_note, int head_vel, int beat_vel) {
  metro_port_.store(std::clamp(port, 0, kCorePorts - 1));
  metro_ch_.store(channel & 15);
  metro_head_note_.store(head_note & 127);
  metro_beat_note_.store(beat_note & 127);
  // The velocities stay at 1 or more, because a note-on with velocity 0 is a note-off.
  metro_head_vel_.store(std::clamp(head_vel, 1, 127));
  metro_beat_vel_.store(std::clamp(beat_vel, 1, 127));
}

void PlaybackCore::setCoreMetroFlg(int on) { metro_flag_.store(on ? 1 : 0); }
int PlaybackCore::getCoreMetroFlg() const { return metro_flag_.load(); }
void PlaybackCore::setCoreSyncMode(int mode) { sync_mode_.store(mode); }
int PlaybackCore::getCoreSyncMode() const { return sync_mode_.load(); }

void PlaybackCore::setCoreTrkSw(int on, int track) {
  if (track < 0 || track >= kCoreTracks) return;
  track_on_[track].store(on ? 1 : 0, std::memory_order_release);
  // Without a thread, this pass releases the notes of a track that was just switched off.
  Kick();
}

int PlaybackCore::getCoreTrkSw(int track) const {
  return (track >= 0 && track < kCoreTracks) ? track_on_[track].load(std::memory_order_acquire) : 0;
}

void PlaybackCore::setCoreTrkTrsp(int semitones, int track) {
  if (track >= 0 && track < kCoreTracks) track_transpose_[track].store(std::clamp(semitones, -127, 127));
}

int PlaybackCore::getCoreTrkTrsp(int track) const {
  return (track >= 0 && track < kCoreTracks) ? track_transpose_[track].load() : 0;
}

void PlaybackCore::setCoreTrkTrspFlg(int on, int track) {
  if (track >= 0 && track < kCoreTracks) track_transpose_flag_[track].store(on ? 1 : 0);
}

int PlaybackCore::getCoreTrkTrspFlg(int track) const {
  return (track >= 0 && track < kCoreTracks) ? track_transpose_flag_[track].load() : 0;
}

int PlaybackCore::setCoregTransp(int semitones) {
  semitones = std::clamp(semitones, -127, 127);
  global_transpose_.store(semitones);
  return semitones;
}

int PlaybackCore::getCoregTransp() const { return global_transpose_.load(); }

// ---------------------------------------------------------------------------------------------
// Direct send

int PlaybackCore::coreSendShortMsg(int port, int status, int data1, int data2) {
  if (port < 0 || port >= kCorePorts || status < 0x80 || status > 0xFF) return 0;
  DirectMsg m;
  m.kind = 0;
  m.port = static_cast<std::uint8_t>(port);
  m.status = static_cast<std::uint8_t>(status);
  m.data1 = static_cast<std::uint8_t>(data1 & 0x7F);
  m.data2 = static_cast<std::uint8_t>(data2 & 0x7F);
  // While the thread drains a full queue, this retries for about a second and gives up the lock
  // before each sleep. Without a thread nobody else empties the queue, so the first failed push
  // leads to Kick, which runs a pass here, and one last push decides the result.
  for (int attempt = 0;; ++attempt) {
    {
      std::lock_guard lock(control_mutex_);
      if (direct_.Push(m)) break;
    }
    if (!thread_active_.load() || attempt >= 1000) {
      Kick();
      std::lock_guard lock(control_mutex_);
      if (!direct_.Push(m)) return 0;
      break;
    }
    SleepRealMs(1);
  }
  Kick();
  return 1;
}

int PlaybackCore::coreSendLongMsg(int port, const std::uint8_t* bytes, std::uint32_t length) {
  // The length counts the leading 0xF0, so the shortest message accepted is that byte and one
  // more.
  if (port < 0 || port >= kCorePorts || !bytes || length < 2 || bytes[0] != 0xF0) return 0;
  {
    std::unique_lock lock(control_mutex_);
    // The buffer is reused only once the real-time side has sent what it held.
    for (int waited = 0; long_in_flight_.load(std::memory_order_acquire); ++waited) {
      if (waited >= long_timeout_ms_) return 0;
      lock.unlock();
      // The lock is released during the wait so that other senders can go on. Without a thread,
      // Kick sends the pending message itself.
      if (thread_active_.load()) SleepRealMs(1); else Kick();
      lock.lock();
    }
    long_buffer_.assign(bytes, bytes + length);
    long_length_ = length;
    DirectMsg m;
    m.kind = 1;
    m.port = static_cast<std::uint8_t>(port);
    // Both flags are set before the push, because a pass may send the message and clear them as
    // soon as it is visible; set afterwards, they could stay at 1. long_in_flight_ guards the
    // buffer, as in_long_ can also be changed through setCoreInLongmsg.
    in_long_.store(1, std::memory_order_release);
    long_in_flight_.store(1, std::memory_order_release);
    if (!direct_.Push(m)) {
      in_long_.store(0);
      long_in_flight_.store(0);
      return 0;
    }
  }
  Kick();
  return 1;
}

// Service pops a message only after sending it, so an empty queue means the messages have been
// handed over. The loop gives up after 1000 rounds.
void PlaybackCore::WaitDirectSent() {
  for (int waited = 0; direct_.Size() != 0 && waited < 1000; ++waited) {
    if (thread_active_.load()) SleepRealMs(1); else Kick();
  }
  WaitForQuiescence();
}

int PlaybackCore::getCoreInLongmsg() const { return in_long_.load(std::memory_order_acquire); }

void PlaybackCore::setCoreInLongmsg(int on) { in_long_.store(on ? 1 : 0, std::memory_order_release); }

// ---------------------------------------------------------------------------------------------
// Rings

int PlaybackCore::coreIncRrdpt() {
  const int r = rec_read_.load(std::memory_order_relaxed);
  if (r == rec_write_.load(std::memory_order_acquire)) return 0;
  rec_read_.store((r + 1) % static_cast<int>(kRingEntries), std::memory_order_release);
  return 1;
}

int PlaybackCore::coreIncRbmpt() {
  const int r = back_read_.load(std::memory_order_relaxed);
  if (r == back_write_.load(std::memory_order_acquire)) return 0;
  // Hands the slot back to WriteBack, so the caller must have finished reading the record before
  // it advances.
  back_read_.store((r + 1) % static_cast<int>(kRingEntries), std::memory_order_release);
  return 1;
}

// Empties the notice queue even when no window is set, in which case the notices are dropped.
void PlaybackCore::coreDeliverNotices() {
  while (const Notice* n = notices_.Front()) {
    // Copied before Pop, after which the slot may be overwritten.
    Notice notice = *n;
    notices_.Pop();
    if (MessageTarget* w = main_window_.load()) {
      WindowMessage m;
      m.msg = WM_SEQ_MCI;
      // Only the pointer is posted, so the text must stay alive until the window has handled the
      // message.
      m.lparam = reinterpret_cast<LPARAM>(notice.text);
      m.wparam = notice.length;
      w->Post(m);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Real-time side

void PlaybackCore::ThreadMain() {
  sched_param param{};
  param.sched_priority = std::max(1, sched_get_priority_max(SCHED_FIFO) - 10);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // silently normal when refused
  const Nanos interval = static_cast<Nanos>(tick_interval_ms_) * kNanosPerMilli;
  while (!thread_stop_.load(std::memory_order_acquire)) {
    const Nanos now = clock_.Now();
    const Nanos next = Service(now);
    // Sleeps to the next due entry but for one interval at most. Nothing wakes the thread early,
    // so the interval bounds how long a request or direct message waits to be noticed.
    clock_.SleepUntil(std::min(next, now + interval));
  }
}

void PlaybackCore::ServiceInline() {
  std::lock_guard lock(inline_mutex_);
  Service(clock_.Now());
}

// With a thread running this does nothing, as the thread finds the change on its next pass.
// Otherwise the caller runs the pass itself.
void PlaybackCore::Kick() {
  if (!thread_active_.load()) ServiceInline();
}

// Returns after a pass has handled the bits, so the caller can rely on the new state. Each round
// checks the thread again, and if it has ended meanwhile the caller does the work. It must not be
// called on the real-time thread, which would wait for itself.
void PlaybackCore::Request(std::uint32_t bits) {
  requests_.fetch_or(bits, std::memory_order_acq_rel);
  for (;;) {
    if (!thread_active_.load()) {
      ServiceInline();
      return;
    }
    if ((requests_.load(std::memory_order_acquire) & bits) == 0) return;
    SleepRealMs(1);
  }
}

void PlaybackCore::WaitForQuiescence() {
  if (thread_active_.load()) {
    // Two more passes are needed. With the count at 10, the pass that brings it to 11 may have
    // loaded a pointer before the change; the one that reaches 12 began after it.
    const std::uint64_t start = passes_.load(std::memory_order_acquire);
    while (thread_active_.load() && passes_.load(std::memory_order_acquire) < start + 2) SleepRealMs(1);
  }
  // Waits out an inline pass on another thread. The caller must therefore not hold inline_mutex_.
  std::lock_guard lock(inline_mutex_);
}

Nanos PlaybackCore::NextDeadline() const {
  std::lock_guard lock(inline_mutex_);
  const Nanos now = clock_.Now();
  // Pending work is due at once, so the manual clock runs a pass before it moves time on.
  if (requests_.load(std::memory_order_acquire) != 0 || direct_.Size() != 0) return now;
  if (tempo_generation_.load(std::memory_order_acquire) != seen_tempo_generation_) return now;
  if (!queplying_.load(std::memory_order_acquire)) return kNoDeadline;
  // A start that no pass has seen yet is due now, because that pass fixes the time line of the
  // queue.
  if (!was_playing_) return now;
  if (const QueueEntry* e = queue_.Front()) return std::max(now, TimeOfTick(consumed_tick_ + e->delta));
  return kNoDeadline;
}

void PlaybackCore::RunDue(Nanos now) {
  std::lock_guard lock(inline_mutex_);
  Service(now);
}

// Rounds up so that TickAt gives the same tick back. At 500000 microseconds per quarter a tick
// lasts 1041666.67 ns: tick 1 falls at 1041667 and TickAt returns 1, whereas 1041666 would give 0.
// A 64-bit product would overflow after about three million ticks at the slowest tempo.
Nanos PlaybackCore::TimeOfTick(std::int64_t tick) const {
  const __int128 x = static_cast<__int128>(tick - base_.origin_tick) * base_.num;
  const __int128 q = x >= 0 ? (x + base_.den - 1) / base_.den : x / base_.den;
  return base_.origin_ns + static_cast<Nanos>(q);
}

// Gives the last whole tick reached at t; times before the origin yield the origin tick.
std::int64_t PlaybackCore::TickAt(Nanos t) const {
  if (t <= base_.origin_ns) return base_.origin_tick;
  const __int128 x = static_cast<__int128>(t - base_.origin_ns) * base_.den;
  return base_.origin_tick + static_cast<std::int64_t>(x / base_.num);
}

// Starts a new stretch of constant tempo at the given time and tick. One tick lasts num / den
// nanoseconds, with 480 ticks to the quarter: 500000 microseconds at relative 0 gives 500000000000
// / 480000. Both inputs are clamped, so neither value can be zero.
void PlaybackCore::Rebase(Nanos at_ns, std::int64_t at_tick, std::uint32_t us_per_quarter, int relative) {
  base_.origin_ns = at_ns;
  base_.origin_tick = at_tick;
  base_.num = static_cast<std::int64_t>(ClampTempoUs(us_per_quarter)) * 1'000'000;
  base_.den = 480LL * (1000 + ClampRelative(relative));
}

// Runs one pass for the time now and returns when the next queue entry is due, or kNoDeadline.
// Requests come before the queue, so that an entry which has just been cleared is not played.
Nanos PlaybackCore::Service(Nanos now) {
  // Taken before the requests are handled, so the notes released by an init still carry the old
  // origin.
  const SendTime at_now{now, now, origin_ns_.load(std::memory_order_relaxed)};

  const std::uint32_t req = requests_.load(std::memory_order_acquire);
  if (req) {
    if (req & (kReqAllOff | kReqInit)) {
      queue_.Clear();
      // The queue no longer holds the note-offs of what is sounding, so the notes are released
      // here.
      ReleaseAll(at_now);
    }
    if (req & kReqInit) {
      origin_ns_.store(kNoOrigin, std::memory_order_relaxed);
      play_time_.store(0, std::memory_order_release);
      consumed_tick_ = inner_tick_ = 0;
      inner_time_.store(0, std::memory_order_release);
    }
    if (req & kReqInnerTime) {
      const std::uint32_t v = pending_inner_.load(std::memory_order_relaxed);
      consumed_tick_ = inner_tick_ = v;
      inner_time_.store(v, std::memory_order_release);
      Rebase(now, v, tempo_us_.load(), relative_.load());
    }
    if (req & kReqClearKeys) {
      for (auto& track : keys_) track.fill(KeyState{});
    }
    // Cleared only when the work is done, since Request waits for that. Other bits set meanwhile
    // stay for the next pass.
    requests_.fetch_and(~req, std::memory_order_acq_rel);
  }

  const std::uint32_t generation = tempo_generation_.load(std::memory_order_acquire);
  if (generation != seen_tempo_generation_) {
    seen_tempo_generation_ = generation;
    // Re-base at the last whole tick so that the phase within the tick is kept.
    const std::int64_t k = was_playing_ ? TickAt(now) : inner_tick_;
    const Nanos at = was_playing_ ? TimeOfTick(k) : now;
    Rebase(at, k, tempo_us_.load(), relative_.load());
  }

  for (int t = 0; t < kCoreTracks; ++t) {
    const int on = track_on_[t].load(std::memory_order_acquire);
    if (on != seen_track_on_[t]) {
      seen_track_on_[t] = on;
      if (!on) ReleaseTrack(t, at_now);  // a note switched off mid-way must not hang
    }
  }

  while (const DirectMsg* d = direct_.Front()) {
    const DirectMsg m = *d;
    if (m.kind == 0) {
      SendShort(m.port, m.status, m.data1, m.data2, at_now);
    } else {
      // Skips the leading 0xF0, which SendExclusive leaves out: F0 7E F7 goes out as the two bytes
      // 7E F7.
      SendExclusive(m.port, long_buffer_.data() + 1, long_length_ - 1, at_now);
      in_long_.store(0, std::memory_order_release);
      // From here on coreSendLongMsg may refill the buffer, so this must follow the send.
      long_in_flight_.store(0, std::memory_order_release);
    }
    direct_.Pop();
  }

  Nanos next = kNoDeadline;
  const bool playing = queplying_.load(std::memory_order_acquire) != 0;
  if (playing && !was_playing_) {
    // The queue starts when the real-time side sees the request, so the first entries are not
    // late by the time it slept before noticing.
    const Nanos start = now;
    // The start reads the current tempo itself, so a pending tempo change counts as seen.
    seen_tempo_generation_ = tempo_generation_.load(std::memory_order_acquire);
    Rebase(start, inner_tick_, tempo_us_.load(), relative_.load());
    if (origin_pending_.exchange(false) || origin_ns_.load(std::memory_order_relaxed) == kNoOrigin) {
      origin_ns_.store(start, std::memory_order_relaxed);
    }
  }
  was_playing_ = playing;
  if (playing) {
    while (const QueueEntry* e = queue_.Front()) {
      // Deltas add up from the last entry taken: 0, 480, 0 fall on ticks 0, 480 and 480. The time
      // is worked out anew for each entry, so a tempo entry already affects the one behind it.
      const std::int64_t due = consumed_tick_ + e->delta;
      const Nanos due_ns = TimeOfTick(due);
      if (due_ns > now) {
        next = due_ns;
        break;
      }
      const QueueEntry entry = *e;
      queue_.Pop();
      // Must come before PlayEntry, because a tempo entry rebases at this tick.
      consumed_tick_ = due;
      PlayEntry(entry, due_ns, now);
    }
    // The maximum keeps the reported time from moving back and lets it run on between entries or
    // after the queue is empty.
    inner_tick_ = std::max({inner_tick_, consumed_tick_, TickAt(now)});
    inner_time_.store(static_cast<std::uint32_t>(inner_tick_), std::memory_order_release);
  }
  // Counted last, so a finished pass no longer uses the device pointers it loaded;
  // WaitForQuiescence depends on this.
  passes_.fetch_add(1, std::memory_order_acq_rel);
  return next;
}

// The monitor gets the message even when no device is mapped. The port is not checked here, so
// callers must pass one in range.
void PlaybackCore::SendShort(int port, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, const SendTime& t) {
  if (MidiOutDevice* d = port_device_[port].load(std::memory_order_acquire)) d->SendShort(status, d1, d2, t);
  if (MidiOutDevice* m = port_monitor_[port].load(std::memory_order_acquire)) m->SendShort(status, d1, d2, t);
}

void PlaybackCore::SendExclusive(int port, const std::uint8_t* payload, std::size_t size, const SendTime& t) {
  if (MidiOutDevice* d = port_device_[port].load(std::memory_order_acquire)) d->SendExclusive(payload, size, t);
  if (MidiOutDevice* m = port_monitor_[port].load(std::memory_order_acquire)) m->SendExclusive(payload, size, t);
}

// Appends a 16-byte record: song tick and microseconds since the origin, both low byte first, then
// status, data, port and track. One slot stays empty to tell a full ring from an empty one. When
// the ring is full the new record is dropped and counted, as the real-time side must not wait.
void PlaybackCore::WriteBack(const QueueEntry& e, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, Nanos sent) {
  const int w = back_write_.load(std::memory_order_relaxed);
  const int next = (w + 1) % static_cast<int>(kRingEntries);
  if (next == back_read_.load(std::memory_order_acquire)) {
    back_dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::uint8_t* b = back_ring_[w].bytes;
  const Nanos origin = origin_ns_.load(std::memory_order_relaxed);
  // An origin of 1000000 ns and a send at 3500000 ns give 2500, stored as C4 09 00 00.
  const std::uint32_t us = origin == kNoOrigin ? 0 : static_cast<std::uint32_t>((sent - origin) / 1000);
  for (int i = 0; i < 4; ++i) {
    b[i] = static_cast<std::uint8_t>(e.song_tick >> (8 * i));
    b[4 + i] = static_cast<std::uint8_t>(us >> (8 * i));
  }
  b[8] = status;
  b[9] = d1;
  b[10] = d2;
  b[11] = e.port;
  b[12] = static_cast<std::uint8_t>(e.track & 0xFF);
  b[13] = static_cast<std::uint8_t>((e.track >> 8) & 0xFF);
  b[14] = b[15] = 0;
  // Released only after the bytes are written, so a reader that sees the new index sees the whole
  // record.
  back_write_.store(next, std::memory_order_release);
}

// Returns false when nothing was sent, because the track is off or the transposed key leaves 0 to
// 127; PlayEntry then writes no record.
bool PlaybackCore::NoteOn(int track, int port, std::uint8_t status, std::uint8_t key, std::uint8_t vel, const SendTime& t) {
  if (!seen_track_on_[track]) return false;
  int out = key;
  if (track_transpose_flag_[track].load(std::memory_order_relaxed)) {
    out += track_transpose_[track].load(std::memory_order_relaxed) + global_transpose_.load(std::memory_order_relaxed);
  }
  if (out < 0 || out > 127) return false;
  // Indexed by the key before transposition. Key 60 played with +2 sounds as 62, and its note-off
  // still releases 62 if the transposition has changed since.
  KeyState& k = keys_[track][key & 127];
  // An entry remembers one sounding pitch, so a different one is released before it is
  // overwritten; otherwise it would hang.
  if (k.count > 0 && (k.out_key != out || k.status != status || k.port != port)) {
    SendShort(k.port, k.status, k.out_key, 0, t);
    k.count = 0;
  }
  k.out_key = static_cast<std::uint8_t>(out);
  k.status = status;
  k.port = static_cast<std::uint8_t>(port);
  // Stops at 255, since wrapping to 0 would make NoteOff ignore a sounding key.
  if (k.count < 255) ++k.count;
  SendShort(port, status, k.out_key, vel, t);
  return true;
}

void PlaybackCore::NoteOff(int track, std::uint8_t key, const SendTime& t) {
  KeyState& k = keys_[track][key & 127];
  if (k.count == 0) return;
  --k.count;
  // Released as a note-on with velocity 0, using the port, status and pitch stored when the note
  // began.
  SendShort(k.port, k.status, k.out_key, 0, t);
}

void PlaybackCore::ReleaseTrack(int track, const SendTime& t) {
  for (KeyState& k : keys_[track]) {
    if (k.count == 0) continue;
    SendShort(k.port, k.status, k.out_key, 0, t);
    k.count = 0;
  }
}

void PlaybackCore::ReleaseAll(const SendTime& t) {
  for (int track = 0; track < kCoreTracks; ++track) ReleaseTrack(track, t);
  // The metronome click is not in keys_, so it is released separately; -1 means that none is
  // sounding.
  if (metro_sounding_note_ >= 0) {
    SendShort(metro_sounding_port_, static_cast<std::uint8_t>(0x90 | metro_sounding_ch_),
              static_cast<std::uint8_t>(metro_sounding_note_), 0, t);
    metro_sounding_note_ = -1;
  }
}

void PlaybackCore::PlayEntry(const QueueEntry& e, Nanos due, Nanos now) {
  const SendTime t{due, now, origin_ns_.load(std::memory_order_relaxed)};
  play_time_.store(e.song_tick, std::memory_order_release);
  const int track = std::clamp<int>(e.track, 0, kCoreTracks - 1);
  // The mask keeps the port in range only while kCorePorts is a power of two.
  const int port = e.port & (kCorePorts - 1);
  const std::uint8_t status = e.status;

  if (status >= 0x80 && status <= 0xEF) {
    const std::uint8_t kind = status & 0xF0;
    if (kind == 0x90 && e.data2 > 0) {
      if (NoteOn(track, port, status, e.data1, e.data2, t)) {
        WriteBack(e, status, keys_[track][e.data1 & 127].out_key, e.data2, now);
      }
    } else if (kind == 0x90 || kind == 0x80) {
      const KeyState& k = keys_[track][e.data1 & 127];
      // There is nothing to release: the note-on was suppressed, or the note has already been
      // released.
      if (k.count == 0) return;
      const std::uint8_t out = k.out_key;
      const std::uint8_t off_status = k.status;
      NoteOff(track, e.data1, t);
      // Records the pitch and status that were actually sounding, not those of the note-off entry.
      WriteBack(e, off_status, out, 0, now);
    } else {
      SendShort(port, status, e.data1, e.data2, t);
      WriteBack(e, status, e.data1, e.data2, now);
    }
    return;
  }

  switch (status) {
    // These send nothing, but they have already moved play_time_ above.
    case entry::kEmpty:
    case entry::kTimeSig:
    case entry::kMeta:
      break;
    case entry::kBeat: {
      const bool on = e.data2 != 0;
      // The last click ends with the port, channel and note it started with, so changed settings
      // or a metronome switched off cannot leave it sounding.
      if (metro_sounding_note_ >= 0) {
        SendShort(metro_sounding_port_, static_cast<std::uint8_t>(0x90 | metro_sounding_ch_),
                  static_cast<std::uint8_t>(metro_sounding_note_), 0, t);
        metro_sounding_note_ = -1;
      }
      if (on && metro_flag_.load(std::memory_order_relaxed)) {
        const bool head = e.data1 == 0;
        metro_sounding_port_ = metro_port_.load(std::memory_order_relaxed);
        metro_sounding_ch_ = metro_ch_.load(std::memory_order_relaxed);
        metro_sounding_note_ = (head ? metro_head_note_ : metro_beat_note_).load(std::memory_order_relaxed);
        const int vel = (head ? metro_head_vel_ : metro_beat_vel_).load(std::memory_order_relaxed);
        SendShort(metro_sounding_port_, static_cast<std::uint8_t>(0x90 | metro_sounding_ch_),
                  static_cast<std::uint8_t>(metro_sounding_note_), static_cast<std::uint8_t>(vel), t);
      }
      break;
    }
    case entry::kMidiStop:
    case entry::kContinue:
      SendShort(port, status, 0, 0, t);
      WriteBack(e, status, 0, 0, now);
      break;
    case entry::kSongPos:
      SendShort(port, status, e.data1 & 0x7F, e.data2 & 0x7F, t);
      WriteBack(e, status, e.data1, e.data2, now);
      break;
    case entry::kExclusive:
      if (e.data && e.length) {
        // The entry only points at the bytes, so they must stay valid until it has been played.
        SendExclusive(port, e.data, e.length, t);
        WriteBack(e, status, 0, 0, now);
      }
      break;
    case entry::kTempo: {
      std::uint32_t us = 0;
      // Three bytes, high byte first: 07 A1 20 is 500000 microseconds. If that yields nothing,
      // length is taken as BPM, so 120 gives the same tempo; if both are zero the tempo stays.
      if (e.data) us = (std::uint32_t{e.data[0]} << 16) | (std::uint32_t{e.data[1]} << 8) | e.data[2];
      if (us == 0 && e.length > 0) us = 60000000u / e.length;
      if (us == 0) break;
      us = ClampTempoUs(us);
      tempo_us_.store(us, std::memory_order_release);
      // Rebases at the due time and not at now, so a late pass does not shift the entries that
      // follow.
      Rebase(due, consumed_tick_, us, relative_.load(std::memory_order_relaxed));
      break;
    }
    case entry::kWave:
      wave_req_.store(1, std::memory_order_release);
      break;
    case entry::kMci:
      // The notice waits in a queue for coreDeliverNotices, so this side does not block. One that
      // does not fit is counted together with the dropped records.
      if (e.data && !notices_.Push(Notice{e.data, e.length})) back_dropped_.fetch_add(1);
      break;
    default:
      break;
  }
}

}  // namespace frettle::playback
