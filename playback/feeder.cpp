// The event feeder: turns the song's events into queue entries a few hundred ticks ahead of
// what the core plays, one tick per step, with notes timed by the note table, loops replayed
// from snapshots and beat markers for the metronome.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

#include "playback/sequencer_state.h"

namespace frettle::seqimpl {
namespace {

using playback::QueueEntry;
namespace entry = playback::entry;

std::uint32_t SongTickOf(const CBlk& blk, const CEvnt& e) { return blk.GetTimeTop() + e.GetTime(); }

bool Filtered(int track, std::uint32_t cls) {
  return (S().filter[static_cast<std::size_t>(track)].load(std::memory_order_relaxed) & cls) != 0;
}

// ---- Putting entries --------------------------------------------------------------------------

void Put(QueueEntry& e) {
  // Stamps the entry with its track's port, the song tick and the steps passed since the entry
  // before it. The first entry of a step carries the whole gap and the others carry 0: after an
  // entry at base 10, two at base 13 get deltas 3 and 0.
  SeqState& s = S();
  const int track = std::clamp<int>(e.track, 0, kTracks - 1);
  e.port = s.port[static_cast<std::size_t>(track)].load(std::memory_order_relaxed);
  e.song_tick = s.song_tick;
  e.delta = s.delta_base - s.last_put_base;
  s.last_put_base = s.delta_base;
  // Waits until the core has drained the queue down to the mark, starting the core if it is
  // stopped, since otherwise the wait might not end. A stop request ends the wait without queueing
  // the entry.
  while (s.core->getCoreQueCount() > kQueueHigh) {
    if (StopRequested()) return;
    if (!s.core->getCoreQueplying()) s.core->setCoreQueplying(1);
    SleepMs(1);
  }
  s.core->putCoreQueData(e);
}

std::uint8_t ChannelStatus(int track, std::uint8_t kind) {
  return static_cast<std::uint8_t>((kind & 0xF0) | (S().channel[static_cast<std::size_t>(track)].load() & 0x0F));
}

void PutShort(int track, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  QueueEntry e;
  e.track = static_cast<std::int16_t>(track);
  e.length = 3;
  e.status = status;
  e.data1 = d1;
  e.data2 = d2;
  Put(e);
}

void PutChannel(int track, std::uint8_t kind, std::uint8_t d1, std::uint8_t d2) {
  PutShort(track, ChannelStatus(track, kind), d1, d2);
}

// System statuses all go on track 0 with the master track's channel 0.
void PutSystem(std::uint8_t status, std::uint8_t d1 = 0, std::uint8_t d2 = 0) { PutShort(0, status, d1, d2); }

// The entry takes the pointer as given, so callers that build their text or bytes here pass
// buffers held in the sequencer state, not locals.
void PutLong(int track, std::uint8_t type, const std::uint8_t* data, std::uint32_t length) {
  QueueEntry e;
  e.track = static_cast<std::int16_t>(track);
  e.status = type;
  e.length = length;
  e.data = data;
  Put(e);
}

// In a tempo entry the length field holds the BPM, not a byte count, and the payload may be null.
void PutTempo(int track, int bpm, const std::uint8_t* payload) {
  QueueEntry e;
  e.track = static_cast<std::int16_t>(track);
  e.status = entry::kTempo;
  e.length = static_cast<std::uint32_t>(bpm);
  e.data = payload;
  Put(e);
}

// ---- Notes ----------------------------------------------------------------------------------

void PlayNote(int track, const CEvnt& e) {
  SeqState& s = S();
  for (NoteSlot& slot : s.notes) {
    if (slot.key != kFreeKey) continue;
    slot.track = static_cast<std::int16_t>(track);
    slot.key = e.GetPost1();
    // A gate time of 0 would never count down and leave the note sounding until the next stop;
    // it is released at the next step instead.
    slot.remaining = std::max<std::uint32_t>(e.GetGateTime(), 1);
    PutChannel(track, 0x90, e.GetPost1(), e.GetPost2());
    return;
  }
  // Every slot taken: the note is not played at all.
}

void ReleaseAllNotes() {
  for (NoteSlot& slot : S().notes) {
    if (slot.key == kFreeKey) continue;
    PutChannel(slot.track, 0x90, static_cast<std::uint8_t>(slot.key), 0);
    slot.key = kFreeKey;
  }
}

// Runs before the tracks in a step, so a note of gate 3 started in step 10 is released in step 13,
// and that release goes out ahead of a new note on the same key.
void CountDownNotes() {
  for (NoteSlot& slot : S().notes) {
    if (slot.key == kFreeKey || slot.remaining == 0) continue;
    if (--slot.remaining == 0) {
      PutChannel(slot.track, 0x90, static_cast<std::uint8_t>(slot.key), 0);
      slot.key = kFreeKey;
    }
  }
}

// ---- Tempo values -----------------------------------------------------------------------------

std::uint32_t PayloadNumber(const CEvnt& e) {
  // Reads up to four bytes, most significant first: 07 A1 20 gives 500000, and an empty payload
  // gives 0.
  std::uint32_t v = 0;
  const std::uint8_t* p = e.GetData();
  for (std::uint32_t i = 0; i < e.GetSzData() && i < 4; ++i) v = (v << 8) | p[i];
  return v;
}

// ---- Playing one event ------------------------------------------------------------------------

void PlayMeta(int track, const CEvnt& e) {
  SeqState& s = S();
  const std::uint8_t type = e.GetMetaType();
  if (type == 0x51 && !Filtered(track, kFilterTempo)) {
    const std::uint32_t us = PayloadNumber(e);
    if (us == 0) return;  // no tempo can be had from it: nothing is queued
    const int bpm = std::clamp<int>(static_cast<int>(60000000u / us), 20, 300);
    // Remembers the last tempo met up to the loop start, which FeederStep queues again at the
    // wrap; tempos later in the loop must not replace it.
    if (s.song_tick <= s.loop_start) {
      s.loop_tempo_bpm = bpm;
      s.loop_tempo_us = std::clamp<std::uint32_t>(us, 200000, 3000000);
    }
    // The core reads the exact tempo from the 3-byte payload; other lengths carry the BPM only.
    PutTempo(track, bpm, e.GetSzData() == 3 ? e.GetData() : nullptr);
    return;
  }
  if (type == 0x58) {
    PutLong(track, entry::kTimeSig, e.GetData(), e.GetSzData());
    if (e.GetSzData() >= 2) {
      // The second byte is a power of two and 1920 ticks make a whole note, so 6/8 gives a beat of
      // 1920 >> 3 = 240 and a measure of 1440. Capping the shift at 10 keeps the beat at 1 tick or
      // more.
      const int beat = 1920 >> std::min<int>(e.GetData()[1], 10);
      s.core->setCoreBeat1(beat);
      s.core->setCoreMaxbeat(e.GetData()[0] * beat);
      // Restarts the measure; BeatMarkers runs after the tracks in the same step, so it marks this
      // tick as a measure's head.
      s.core->setCoreMbeat(0);
    }
    return;
  }
  PutLong(track, entry::kMeta, e.GetData(), e.GetSzData());
}

void PlayWave(int track, const CEvnt& e) {
  SeqState& s = S();
  if (s.wave_name[0] != '\0') return;  // a wave is pending: the event is skipped
  const std::string& name = e.GetFileName();
  const std::size_t n = std::min(name.size(), s.wave_name.size() - 1);
  std::memcpy(s.wave_name.data(), name.data(), n);
  s.wave_name[n] = '\0';
  if (s.media && s.media->PrepareWave(std::string(s.wave_name.data(), n))) {
    PutLong(track, entry::kWave, reinterpret_cast<const std::uint8_t*>(s.wave_name.data()),
            static_cast<std::uint32_t>(n));
  } else {
    s.wave_name[0] = '\0';
  }
}

void PlayMci(int track, const CEvnt& e) {
  SeqState& s = S();
  // The command, a blank and the file name; cut to the buffer (file names are used whole here:
  // there are no short names on this platform).
  std::string text = e.GetMciCommand() + " " + e.GetFileName();
  // Each command takes the next buffer, so the text a queued entry points at is not overwritten by
  // the command right after it. The index wraps from 255 to 0.
  std::array<char, 272>& buf = s.mci[s.mci_index];
  const std::size_t n = std::min(text.size(), buf.size() - 1);
  std::memcpy(buf.data(), text.data(), n);
  buf[n] = '\0';
  PutLong(track, entry::kMci, reinterpret_cast<const std::uint8_t*>(buf.data()), static_cast<std::uint32_t>(n));
  s.mci_index = static_cast<std::uint8_t>(s.mci_index + 1);
}

// Plays the cursor's pending event; returns false when it was the end of the block.
void PlayPending(int track, Cursor& c) {
  // The outcome is reported through c.state: kFinished tells FeedTrack to stop instead of
  // advancing the cursor.
  if (!c.pending) {
    c.state = kFinished;
    return;
  }
  const CEvnt& e = *c.pending;
  const std::uint8_t status = e.GetStatus();
  const std::uint8_t kind = status & 0xF0;
  if (status == 0xF0 || status == 0xF7) {
    if (!Filtered(track, kFilterExclusive)) PutLong(track, entry::kExclusive, e.GetData(), e.GetSzData());
    return;
  }
  if (status == 0xFF) {
    if (track == 0) PlayMeta(track, e);
    return;
  }
  if (status == 0xFE) {
    c.state = kFinished;
    return;
  }
  switch (kind) {
    case 0x90:
      if (!Filtered(track, kFilterNotes)) PlayNote(track, e);
      return;
    case 0xA0:
      if (!Filtered(track, kFilterPolyPressure)) PutChannel(track, kind, e.GetPost1(), e.GetPost2());
      return;
    case 0xB0:
      if (!Filtered(track, kFilterControl)) PutChannel(track, kind, e.GetPost1(), e.GetPost2());
      return;
    case 0xD0:
      if (!Filtered(track, kFilterPressure)) PutChannel(track, kind, e.GetPost1(), e.GetPost2());
      return;
    case 0xE0:
      if (!Filtered(track, kFilterPitchBend)) PutChannel(track, kind, e.GetPost1(), e.GetPost2());
      return;
    case 0xC0:
      if (!Filtered(track, kFilterProgram)) PutChannel(track, kind, e.GetPost1(), 0);
      return;
    case 0x10:
    case 0x20:
      // Kind 0x10 is an NRPN (controllers 99 and 98) and 0x20 an RPN (101 and 100). The parameter
      // bytes go first because data entry, controller 6, applies to the parameter selected last.
      if (!Filtered(track, kFilterControl)) {
        const std::uint8_t msb = kind == 0x10 ? 99 : 101;
        const std::uint8_t lsb = kind == 0x10 ? 98 : 100;
        PutChannel(track, 0xB0, msb, e.GetPost1());
        PutChannel(track, 0xB0, lsb, e.GetPost2());
        PutChannel(track, 0xB0, 6, e.GetPost3());
      }
      return;
    case 0x30:
      // The bank select controllers, 0 and 32, must come before the program change, which is what
      // puts the new bank into use.
      if (!Filtered(track, kFilterProgram)) {
        PutChannel(track, 0xB0, 0, e.GetPost1());
        PutChannel(track, 0xB0, 32, e.GetPost2());
        PutChannel(track, 0xC0, e.GetPost3(), 0);
      }
      return;
    case 0x40:
      PlayWave(track, e);
      return;
    case 0x50:
      PlayMci(track, e);
      return;
    case 0x60:
      // The exclusive message is queued ahead of the note so that it arrives before the note
      // starts; the note filter holds back both.
      if (!Filtered(track, kFilterNotes)) {
        PutLong(track, entry::kExclusive, e.GetData(), e.GetSzData());
        PlayNote(track, e);
      }
      return;
    default:
      PutLong(track, status, e.GetData(), e.GetSzData());
      return;
  }
}

// Moves to the block's next event and counts the ticks from the one just played: from 480 to 720
// gives 240. An event at the same tick gives 0, which keeps FeedTrack's loop going within the
// step. Events must be in time order, or the unsigned difference would wrap.
void Advance(Cursor& c) {
  if (!c.position) {
    c.pending = nullptr;  // the end of the block (0xFE)
    c.countdown = 1;
    return;
  }
  const CEvnt* e = c.blk->GetNext(c.position);
  const std::uint32_t tick = SongTickOf(*c.blk, *e);
  c.countdown = tick - c.pending_tick;
  c.pending_tick = tick;
  c.pending = e;
}

void TakeSnapshot(Cursor& c, std::uint32_t loop_start) {
  EvntPos at;
  const CEvnt* e = nullptr;
  if (c.blk && FindEventAtOrAfter(*c.blk, loop_start, at, e)) {
    c.loop.finished = false;
    // The added 1 is for the wrap step itself, which restores the snapshot and then counts down:
    // with a loop start of 1920, an event at 1920 gets 1 and plays in that step, while one at 2000
    // gets 81 and plays 80 steps later.
    c.loop.countdown = SongTickOf(*c.blk, *e) - loop_start + 1;
    c.loop.event = e;
    c.loop.position = at;
    c.blk->GetNext(c.loop.position);
  } else {
    c.loop = LoopSnapshot{};
  }
}

// Relinks a changed track's cursors from its blocks; new cursors start at song tick t.
void RebuildTrack(int track, std::uint32_t t) {
  SeqState& s = S();
  TrackFeed& feed = s.tracks[static_cast<std::size_t>(track)];
  CTrk* trk = s.song->GetTrk(track);
  std::vector<Cursor> rebuilt;
  if (trk) {
    for (BlkPos bp = trk->GetHeadPos(); bp;) {
      CBlk* blk = trk->GetNext(bp);
      auto old = std::find_if(feed.cursors.begin(), feed.cursors.end(), [&](const Cursor& c) { return c.blk == blk; });
      // A block that did not change keeps its cursor and so its place in the song. A cursor reset
      // by seqBlockChanged no longer names its block, so that block gets a fresh one.
      if (old != feed.cursors.end() && old->state != kNew) {
        rebuilt.push_back(*old);
        continue;
      }
      Cursor c;
      c.blk = blk;
      EvntPos at;
      const CEvnt* e = nullptr;
      if (FindEventAtOrAfter(*blk, t, at, e)) {
        const std::uint32_t tick = SongTickOf(*blk, *e);
        c.state = kActive;
        c.pending = e;
        c.position = at;
        blk->GetNext(c.position);
        c.countdown = tick - t + 2;
        c.pending_tick = tick + 1;
        if (s.loop_on) TakeSnapshot(c, s.loop_start);
      }
      rebuilt.push_back(c);
    }
  }
  feed.cursors = std::move(rebuilt);
  feed.has_blocks = !feed.cursors.empty();
  feed.changed = false;
  if (feed.has_blocks) s.track_count = std::max(s.track_count, track + 1);
}

void RebuildChangedTracks() {
  SeqState& s = S();
  if (!s.any_track_changed) return;
  s.any_track_changed = false;
  for (int t = 0; t < kTracks; ++t) {
    if (s.tracks[static_cast<std::size_t>(t)].changed) RebuildTrack(t, s.song_tick);
  }
}

void FeedTrack(int track, bool wrap) {
  SeqState& s = S();
  for (Cursor& c : s.tracks[static_cast<std::size_t>(track)].cursors) {
    if (wrap) {
      if (c.loop.finished) {
        c.state = kFinished;
      } else {
        c.state = kActive;
        c.countdown = c.loop.countdown;
        c.pending = c.loop.event;
        c.position = c.loop.position;
        // Turns the countdown back into the event's song tick, from which Advance measures the
        // next gap: 81 + 1920 - 1 = 2000.
        c.pending_tick = c.loop.countdown + s.loop_start - 1;
      }
    }
    if (c.state == kNew) continue;  // a changed block not yet positioned stays silent
    // A finished cursor counts on too; the state test below keeps it silent until a wrap revives
    // it.
    --c.countdown;
    while (c.countdown == 0 && c.state != kFinished) {
      PlayPending(track, c);
      if (c.state == kFinished) break;
      Advance(c);
    }
  }
  // This must stay after the loop: a rebuild replaces the cursor vector, which would leave the
  // loop's reference dangling.
  RebuildChangedTracks();
}

void BeatMarkers() {
  // The position in the measure is kept in the core. In the entries data1 is 0 for the measure's
  // head and 1 for other beats, and data2 is 1 for on and 0 for off. In 4/4, with a beat of 480
  // and a measure of 1920, the head comes on at 0, beats at 480, 960 and 1440, and each goes off
  // 20 ticks later.
  SeqState& s = S();
  const int m = s.core->getCoreMbeat();
  const int measure = s.core->getCoreMaxbeat();
  const int beat = s.core->getCoreBeat1();
  if (m == 0) {
    PutSystem(entry::kBeat, 0, 1);
    s.head_on = true;
  } else if (beat > 0 && m % beat == 0) {
    PutSystem(entry::kBeat, 1, 1);
    s.beat_on = true;
  }
  // The measure test also turns marks off when a beat is 20 ticks or shorter, where m % beat can
  // never be 20. The flags ensure that only a mark that is on gets turned off.
  if ((beat > 0 && m % beat == 20) || (measure > 0 && m % measure == 20)) {
    if (s.head_on) {
      PutSystem(entry::kBeat, 0, 0);
      s.head_on = false;
    }
    if (s.beat_on) {
      PutSystem(entry::kBeat, 1, 0);
      s.beat_on = false;
    }
  }
  s.core->setCoreMbeat(m + 1);
  if (m + 1 >= measure) s.core->setCoreMbeat(0);
}

void FeederStep() {
  SeqState& s = S();
  std::lock_guard lock(s.feeder_mutex);
  ++s.delta_base;
  ++s.song_tick;
  ++s.fed_steps;
  const std::uint16_t taken = s.step_counter++;
  // Queues an empty entry every 64 steps, so that in a silent passage the delta carried by one
  // entry stays at 64 or less.
  if ((taken & 0x3F) == 0) PutSystem(entry::kEmpty);

  const bool wrap = s.loop_on && s.song_tick + 1 == s.loop_end;
  if (wrap) {
    // Notes, waves and MCI playback begun before the loop's end must not sound on after the jump
    // back.
    ReleaseAllNotes();
    ClearPendingWave();
    if (s.media) s.media->SendMci("close all");
    // The tempo in force at the loop start, exact: the entry carries its 3-byte payload.
    std::array<std::uint8_t, 3>& payload = s.wrap_tempo[s.wrap_tempo_index];
    s.wrap_tempo_index = static_cast<std::uint8_t>(s.wrap_tempo_index + 1);
    payload = {static_cast<std::uint8_t>(s.loop_tempo_us >> 16), static_cast<std::uint8_t>(s.loop_tempo_us >> 8),
               static_cast<std::uint8_t>(s.loop_tempo_us)};
    PutTempo(0, s.loop_tempo_bpm, payload.data());
  }
  CountDownNotes();
  for (int t = 0; t < s.track_count; ++t) {
    if (s.tracks[static_cast<std::size_t>(t)].has_blocks) FeedTrack(t, wrap);
  }
  if (wrap) {
    if (s.core->getCoreSyncMode() == 0) {
      const int interval = static_cast<int>(ReadRepeatInterval(s.ft_ini));
      PutSystem(entry::kMidiStop);
      if (interval > 0) SleepMs(interval);
      // Set before the song position entry, because Put stamps each entry with song_tick and this
      // one must carry the loop start.
      s.song_tick = s.loop_start;
      PutSystem(entry::kSongPos, 0, 0);
      if (interval > 0) SleepMs(interval);
      PutSystem(entry::kContinue);
    }
    s.song_tick = s.loop_start;
  }
  BeatMarkers();
}

bool QueueFull() { return S().core->getCoreQueCount() > kQueueHigh; }

}  // namespace

// ---- Searching ---------------------------------------------------------------------------------

bool FindEventAtOrAfter(const CBlk& blk, std::uint32_t t, EvntPos& at, const CEvnt*& event) {
  // Before the block's top the head event is the answer; inside the block the lookup uses block
  // time, so top 1920 and t 2000 search at 80. Past the end, or with no event found, both outputs
  // stay untouched.
  if (t > blk.GetTimeEnd()) return false;
  const std::uint32_t top = blk.GetTimeTop();
  EvntPos p = t >= top ? blk.GetRealBlk() ? blk.GetRealBlk()->GetTimePos(t - top) : EvntPos() : blk.GetHeadPos();
  if (!p) return false;
  at = p;
  event = p.Element();
  return true;
}

// ---- ft.ini -----------------------------------------------------------------------------------

std::string DefaultFtIniPath() {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = std::string(home) + "/.config";
  }
  if (!config.empty()) {
    std::string path = config + "/VELMOR/ft.ini";
    if (std::ifstream(path).good()) return path;
  }
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<std::size_t>(n));
    // Keeps the slash, so /opt/app/player becomes /opt/app/. The path is returned without checking
    // that the file exists.
    dir.erase(dir.find_last_of('/') + 1);
    return dir + "ft.ini";
  }
  return "ft.ini";
}

