#pragma once
// Builds a song the way the file reader does: 16 MIDI tracks, events appended in time order,
// mostly notes and controllers, a lyric every 1000 events and an exclusive every 10000.
// Interleaved, the tracks take turns event by event (their lists cross in memory, as a format-0
// file gives them); otherwise each track is built whole before the next (a format-1 file).

#include <cstdint>

#include "engine/editor.h"

namespace frettle::bench {

inline void BuildSong(CEditor& song, std::uint32_t events, bool interleaved = true) {
  CRealBlk* lists[16];
  CBlk* blocks[16];
  for (int t = 0; t < 16; ++t) {
    lists[t] = song.NewAddTailRealBlk();
    CTrk* trk = song.GetTrk(t + 1);
    blocks[t] = trk->Get(trk->NewAddTail());
    blocks[t]->Set(0, lists[t], CBlk::kTypeReal);
  }
  static const std::uint8_t lyric[] = {0x82, 0xA0, '/'};
  static const std::uint8_t sysex[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  for (std::uint32_t k = 0; k < events; ++k) {
    // Event i of the song; the non-interleaved order visits track 0's events first.
    const std::uint32_t perTrack = (events + 15) / 16;
    std::uint32_t i = k;
    if (!interleaved) {
      i = (k % perTrack) * 16 + k / perTrack;
      if (i >= events) continue;
    }
    const std::uint32_t tick = i * 2;
    const int t = static_cast<int>(i % 16);
    CEvnt* e = lists[t]->NewAddTail();
    if (i % 1000 == 0) {
      e->SetMeta(tick, 0x05, sizeof lyric, lyric);
    } else if (i % 10000 == 5) {
      e->SetSys(tick, sizeof sysex, sysex, 0, 0xF0);
    } else if (i % 3 == 0) {
      e->SetStatus(static_cast<std::uint8_t>(0xB0 | t));
      e->SetPost1(7);
      e->SetPost2(static_cast<std::uint8_t>(i & 0x7F));
      e->SetTime(tick);
    } else {
      e->SetStatus(static_cast<std::uint8_t>(0x90 | t));
      e->SetPost1(static_cast<std::uint8_t>(36 + i % 48));
      e->SetPost2(100);
      e->SetTime(tick);
      e->SetGateTime(240);
      blocks[t]->SetTimeEndCmp(tick + 240);
    }
  }
}

}  // namespace frettle::bench
