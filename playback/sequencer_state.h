#pragma once
// The one global sequencer state shared by the sequencer control, the feeder and locate.
// Not a public header.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/editor.h"
#include "playback/core/playback_core.h"
#include "playback/devices/system_devices.h"
#include "playback/sequencer.h"

namespace frettle::seqimpl {

inline constexpr int kTracks = kTrkMax;  // 101
inline constexpr int kNoteSlots = 64;
inline constexpr int kPlayOwners = 8;
inline constexpr std::uint16_t kFreeKey = 0xFFFF;
inline constexpr int kQueueHigh = 400;  // entries; the feeder waits above this
inline constexpr std::uint32_t kLead = 480;  // feeder steps kept ahead of the core

enum CursorState : std::uint8_t { kNew = 0, kActive = 1, kFinished = 3 };

// A cursor's state as it is at the loop start.
struct LoopSnapshot {
  bool finished = true;
  std::uint32_t countdown = 0;
  const CEvnt* event = nullptr;
  EvntPos position;
};

// One block's playback cursor. A null pending event stands for the block's end (status 0xFE).
struct Cursor {
  CBlk* blk = nullptr;
  std::uint8_t state = kNew;
  EvntPos position;  // the event after the pending one
  std::uint32_t countdown = 0;
  std::uint32_t pending_tick = 0;
  const CEvnt* pending = nullptr;
  LoopSnapshot loop;
};

struct TrackFeed {
  bool has_blocks = false;
  bool changed = false;
  std::vector<Cursor> cursors;
};

struct NoteSlot {
  std::int16_t track = 0;
  std::uint16_t key = kFreeKey;
  std::uint32_t remaining = 0;
};

struct OwnerSlot {
  std::atomic<MessageTarget*> window{nullptr};
  std::atomic<int> mask{0};
};

struct SeqState {
  // Environment.
  std::unique_ptr<playback::MonotonicClock> own_clock;
  playback::Clock* clock = nullptr;
  std::unique_ptr<playback::SystemDeviceList> own_devices;
  playback::OutputDeviceList* devices = nullptr;
  std::string ft_ini;
  SeqMediaHooks* media = nullptr;
  std::unique_ptr<playback::PlaybackCore> core;

  // Control.
  bool opened = false;
  std::uint32_t timer_id = 0;
  std::atomic<MessageTarget*> main_window{nullptr};
  std::atomic<MessageTarget*> rec_owner{nullptr};
  std::array<OwnerSlot, kPlayOwners> owners;
  std::atomic<int> owner_count{0};
  std::thread back_thread;
  std::atomic<bool> back_run{false};
  int back_rec_read = 0;
  int back_read = 0;
  std::thread feeder_thread;
  std::atomic<bool> feeder_stop{false};
  bool priority_raised = false;
  int saved_nice = 0;
  CEditor* song = nullptr;
  std::array<std::atomic<std::uint8_t>, kTracks> port{};
  std::array<std::atomic<std::uint8_t>, kTracks> channel{};
  std::array<std::atomic<std::uint32_t>, kTracks> filter{};

  // Feeder (owned by whichever thread runs playback work; loop setters take the mutex).
  std::mutex feeder_mutex;
  std::array<TrackFeed, kTracks> tracks;
  int track_count = 0;
  bool any_track_changed = false;
  std::array<NoteSlot, kNoteSlots> notes;
  std::uint32_t song_tick = 0;
  std::uint32_t delta_base = 0;
  std::uint32_t last_put_base = 0;
  std::uint32_t fed_steps = 0;
  std::uint16_t step_counter = 0;
  std::uint32_t loop_start = 0;
  std::uint32_t loop_end = 0;
  bool loop_on = false;
  std::uint32_t locate_target = 0;
  int loop_tempo_bpm = 120;
  std::uint32_t loop_tempo_us = 500000;  // the exact tempo behind loop_tempo_bpm
  std::array<std::array<std::uint8_t, 3>, 256> wrap_tempo{};  // payloads of wrap tempo entries
  std::uint8_t wrap_tempo_index = 0;
  std::array<std::array<char, 272>, 256> mci{};
  std::uint8_t mci_index = 0;
  std::array<char, 272> wave_name{};  // the pending wave's name; empty when none
  bool head_on = false;
  bool beat_on = false;

  // Locate and chase.
  std::uint8_t ts_numerator = 4;
  std::uint8_t ts_power = 2;
  std::int64_t ts_tick = 0;
  std::uint32_t exclusive_bytes = 0;
};

SeqState& S();

// feeder.cpp
void PrepareFeeder(bool reset);
void PreFeed();
void FeedingPass();
void ClearPendingWave();
// Position every cursor of every track at song tick `t` (the first event at or after it).
void PositionCursors(std::uint32_t t);
// The first event whose song tick (block top + time) >= t, searched only when t <= the block's
// end; false when there is none.
bool FindEventAtOrAfter(const CBlk& blk, std::uint32_t t, EvntPos& at, const CEvnt*& event);
std::uint32_t ReadRepeatInterval(const std::string& ft_ini);
std::string DefaultFtIniPath();

// Every track's cursors are relinked from its blocks at the next feeding (the track order
// changed while playing).
void MarkAllTracksChanged();

// locate.cpp
void Locate(std::uint32_t tick, bool chase_all, bool send_position);

// sequencer.cpp
// Sleeps on the core's clock (advancing a manual clock, playing what falls due).
void SleepMs(int ms);
bool StopRequested();

}  // namespace frettle::seqimpl