// The integer "Repeat Interval" of section "Midi Sync" (names compared without case, as the
// profile functions do); 0 when the file, the section or the key is absent.
std::uint32_t ReadRepeatInterval(const std::string& ft_ini) {
  // The file is read anew on each call, and FeederStep calls at a wrap, so an edited interval
  // applies from the next wrap.
  std::ifstream in(ft_ini.empty() ? DefaultFtIniPath() : ft_ini);
  if (!in) return 0;
  auto lower = [](std::string v) {
    for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return v;
  };
  auto trim = [](std::string v) {
    const auto b = v.find_first_not_of(" \t\r");
    const auto e = v.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
  };
  bool in_section = false;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // In "[Midi Sync]" the closing bracket is at 10, so 9 characters from position 1 give the
      // name; without a bracket the rest of the line is taken.
      in_section = lower(trim(line.substr(1, line.find(']') - 1))) == "midi sync";
      continue;
    }
    const auto eq = line.find('=');
    if (!in_section || eq == std::string::npos || lower(trim(line.substr(0, eq))) != "repeat interval") continue;
    const std::string value = trim(line.substr(eq + 1));
    std::uint32_t v = 0;
    for (char ch : value) {
      if (ch < '0' || ch > '9') break;
      // Capping at each digit rules out overflow: 99999 gives 10000. Reading stops at the first
      // other character, so "250 ms" gives 250 and "-5" gives 0.
      v = std::min<std::uint32_t>(v * 10 + static_cast<std::uint32_t>(ch - '0'), 10000);
    }
    return v;
  }
  return 0;
}

