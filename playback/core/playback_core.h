#pragma once
// The playback core: MIDI ports, a real-time thread woken on absolute deadlines, a lock-free
// queue of timed entries (QueueEntry) that it plays in the background, and the two 512-entry
// rings of played and received messages. Only the sequencer control talks to it.
//
// Time: the queue is measured in ticks (480 per quarter note). An entry is due `delta` ticks
// after the one before it; ticks pass at the tempo in force (microseconds per quarter note,
// clamped to 20-300 BPM) scaled by the relative tempo. Each entry is sent at its own due time;
// the tick interval (4 ms) only bounds how late the thread can notice a newly queued entry.
//
// Threads: every operation may be called from any non-real-time thread. With a manual clock
// (or when the timer is not running) the core has no thread: its work runs inside the calling
// thread, and sleeping on the manual clock plays what falls due.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window_message.h"
#include "playback/core/clock.h"
#include "playback/core/midi_out_device.h"
#include "playback/core/queue_entry.h"
#include "playback/core/spsc_ring.h"

namespace frettle::playback {

inline constexpr int kCorePorts = 4;
inline constexpr int kCoreTracks = 128;  // song tracks 0-100, style parts from 101
inline constexpr std::size_t kQueueCapacity = 4096;

class PlaybackCore final : private ManualClockClient {
 public:
  // `clock` and `devices` must outlive the core. With a ManualClock the core registers itself
  // as the clock's client.
  PlaybackCore(Clock& clock, OutputDeviceList* devices);
  ~PlaybackCore() override;
  PlaybackCore(const PlaybackCore&) = delete;
  PlaybackCore& operator=(const PlaybackCore&) = delete;

  // --- Open, close
  void setCoreTicIntval(int ms);
  // Starts the timer (the real-time thread on a live clock); returns its id, 0 on failure.
  std::uint32_t CallTimeSetEvent(int delay_ms, int resolution_ms, std::uintptr_t user, int type);
  void CallTimeKillEvent(std::uint32_t id);
  // Input buffer size, long-message buffer size and long-message timeout (ms).
  int setCoreMidiPorts(int in_device, int in_buffer, int out_device, int long_buffer, int long_timeout_ms);
  void setCoreMainWnd(MessageTarget* window);
  // Closes every port.
  void setCoreMidiPortsReset();

  // --- Ports
  // map[p] is an index into the device list (its Count() means none). Returns a bit per port
  // whose device could not be opened.
  int setCoreOutPortMap(const int map[kCorePorts], int long_buffer, int long_timeout_ms);
  // Input devices are not offered; only "none" (index 0) succeeds.
  int setCoreInPort(int device, int buffer);
  int setCoreThruPort(int port);
  // A second output that receives everything port `port` is sent (the recorder), or nullptr.
  // The core does not own it; it must stay alive until replaced or the core is destroyed.
  void setCorePortMonitor(int port, MidiOutDevice* device);

  // --- Queue
  // Copies the entry; 0 when the queue is full.
  int putCoreQueData(const QueueEntry& entry);
  int getCoreQueCount() const;
  // The entries waiting in the queue, oldest first. Only while nothing consumes them (a manual
  // clock, or the queue not playing): for tests and diagnostics.
  std::vector<QueueEntry> PeekQueue() const;
  void setCoreQueplying(int on);
  int getCoreQueplying() const;
  // Flushes the queue and silences every sounding note; the flag reads non-zero until done.
  void setCoreQueAlloff(int on);
  int getCoreQueQlloff() const;
  // Empties the queue and the key table, zeroes inner time, stops playing the queue.
  void setCoreInit();

  // --- Time
  void setCoreInnerTime(std::uint32_t ticks);
  std::uint32_t getCoreInnerTime() const;  // ticks played since zeroed
  void setCoreQplaytime(std::uint32_t tick);
  std::uint32_t getCoreQplaytime() const;  // song tick of the entry now playing
  void ClrKeyTable();                      // forgets sounding notes without sending anything
  void corePlayStart();                    // the next queue start is the recorder's time origin
  void setCoreLocating(int on);
  int getCoreLocating() const;

  // --- Tempo
  void setCoreTempo(int bpm);                 // takes effect at queTimeTic
  void setCoreTempoUs(std::uint32_t usPerQuarter);  // the exact form; takes effect at queTimeTic
  void setCoreRelativeTempo(int perMille);    // takes effect at queTimeTic
  int getCoreTempo() const;                   // integer BPM
  std::uint32_t getCoreTempoUs() const;       // microseconds per quarter note
  int getCoreRelativeTempo() const;
  int getCoreRealTempo() const;  // tempo × (1000 + relative) / 1000
  void queTimeTic();

  // --- Beat (ticks per beat, per measure, tick within the measure)
  void setCoreBeat1(int ticks) { beat1_.store(ticks, std::memory_order_relaxed); }
  void setCoreMaxbeat(int ticks) { maxbeat_.store(ticks, std::memory_order_relaxed); }
  void setCoreMbeat(int tick) { mbeat_.store(tick, std::memory_order_relaxed); }
  int getCoreBeat1() const { return beat1_.load(std::memory_order_relaxed); }
  int getCoreMaxbeat() const { return maxbeat_.load(std::memory_order_relaxed); }
  int getCoreMbeat() const { return mbeat_.load(std::memory_order_relaxed); }

