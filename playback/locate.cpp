// Locate and chase: moves the feeder's play position to a tick and sends at once what the
// events before it would have set (tempo, time signature, controllers, voices, exclusives).

#include <algorithm>
#include <array>
#include <ctime>
#include <vector>

#include "chords/vocabulary.h"
#include "engine/pos.h"
#include "playback/sequencer_state.h"

namespace frettle::seqimpl {
namespace {

// Replays what lies before a target tick, so that playback can go on from there with the right
// sounds and tempo. Locate readies the feeder, sends the master track's events straight out, then
// merges the MIDI tracks' events in tick order and folds them into a table of last values per port
// and channel. An exclusive forces the table out first, and a final flush sends what is left. The
// feeder's cursors are placed after the chase, then the core's beat and bar position. The steps
// share the one SeqState, and seqLocate enters here only while playback is stopped.
constexpr std::uint8_t kUnset = 0x80;

// Holds the last value seen of a channel's controllers, program, bend and pressures. MIDI data
// bytes end at 0x7F, so 0x80 can mark an empty place. The members have no initial values: Clear
// must run before the first use.
struct ChannelState {
  std::array<std::uint8_t, 128> cc;
  std::uint8_t program, pressure, bend_lsb, bend_msb, poly_key, poly_value;
  void Clear() {
    cc.fill(kUnset);
    program = pressure = bend_lsb = bend_msb = poly_key = poly_value = kUnset;
  }
};

using ChaseTable = std::array<std::array<ChannelState, 16>, 4>;

void Send(int port, int status, int d1, int d2) { S().core->coreSendShortMsg(port, status, d1, d2); }

// The mask keeps the result in 0-15, so it can be joined to a status byte and can index the chase
// table. PortOf has no such limit, which is why MidiChase leaves out tracks whose port is above 3.
std::uint8_t ChannelOf(int track) { return S().channel[static_cast<std::size_t>(track)].load() & 0x0F; }
int PortOf(int track) { return S().port[static_cast<std::size_t>(track)].load(); }

// The pitch classes 0-11 spelt with sharps.
constexpr std::uint8_t kSharpRoots[12] = {0x31, 0x41, 0x32, 0x42, 0x33, 0x34, 0x44, 0x35, 0x45, 0x36, 0x46, 0x37};

// The low four bits are the note letter, 1-7; a code with another letter comes back unchanged. If
// 0x31 is pitch class 0, as in the table above, +1 gives 0x41, while -1 gives remainder -1, raised
// to 11, hence 0x37. A flat root comes back spelt as a sharp.
std::uint8_t TransposeRoot(std::uint8_t code, int semitones) {
  const int letter = code & 0x0F;
  if (letter < 1 || letter > 7) return code;
  int pc = (chords::RootPitchClass(code) + semitones) % 12;
  if (pc < 0) pc += 12;
  return kSharpRoots[pc];
}

// Expects the payload without its leading 0xF0 but with the closing 0xF7. The length is compared
// before any byte is read, so short payloads are harmless.
bool IsSystemOn(const std::uint8_t* p, std::uint32_t n) {
  static constexpr std::uint8_t kGmOn[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
  if (n == sizeof(kGmOn) && std::equal(p, p + n, kGmOn)) return true;
  // QM System On: 43 1n 4C 00 00 7E 00 F7.
  return n == 8 && p[0] == 0x43 && (p[1] & 0xF0) == 0x10 && p[2] == 0x4C && p[3] == 0 && p[4] == 0 &&
         p[5] == 0x7E && p[6] == 0 && p[7] == 0xF7;
}

// Waits while the core is sending a long message; gives up after more than 10 s of wall clock.
void WaitLongMessage() {
  SeqState& s = S();
  const std::time_t start = std::time(nullptr);
  while (s.core->getCoreInLongmsg()) {
    if (std::time(nullptr) - start > 10) {
      // Clearing the flag lets the chase go on after a device that never finished; otherwise the
      // next wait would run into the same ten seconds.
      s.core->setCoreInLongmsg(0);
      return;
    }
    SleepMs(1);
  }
}

// The event keeps its payload without the 0xF0, so the message is rebuilt in a copy, which also
// leaves the song's own bytes untouched by the transposition below.
void SendExclusive(int track, const CEvnt& e) {
  SeqState& s = S();
  const std::uint32_t n = e.GetSzData();
  const std::uint8_t* payload = e.GetData();
  std::vector<std::uint8_t> buf(n + 1);
  buf[0] = 0xF0;
  if (n) std::copy(payload, payload + n, buf.begin() + 1);
  if (n == 8 && payload[0] == 0x43 && payload[1] == 0x7E && payload[2] == 0x02 && s.core->getCoreTrkTrspFlg(track)) {
    const int total = s.core->getCoreTrkTrsp(track) + s.core->getCoregTransp();
    if (total != 0) {
      // Indexes in buf are one higher than in the payload: buf[4] and buf[6] are payload bytes 3
      // and 5, the two roots of the chord message.
      buf[4] = TransposeRoot(buf[4], total);
      buf[6] = TransposeRoot(buf[6], total);
    }
  }
  smcSendLongMsg(PortOf(track), buf.data(), static_cast<int>(buf.size()));
  if (n && IsSystemOn(payload, n)) {
    SleepMs(50);  // the sound module resets itself
  } else {
    // Counts bytes since the last long pause, the 0xF0 included. With 100-byte payloads, 40
    // messages make 4040 and the 41st makes 4141, so the pause follows that one. System On
    // messages have their own pause and are not counted.
    s.exclusive_bytes += n + 1;
    if (s.exclusive_bytes >= 4096) {
      SleepMs(100);
      s.exclusive_bytes = 0;
    }
  }
  WaitLongMessage();
}

// Reads at most four bytes, highest first: 07 A1 20 gives 500000. An empty payload gives 0, which
// the tempo case in DirectSend ignores.
std::uint32_t PayloadNumber(const CEvnt& e) {
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < e.GetSzData() && i < 4; ++i) v = (v << 8) | e.GetData()[i];
  return v;
}

// Sends one event at once, as the chase does.
void DirectSend(int track, const CEvnt& e) {
  SeqState& s = S();
  const int port = PortOf(track);
  const std::uint8_t ch = ChannelOf(track);
  const std::uint8_t status = e.GetStatus();
  const std::uint8_t kind = status & 0xF0;
  if (kind >= 0xB0 && kind <= 0xE0) {
    Send(port, kind | ch, e.GetPost1(), kind == 0xC0 ? 0 : e.GetPost2());
  } else if (kind == 0x10 || kind == 0x20) {
    // The parameter number must precede the data entry (6, then 38), because a receiver applies
    // data entry to the parameter selected last.
    Send(port, 0xB0 | ch, kind == 0x10 ? 99 : 101, e.GetPost1());
    Send(port, 0xB0 | ch, kind == 0x10 ? 98 : 100, e.GetPost2());
    Send(port, 0xB0 | ch, 6, e.GetPost3());
    Send(port, 0xB0 | ch, 38, e.GetPost4());
  } else if (kind == 0x30) {
    // Bank select takes effect with the next program change, so the program goes last.
    Send(port, 0xB0 | ch, 0, e.GetPost1());
    Send(port, 0xB0 | ch, 32, e.GetPost2());
    Send(port, 0xC0 | ch, e.GetPost3(), 0);
  } else if (status == 0xF0) {
    SendExclusive(track, e);
  } else if (status == 0xFF) {
    if (e.GetMetaType() == 0x51) {
      if (s.filter[static_cast<std::size_t>(track)].load() & kFilterTempo) return;
      const std::uint32_t us = PayloadNumber(e);
      // Zero would divide by zero two lines below.
      if (us == 0) return;
      // Both forms are held to the same range, 300 down to 20 beats per minute: 500000 us gives
      // 120, and 100000 us would give 600 but ends as 200000 us and 300.
      const std::uint32_t exact = std::clamp<std::uint32_t>(us, 200000, 3000000);
      const int bpm = std::clamp<int>(static_cast<int>(60000000u / us), 20, 300);
      if (e.GetTime() < s.loop_start) {
        s.loop_tempo_bpm = bpm;
        s.loop_tempo_us = exact;
      }
      s.core->setCoreTempoUs(exact);
      s.core->queTimeTic();
    } else if (e.GetMetaType() == 0x58 && e.GetSzData() >= 2) {
      s.ts_tick = e.GetTime();
      s.ts_numerator = e.GetData()[0];
      s.ts_power = e.GetData()[1];
    }
  }
  // 0xAn, 0xF7, notes, waves, MCI and data blocks are not sent.
}

// Track 0 is not folded into the table: its events go out one by one, notes excepted, and a later
// tempo simply replaces an earlier one.
void MasterChase(std::uint32_t target) {
  CTrk* master = S().song->GetTrk(0);
  if (!master) return;
  for (BlkPos bp = master->GetHeadPos(); bp;) {
    CBlk* blk = master->GetNext(bp);
    for (EvntPos ep = blk->GetHeadPos(); ep;) {
      const CEvnt* e = blk->GetNext(ep);
      // The target itself is excluded. The break leaves this block alone; the following blocks are
      // still looked at, and each ends by the same test.
      if (blk->GetTimeTop() + e->GetTime() >= target) break;
      if ((e->GetStatus() & 0xF0) != 0x90) DirectSend(0, *e);
    }
  }
}

// Controllers 99, 98, 101, 100, 6, 38 of one channel, in that order, each unset after sending.
void SendParameters(ChannelState& st, int port, int ch) {
  // Emptying a place after sending keeps Flush, or the next parameter, from sending the value
  // again.
  for (int c : {99, 98, 101, 100, 6, 38}) {
    if (st.cc[static_cast<std::size_t>(c)] == kUnset) continue;
    Send(port, 0xB0 | ch, c, st.cc[static_cast<std::size_t>(c)]);
    st.cc[static_cast<std::size_t>(c)] = kUnset;
  }
}

// Called before a new parameter number is stored. Two parameters on one channel share places 6 and
// 38, so without it the first one's data entry would be overwritten unsent.
void SendPendingParameters(ChaseTable& table) {
  for (int p = 0; p < 4; ++p)
    for (int ch = 0; ch < 16; ++ch) SendParameters(table[p][ch], p, ch);
}

bool SleepsBefore(int c) { return c == 0 || c == 32 || c == 64 || (c >= 96 && c <= 101); }

// Sends every stored value; a parameter still pending goes out first, in its own order, so that
// its data entry value is not lost.
void Flush(ChaseTable& table, bool dirty) {
  for (int p = 0; p < 4; ++p) {
    for (int ch = 0; ch < 16; ++ch) {
      ChannelState& st = table[p][ch];
      // The flag speaks for controllers alone. Program, bend and pressures are tested by their own
      // marks below and go out even when it is false.
      if (dirty) {
        SendParameters(st, p, ch);
        for (int c = 0; c < 128; ++c) {
          if (c == 6 || c == 38 || st.cc[static_cast<std::size_t>(c)] == kUnset) continue;
          if (SleepsBefore(c)) SleepMs(1);
          Send(p, 0xB0 | ch, c, st.cc[static_cast<std::size_t>(c)]);
          st.cc[static_cast<std::size_t>(c)] = kUnset;
        }
      }
      // Comes after the controller loop, so that bank select (0 and 32) has already reached the
      // channel.
      if (st.program != kUnset) {
        SleepMs(1);
        Send(p, 0xC0 | ch, st.program, 0);
        st.program = kUnset;
      }
      if (st.bend_msb != kUnset) {
        Send(p, 0xE0 | ch, st.bend_lsb == kUnset ? 0 : st.bend_lsb, st.bend_msb);
        st.bend_lsb = st.bend_msb = kUnset;
      }
      if (st.poly_key != kUnset) {
        Send(p, 0xA0 | ch, st.poly_key, st.poly_value == kUnset ? 0 : st.poly_value);
        st.poly_key = st.poly_value = kUnset;
      }
      if (st.pressure != kUnset) {
        Send(p, 0xD0 | ch, st.pressure, 0);
        st.pressure = kUnset;
      }
    }
  }
}

// 0xF0 and 0xF7 are tested whole, since masking would make them equal to 0xFF, a meta event, which
// must stay out. Notes stay out too: a chase must not sound them.
bool Collected(std::uint8_t status) {
  if (status == 0xF0 || status == 0xF7) return true;
  switch (status & 0xF0) {
    case 0x10: case 0x20: case 0x30: case 0xA0: case 0xB0: case 0xC0: case 0xD0: case 0xE0: return true;
    default: return false;
  }
}

// One block's collectable events before the target, in order: a run of the merge below.
struct Run {
  CBlk* blk;
  TrkPos trk;
  BlkPos blk_pos;
  int track;
  EvntPos at;  // the run's next event, none when it is done
  std::uint32_t tick = 0;