// ---- Operations --------------------------------------------------------------------------------

void ClearPendingWave() {
  SeqState& s = S();
  if (s.media) s.media->StopWave();
  s.wave_name[0] = '\0';
}

void PrepareFeeder(bool reset) {
  SeqState& s = S();
  CEditor& song = *s.song;
  for (NoteSlot& slot : s.notes) slot = NoteSlot{};

  // With reset, the ports, channels and transpositions stored in the song replace the current
  // ones; without it, the current ones stay.
  if (reset) {
    for (int t = 0; t < kTracks; ++t) {
      _EDT_TRKINFO info;
      if (!song.GetTrkInfo(t, info)) continue;
      s.core->setCoreTrkSw(1, t);
      s.port[static_cast<std::size_t>(t)].store(info.port);
      s.channel[static_cast<std::size_t>(t)].store(info.ch & 0x0F);
      s.core->setCoreTrkTrsp(static_cast<std::int8_t>(info.transpose), t);
      s.core->setCoreTrkTrspFlg(info.transEnable ? 1 : 0, t);
    }
  }

  s.track_count = 0;
  s.any_track_changed = false;
  for (int t = 0; t < kTracks; ++t) {
    TrackFeed& feed = s.tracks[static_cast<std::size_t>(t)];
    feed.has_blocks = false;
    feed.changed = false;
    feed.cursors.clear();
    CTrk* trk = song.GetTrk(t);
    if (!trk) continue;
    for (BlkPos bp = trk->GetHeadPos(); bp;) {
      CBlk* blk = trk->GetNext(bp);
      Cursor c;
      c.blk = blk;
      c.state = kActive;
      c.position = blk->GetHeadPos();
      if (c.position) {
        const CEvnt* e = blk->GetNext(c.position);
        c.pending_tick = SongTickOf(*blk, *e);
        // One more than the tick, because a step counts down before it tests: an event at tick 0
        // plays in the first step.
        c.countdown = c.pending_tick + 1;
        c.pending = e;
      } else {
        c.pending_tick = blk->GetTimeTop();  // an empty block finishes at its top
        c.countdown = c.pending_tick + 1;
        c.pending = nullptr;
      }
      feed.cursors.push_back(c);
    }
    feed.has_blocks = !feed.cursors.empty();
    if (feed.has_blocks) s.track_count = t + 1;
  }

  s.core->setCoreInLongmsg(0);
  s.song_tick = s.delta_base = s.last_put_base = s.locate_target = 0;
  s.loop_on = false;
  s.head_on = s.beat_on = false;

  s.core->setCoreInit();
  _EDT_TIMEINFO head;
  std::uint32_t us = 500000;
  if (song.GetHeadTimeInfo(head) && head.tempo) us = head.tempo;
  s.core->setCoreTempoUs(std::clamp<std::uint32_t>(us, 200000, 3000000));
  if (reset) {
    s.core->setCoreRelativeTempo(0);
    s.core->setCoregTransp(0);
  }
  s.core->queTimeTic();

  _EDT_MEASINFO m;
  if (song.GetMeasInfo(1, m)) {
    s.core->setCoreMbeat(0);
    s.core->setCoreMaxbeat(static_cast<int>(m.measClock));
    s.core->setCoreBeat1(static_cast<int>(m.beatClock));
  }
  s.core->queTimeTic();
}