  // --- Metronome, sync
  void setCoreMetronome(int port, int channel, int headNote, int beatNote, int headVelocity, int beatVelocity);
  void setCoreMetroFlg(int on);
  int getCoreMetroFlg() const;
  void setCoreSyncMode(int mode);
  int getCoreSyncMode() const;

  // --- Tracks
  void setCoreTrkSw(int on, int track);
  int getCoreTrkSw(int track) const;
  void setCoreTrkTrsp(int semitones, int track);
  int getCoreTrkTrsp(int track) const;
  void setCoreTrkTrspFlg(int on, int track);
  int getCoreTrkTrspFlg(int track) const;
  int setCoregTransp(int semitones);  // returns the value set
  int getCoregTransp() const;

  // --- Direct send (goes out at once, ahead of the queue)
  int coreSendShortMsg(int port, int status, int data1, int data2);
  // `bytes` include the leading 0xF0.
  int coreSendLongMsg(int port, const std::uint8_t* bytes, std::uint32_t length);
  int getCoreInLongmsg() const;
  // Returns once every direct send made so far has gone out to the ports.
  void WaitDirectSent();
  void setCoreInLongmsg(int on);

  // --- Thru, input (kept for the input side; no input device is offered)
  void setCoreThruFlag(int on) { thru_flag_ = on; }
  void setCoreThruCh(int channel) { thru_ch_ = channel; }
  void setCoreThruFilt(std::uint32_t bits) { thru_filter_ = bits; }
  void setCoreAcceptShortMsg(int on) { accept_short_ = on; }
  void setCoreAcceptLongMsg(int on) { accept_long_ = on; }

  // --- Record, owners
  void setCoreRecFlag(int on) { rec_flag_.store(on); }
  int getCoreRecFlag() const { return rec_flag_.load(); }
  void setCorePunchIn(int on) { punch_in_ = on; }
  void setCoreRecOwner(MessageTarget* window) { rec_owner_.store(window); }
  void setCoreOwner(MessageTarget* window) { owner_.store(window); }
  MessageTarget* getCoreOwner() const { return owner_.load(); }
  const RingEntry* getCoreRecdata() const { return rec_ring_.data(); }
  int getCoreWrdpt() const { return rec_write_.load(std::memory_order_acquire); }
  int coreIncRrdpt();
  const RingEntry* getCoreBackMsg() const { return back_ring_.data(); }
  int getCoreWbmpt() const { return back_write_.load(std::memory_order_acquire); }
  int coreIncRbmpt();
  int getCoreRecError() const { return rec_error_.load(); }
  void setCoreRecError(int value) { rec_error_.store(value); }

  // --- Wave cue
  int getCoreStartWaveReq() const { return wave_req_.load(std::memory_order_acquire); }
  void setCoreStartWaveReq(int value) { wave_req_.store(value, std::memory_order_release); }

  // Posts what the real-time thread asked to be posted (WM_SEQ_MCI to the main window).
  // The sequencer's back-message thread calls it.
  void coreDeliverNotices();

  Clock& clock() { return clock_; }
  bool TimerRunning() const { return timer_id_ != 0; }
  // Messages dropped because a ring was full (played-message ring, notices).
  std::uint64_t DroppedBackEntries() const { return back_dropped_.load(); }

 private:
  struct DirectMsg {
    std::uint8_t kind = 0;  // 0 short, 1 long (in long_buffer_)
    std::uint8_t port = 0;
    std::uint8_t status = 0, data1 = 0, data2 = 0;
  };
  struct Notice {
    const std::uint8_t* text = nullptr;
    std::uint32_t length = 0;
  };
  struct KeyState {
    std::uint8_t out_key = 0;
    std::uint8_t status = 0;
    std::uint8_t port = 0;
    std::uint8_t count = 0;
  };
  struct TimeBase {
    Nanos origin_ns = 0;
    std::int64_t origin_tick = 0;
    std::int64_t num = 1;  // nanoseconds per tick = num / den
    std::int64_t den = 1;
  };

  // Request bits handled by the real-time side.
  enum : std::uint32_t {
    kReqInit = 1,
    kReqAllOff = 2,
    kReqInnerTime = 4,
    kReqClearKeys = 8,
  };

  // ManualClockClient
  Nanos NextDeadline() const override;
  void RunDue(Nanos now) override;

  void ThreadMain();
  // One pass of the real-time side; returns the next time it has work.
  Nanos Service(Nanos now);
  void ServiceInline();
  // Lets the real-time side act now: inline when it has no thread.
  void Kick();
  void Request(std::uint32_t bits);
  // Returns once the real-time side can no longer be using what was unpublished before the call.
  void WaitForQuiescence();
  void CloseAllPorts();

