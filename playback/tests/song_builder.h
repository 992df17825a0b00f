#pragma once
// Builds small songs directly in the song model for the playback tests.

#include <cstdint>
#include <vector>

#include "engine/editor.h"

namespace frettle::playback::testing {

class SongBuilder {
 public:
  SongBuilder() { Master()->SetTimeEnd(1'000'000); }

  CEditor& song() { return song_; }
  CBlk* Master() { return song_.GetMstrBlk(); }

  // A new block on `track` from `top` to `end` (song ticks).
  CBlk* Block(int track, std::uint32_t top = 0, std::uint32_t end = 1'000'000) {
    CBlk* b = song_.NewBlk(track, top).Element();
    b->SetTimeEnd(end);
    return b;
  }

  // A channel event at song tick `tick` (status carries the kind; the channel nibble is ignored).
  CEvnt* Event(CBlk* b, std::uint32_t tick, std::uint8_t status, std::uint8_t p1 = 0, std::uint8_t p2 = 0,
               std::uint32_t gate = 0, std::uint8_t p3 = 0, std::uint8_t p4 = 0) {
    CEvnt* e = CRealBlk::New();
    e->SetStatus(status);
    e->SetPost1(p1);
    e->SetPost2(p2);
    e->SetPost3(p3);
    e->SetPost4(p4);
    e->SetGateTime(gate);
    e->SetTime(tick - b->GetTimeTop());
    b->Add(e->GetTime(), e);
    return e;
  }
  CEvnt* Note(CBlk* b, std::uint32_t tick, std::uint8_t key, std::uint32_t gate, std::uint8_t vel = 100) {
    return Event(b, tick, 0x90, key, vel, gate);
  }
  CEvnt* Meta(CBlk* b, std::uint32_t tick, std::uint8_t type, std::vector<std::uint8_t> data) {
    CEvnt* e = CRealBlk::New();
    e->SetMeta(tick - b->GetTimeTop(), type, static_cast<std::uint32_t>(data.size()), data.data());
    b->Add(e->GetTime(), e);
    return e;
  }
  CEvnt* Sysex(CBlk* b, std::uint32_t tick, std::vector<std::uint8_t> payload) {
    CEvnt* e = CRealBlk::New();
    e->SetSys(tick - b->GetTimeTop(), static_cast<std::uint32_t>(payload.size()), payload.data(), 0, 0xF0);
    b->Add(e->GetTime(), e);
    return e;
  }
  // Tempo in microseconds per quarter note at `tick` in the master block; at tick 0 it replaces
  // the song's default tempo.
  void Tempo(std::uint32_t tick, std::uint32_t us) {
    const std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                                             static_cast<std::uint8_t>(us)};
    if (tick == 0) {
      for (EvntPos p = Master()->GetHeadPos(); p;) {
        CEvnt* e = Master()->GetNext(p);
        if (e->GetStatus() == 0xFF && e->GetMetaType() == 0x51 && e->GetTime() == 0) e->SetTempo(0, bytes.data());
      }
    } else {
      Meta(Master(), tick, 0x51, bytes);
    }
    song_.InitTimeInfo();
  }
  void TimeSignature(std::uint32_t tick, std::uint8_t num, std::uint8_t power) {
    if (tick == 0) {
      for (EvntPos p = Master()->GetHeadPos(); p;) {
        CEvnt* e = Master()->GetNext(p);
        const std::uint8_t ts[4] = {num, power, 24, 8};
        if (e->GetStatus() == 0xFF && e->GetMetaType() == 0x58 && e->GetTime() == 0) e->SetTs(0, ts);
      }
    } else {
      Meta(Master(), tick, 0x58, {num, power, 24, 8});
    }
    song_.InitMeasInfo();
  }

 private:
  CEditor song_;
};

}  // namespace frettle::playback::testing