void PositionCursors(std::uint32_t target) {
  SeqState& s = S();
  for (int t = 0; t < kTracks; ++t) {
    for (Cursor& c : s.tracks[static_cast<std::size_t>(t)].cursors) {
      EvntPos at;
      const CEvnt* e = nullptr;
      if (FindEventAtOrAfter(*c.blk, target, at, e)) {
        const std::uint32_t tick = SongTickOf(*c.blk, *e);
        c.state = kActive;
        c.pending = e;
        c.position = at;
        c.blk->GetNext(c.position);
        // With target 1920, an event at 1930 gets 11 and plays in the eleventh step from here.
        // Setting song_tick to match is left to the caller.
        c.countdown = tick - target + 1;
        c.pending_tick = tick;
      } else {
        c.state = kFinished;
      }
    }
  }
}

void PreFeed() {
  for (std::uint32_t i = 0; i < kLead; ++i) {
    FeederStep();
    // Stopping here matters: with the queue above the mark, another Put would wait, and would
    // start the core if it is not playing yet.
    if (QueueFull()) break;
  }
}

void FeedingPass() {
  SeqState& s = S();
  if (!s.core->getCoreQueplying() || QueueFull()) return;
  // Steps fed minus the core's time. It is signed because the core may have run ahead; a negative
  // lead makes more than kLead steps due.
  const std::int64_t lead = static_cast<std::int64_t>(s.fed_steps) - s.core->getCoreInnerTime();
  if (lead >= kLead) {
    FeederStep();
    return;
  }
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(kLead) - lead; ++i) {
    if (StopRequested()) return;
    FeederStep();
    if (QueueFull()) break;
  }
  std::lock_guard lock(s.feeder_mutex);
  // Carries the delta of trailing steps that queued nothing, so the queue covers all the time fed.
  // FeederStep has released the mutex by now, so it is taken again for this entry.
  PutSystem(entry::kEmpty);
}

