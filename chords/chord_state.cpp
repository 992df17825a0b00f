#include "chords/chord_state.h"

#include <algorithm>

#include "chords/fingering_tables.h"

namespace frettle::chords {
namespace {

constexpr int kHighestFret = 24;

}  // namespace

const char* SourceName(FingeringSource source) {
  return source == FingeringSource::kSong ? "song" : "table";
}

bool IsFingeringEvnt(const CEvnt& e) {
  if (e.GetStatus() != 0xFF || e.GetMetaType() != 0x7F || e.GetSzData() < 4) return false;
  const std::uint8_t* d = e.GetData();
  return d[0] == 0x43 && d[1] == 0x7B && d[2] == 0x12;
}

void ChordState::SetBlock(const CRealBlk* block) {
  block_ = block;
  ResetCursor();
}

void ChordState::ResetCursor() { cursor_ = block_ ? block_->GetHeadPos() : EvntPos(); }

int ChordState::CapoShift() const { return instrument == kGuitar && form == 0 ? capo : 0; }

RootName ChordState::Name(const ChordData& chord) const {
  return GetChordName(chord, transposition, CapoShift());
}

std::optional<Fingering> ChordState::SongFingering(std::uint32_t tick) {
  if (instrument != song_instrument || !block_) return std::nullopt;
  const CEvnt* match = nullptr;
  while (cursor_) {
    const CEvnt* e = CRealBlk::Get(cursor_);
    if (e->GetTime() > tick) break;
    if (e->GetTime() == tick && IsFingeringEvnt(*e) && e->GetData()[3] == part_number) {
      match = e;
      break;
    }
    block_->GetNext(cursor_);
  }
  if (!match) return std::nullopt;

  // The event's frets count from the nut of the song's own set-up. In the low form the capo has
  // absorbed any transposition (it wraps within 0 … 11), so the move is brought back to the
  // song's capo: −11 … 0 frets.
  int move = transposition - CapoShift();
  if (instrument == kGuitar && form == 0) move = ((move % 12) - 12) % 12;

  Fingering f;  // every string not played until its pair says otherwise
  const std::uint8_t* d = match->GetData();
  const int pairs = static_cast<int>((match->GetSzData() - 4) / 2);
  const int strings = std::min({string_count, kStrings, pairs});
  for (int s = 0; s < strings; ++s) {
    const int fret = d[4 + 2 * s];
    const int finger = d[5 + 2 * s];
    const auto i = static_cast<std::size_t>(s);
    if (fret >= kNotPlayed) {
      f.fingers[i] = 0;
      continue;
    }
    if (fret == 0) {
      // An open string rings at the capo the song's shapes were set for (moved along with the
      // transposition). Shown without a capo that is no longer the right note.
      if (CapoShift() == 0 && SemitoneStep(capo, 0) != 0) return std::nullopt;
      f.frets[i] = 0;
      f.fingers[i] = 0;
      continue;
    }
    const int moved = fret + move;
    if (moved < 1 || moved > kHighestFret) return std::nullopt;
    f.frets[i] = moved;
    f.fingers[i] = finger <= kLittle ? static_cast<std::uint8_t>(finger) : kNoFinger;
  }
  return f;
}

Fingering ChordState::TableFingeringOf(const ChordData& chord) const {
  return TableFingering(Name(chord).normalised, ChordTypeCode(chord.type), form, instrument);
}

ChordFingering ChordState::FingeringOf(const ChordData& chord, std::uint32_t tick) {
  if (!fingerings_from_tables) {
    if (auto song = SongFingering(tick)) return {*song, FingeringSource::kSong};
  }
  return {TableFingeringOf(chord), FingeringSource::kTable};
}

bool ShapesMoved(int song_capo, int capo, int transposition) {
  return SemitoneStep(song_capo, transposition) != SemitoneStep(capo, 0);
}

}  // namespace frettle::chords