  // Moves `at` to the next collectable event before the target (from `from` on).
  void Seek(EvntPos from, std::uint32_t target) {
    // Emptied first, so that each return without a find leaves the run marked as done.
    at = EvntPos();
    for (EvntPos ep = from; ep;) {
      // GetNext moves ep past the event, so its position has to be kept beforehand.
      const EvntPos here = ep;
      const CEvnt* e = blk->GetNext(ep);
      const std::uint32_t t = blk->GetTimeTop() + e->GetTime();
      if (t >= target) return;
      if (Collected(e->GetStatus())) {
        at = here;
        tick = t;
        return;
      }
    }
  }
};

// Works in two passes: the merge builds a list of positions in tick order, then the list is folded
// into the channel table, which is sent at exclusives and at the end. Track switches are not
// looked at, so muted tracks are chased as well.
void MidiChase(std::uint32_t target) {
  SeqState& s = S();
  CEditor& song = *s.song;
  // The list in tick order, equal ticks in track and block order. Every block's events are
  // already in order, so the blocks' runs are merged (a heap of runs) and each record is
  // appended: the order sorted insertion would give, without walking the list per insertion.
  std::vector<Run> runs;
  for (int t = 1; t < kTracks; ++t) {
    CTrk* trk = song.GetTrk(t);
    if (!trk || trk->GetType() != CTrk::kTypeMidi || trk->IsEmpty() || PortOf(t) > 3) continue;
    const TrkPos tp = song.GetTrkPos(t);
    for (BlkPos bp = trk->GetHeadPos(); bp;) {
      const BlkPos this_blk = bp;
      CBlk* blk = trk->GetNext(bp);
      if (blk->GetTimeTop() >= target) continue;
      Run run{blk, tp, this_blk, t, EvntPos(), 0};
      run.Seek(blk->GetHeadPos(), target);
      if (run.at) runs.push_back(run);
    }
  }
  auto later = [&runs](std::size_t a, std::size_t b) {
    // The standard heap puts the greatest element on top, so "later" is the order that brings the
    // earliest tick there. On equal ticks the lower run index wins: runs at ticks 480, 240, 240
    // come out as 1, 2, 0.
    return runs[a].tick != runs[b].tick ? runs[a].tick > runs[b].tick : a > b;
  };
  std::vector<std::size_t> heap(runs.size());
  for (std::size_t i = 0; i < heap.size(); ++i) heap[i] = i;
  std::make_heap(heap.begin(), heap.end(), later);
  CPosList list;
  while (!heap.empty()) {
    // The popped index waits at heap.back() while its run moves on. Changing run.tick is allowed
    // only there, outside the heap proper; push_heap then takes the index in again at its new
    // tick.
    std::pop_heap(heap.begin(), heap.end(), later);
    Run& run = runs[heap.back()];
    CPos* p = CPosList::New();
    if (!p) {
      heap.pop_back();  // the rest of this block is skipped
      continue;
    }
    p->Set(run.trk, run.blk_pos, run.at, run.tick);
    // The track number travels in the note field and is read back with GetNote in the second pass.
    p->Set(run.tick, run.at.Element()->GetStatus(), static_cast<std::uint8_t>(run.track));
    list.AddTail(p);
    EvntPos next = run.at;
    run.blk->GetNext(next);
    run.Seek(next, target);
    if (run.at) {
      std::push_heap(heap.begin(), heap.end(), later);
    } else {
      heap.pop_back();
    }
  }

  ChaseTable table;
  for (auto& port : table)
    for (auto& ch : port) ch.Clear();
  bool dirty = false;
  for (PosPos pp = list.GetHeadPos(); pp;) {
    const CPos* rec = list.GetNext(pp);
    const int track = rec->GetNote();
    const CEvnt& e = *rec->GetEvnt().Element();
    const int port = PortOf(track);
    const int ch = ChannelOf(track);
    // Tracks on the same port and channel share one state, so the later tick wins, and on equal
    // ticks the higher track number.
    ChannelState& st = table[static_cast<std::size_t>(port)][static_cast<std::size_t>(ch)];
    const std::uint8_t status = e.GetStatus();
    switch (status == 0xF0 || status == 0xF7 ? status : status & 0xF0) {
      case 0xF0:
      case 0xF7:
        // What was set before the exclusive must arrive before it. Sent afterwards, those values
        // could undo what the exclusive sets.
        Flush(table, dirty);
        dirty = false;
        DirectSend(track, e);
        break;
      case 0x10:
      case 0x20: {
        if (dirty) SendPendingParameters(table);
        const bool nrpn = (status & 0xF0) == 0x10;
        st.cc[nrpn ? 99 : 101] = e.GetPost1();
        st.cc[nrpn ? 98 : 100] = e.GetPost2();
        st.cc[6] = e.GetPost3();
        st.cc[38] = e.GetPost4();
        dirty = true;
        break;
      }
      case 0x30:
        st.cc[0] = e.GetPost1();
        st.cc[32] = e.GetPost2();
        st.program = e.GetPost3();
        dirty = true;
        break;
      case 0xB0: {
        const int c = e.GetPost1() & 0x7F;
        if (c >= 98 && c <= 101) {
          // For 101, 100, 6 in sequence: 100 finds 101 pending and sends it, then 6 is stored
          // beside 100. The next parameter number, or the final flush, sends 100 and 6, so the
          // order on the wire is kept.
          if (dirty) SendPendingParameters(table);
          st.cc[static_cast<std::size_t>(c)] = e.GetPost2();
          dirty = true;
        } else if (c == 96 || c == 97) {
          // Increment and decrement are relative steps: keeping just the last would lose the
          // others, so each is sent at once, after the registered parameter number it may depend
          // on.
          for (int rpn : {101, 100}) {
            if (st.cc[static_cast<std::size_t>(rpn)] == kUnset) continue;
            Send(port, 0xB0 | ch, rpn, st.cc[static_cast<std::size_t>(rpn)]);
            st.cc[static_cast<std::size_t>(rpn)] = kUnset;
          }
          Send(port, 0xB0 | ch, c, e.GetPost2());
        } else {
          st.cc[static_cast<std::size_t>(c)] = e.GetPost2();
          dirty = true;
        }
        break;
      }
      case 0xA0:
        st.poly_key = e.GetPost1();
        st.poly_value = e.GetPost2();
        break;
      case 0xC0:
        st.program = e.GetPost1();
        break;
      case 0xD0:
        st.pressure = e.GetPost1();
        break;
      case 0xE0:
        st.bend_lsb = e.GetPost1();
        st.bend_msb = e.GetPost2();
        break;
      default:
        break;
    }
  }
  Flush(table, dirty);
}

}  // namespace

void Locate(std::uint32_t target, bool chase_all, bool send_position) {
  SeqState& s = S();
  s.exclusive_bytes = 0;
  PrepareFeeder(false);
  s.locate_target = target;
  if (target != 0) {
    // Lies one past the target, so that without a time signature the remainder further down comes
    // out as -1.
    s.ts_tick = static_cast<std::int64_t>(target) + 1;
    s.core->setCoreLocating(1);
    MasterChase(target);
    if (chase_all) MidiChase(target);
    PositionCursors(target);
    s.core->setCoreLocating(0);
    // 1920 >> 10 is 1 and one more shift would give 0, so the limit keeps the beat at one tick or
    // more.
    const int power = std::min<int>(s.ts_power, 10);
    const int beat = 1920 >> power;
    // For 6/8 (power 3) the beat is 240 and the measure 11520 >> 3 = 1440. In 4/4 the measure is
    // 1920, so with a signature at 0 a target of 5000 lies 1160 ticks into its bar.
    const int measure = (s.ts_numerator * 1920) >> power;
    s.core->setCoreBeat1(beat);
    s.core->setCoreMaxbeat(measure);
    // C++'s remainder keeps the sign of the dividend, as wanted: no signature seen gives -1.
    s.core->setCoreMbeat(measure > 0 ? static_cast<int>((static_cast<std::int64_t>(target) - s.ts_tick) % measure) : 0);
    // Time differences are counted from these bases, so all of them must start at the target.
    s.song_tick = s.delta_base = s.last_put_base = target;
    s.core->setCoreQplaytime(target);
  }
  s.exclusive_bytes = 0;
  if (send_position && s.core->getCoreSyncMode() == 0) {
    // Song position counts sixteenth notes, 120 ticks each, rounded down, in two 7-bit halves:
    // tick 19200 gives 160, sent as 32 and 1. Bits above the fourteenth are dropped.
    const std::uint32_t beats = target / 120;
    Send(0, 0xF2, static_cast<int>(beats & 0x7F), static_cast<int>((beats >> 7) & 0x7F));
  }
}

}  // namespace frettle::seqimpl