void MarkAllTracksChanged() {
  // Only sets flags; the rebuild follows at the end of the next FeedTrack. Positioned cursors of
  // blocks still in the song keep their place, and blocks without a cursor get one.
  SeqState& s = S();
  std::lock_guard lock(s.feeder_mutex);
  for (TrackFeed& feed : s.tracks) feed.changed = true;
  s.any_track_changed = true;
}

}  // namespace frettle::seqimpl

// ---- Loop setters and block changes -------------------------------------------------------------

namespace frettle {

using namespace seqimpl;

int seqSetLoopStart(std::uint32_t tick) {
  // Call this before seqSetLoopEnd, which compares the two ticks to decide whether the loop is on;
  // the value returned here is the earlier decision. Without a song or core the start is not
  // stored.
  SeqState& s = S();
  std::lock_guard lock(s.feeder_mutex);
  if (!s.song || !s.core) return s.loop_on;
  s.loop_start = tick;
  for (TrackFeed& feed : s.tracks) {
    for (Cursor& c : feed.cursors) TakeSnapshot(c, tick);
  }
  return s.loop_on;
}

int seqSetLoopEnd(std::uint32_t tick) {
  SeqState& s = S();
  std::lock_guard lock(s.feeder_mutex);
  s.loop_end = tick;
  // An end equal to the start switches the loop off: 1920 to 3840 loops, 1920 to 1920 does not.
  s.loop_on = s.loop_end != s.loop_start;
  return s.loop_on;
}

void seqBlockChanged(int track, CBlk* block) {
  SeqState& s = S();
  if (track < 0 || track >= kTracks) return;
  std::lock_guard lock(s.feeder_mutex);
  TrackFeed& feed = s.tracks[static_cast<std::size_t>(track)];
  for (Cursor& c : feed.cursors) {
    // The block may be gone already (a deletion): its cursor lets go of it and keeps no loop
    // snapshot, so nothing reads it before the rebuild drops or replaces the cursor.
    if (c.blk == block) c = Cursor{};
  }
  // The new cursors are not built here: the feeder does that itself, at its own song_tick.
  feed.changed = true;
  s.any_track_changed = true;
}

}  // namespace frettle