  Nanos TimeOfTick(std::int64_t tick) const;
  std::int64_t TickAt(Nanos t) const;
  void Rebase(Nanos at_ns, std::int64_t at_tick, std::uint32_t us_per_quarter, int relative);
  void PlayEntry(const QueueEntry& e, Nanos due, Nanos now);
  void SendShort(int port, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, const SendTime& t);
  void SendExclusive(int port, const std::uint8_t* payload, std::size_t size, const SendTime& t);
  // False when the note is not sounded (track off, key out of range).
  bool NoteOn(int track, int port, std::uint8_t status, std::uint8_t key, std::uint8_t vel, const SendTime& t);
  void NoteOff(int track, std::uint8_t key, const SendTime& t);
  void ReleaseTrack(int track, const SendTime& t);
  void ReleaseAll(const SendTime& t);
  void WriteBack(const QueueEntry& e, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, Nanos sent);

  Clock& clock_;
  ManualClock* manual_ = nullptr;
  OutputDeviceList* devices_;

  // Control side.
  std::mutex control_mutex_;  // serialises producers of direct sends and port changes
  mutable std::mutex inline_mutex_;  // serialises inline service (no real-time thread)
  std::thread thread_;
  std::atomic<bool> thread_stop_{false};
  std::atomic<bool> thread_active_{false};
  std::atomic<std::uint64_t> passes_{0};
  std::uint32_t timer_id_ = 0;
  int tick_interval_ms_ = 4;
  int in_buffer_ = 8192;
  int long_buffer_size_ = 4096;
  int long_timeout_ms_ = 2000;
  std::atomic<MessageTarget*> main_window_{nullptr};
  std::vector<std::unique_ptr<MidiOutDevice>> owned_devices_;
  std::vector<std::uint8_t> long_buffer_;
  std::uint32_t long_length_ = 0;
  int thru_flag_ = 0, thru_ch_ = -1, accept_short_ = 0, accept_long_ = 0, punch_in_ = 0;
  std::uint32_t thru_filter_ = 0;

  // Shared with the real-time side.
  std::array<std::atomic<MidiOutDevice*>, kCorePorts> port_device_{};
  std::array<std::atomic<MidiOutDevice*>, kCorePorts> port_monitor_{};
  SpscRing<QueueEntry, kQueueCapacity> queue_;
  SpscRing<DirectMsg, 1024> direct_;
  SpscRing<Notice, 256> notices_;
  std::atomic<std::uint32_t> requests_{0};
  std::atomic<std::uint32_t> pending_inner_{0};
  std::atomic<int> queplying_{0};
  std::atomic<bool> origin_pending_{true};
  std::atomic<Nanos> origin_ns_{kNoOrigin};
  std::atomic<std::uint32_t> inner_time_{0};
  std::atomic<std::uint32_t> play_time_{0};
  std::atomic<int> locating_{0};
  std::atomic<std::uint32_t> tempo_us_{500000};
  std::atomic<int> relative_{0};
  std::atomic<std::uint32_t> tempo_generation_{0};
  std::atomic<int> beat1_{480}, maxbeat_{1920}, mbeat_{0};
  std::atomic<int> metro_port_{0}, metro_ch_{9}, metro_head_note_{22}, metro_beat_note_{21};
  std::atomic<int> metro_head_vel_{100}, metro_beat_vel_{100};
  std::atomic<int> metro_flag_{0};
  std::atomic<int> sync_mode_{0};
  std::array<std::atomic<int>, kCoreTracks> track_on_{};
  std::array<std::atomic<int>, kCoreTracks> track_transpose_{};
  std::array<std::atomic<int>, kCoreTracks> track_transpose_flag_{};
  std::atomic<int> global_transpose_{0};
  std::atomic<int> in_long_{0};
  std::atomic<int> long_in_flight_{0};  // long_buffer_ is handed to the real-time side
  std::atomic<int> rec_flag_{0};
  std::atomic<MessageTarget*> rec_owner_{nullptr};
  std::atomic<MessageTarget*> owner_{nullptr};
  std::array<RingEntry, kRingEntries> rec_ring_{};
  std::atomic<int> rec_write_{0};
  std::atomic<int> rec_read_{0};
  std::array<RingEntry, kRingEntries> back_ring_{};
  std::atomic<int> back_write_{0};
  std::atomic<int> back_read_{0};
  std::atomic<std::uint64_t> back_dropped_{0};
  std::atomic<int> rec_error_{0};
  std::atomic<int> wave_req_{0};

  // Owned by the real-time side (or the inline servicer).
  TimeBase base_{};
  std::uint32_t seen_tempo_generation_ = 0;
  bool was_playing_ = false;
  std::int64_t consumed_tick_ = 0;  // due tick of the last entry taken from the queue
  std::int64_t inner_tick_ = 0;
  std::array<int, kCoreTracks> seen_track_on_{};
  std::array<std::array<KeyState, 128>, kCoreTracks> keys_{};
  int metro_sounding_note_ = -1;
  int metro_sounding_port_ = 0;
  int metro_sounding_ch_ = 9;
};

}  // namespace frettle::playback
