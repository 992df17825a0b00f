#pragma once
// The chord view's small state that decides how a chord is named and fingered: capo, chord form,
// instrument, transposition, the song's guitar part and string count, and the cursor over the
// song's fingering events. Fingerings come from the song's own fingering events while the user
// keeps the song's shapes and instrument, otherwise from the built-in tables.

#include <cstdint>
#include <optional>

#include "chords/fingering.h"
#include "chords/vocabulary.h"
#include "engine/blk.h"

namespace frettle::chords {

enum class FingeringSource { kTable, kSong };

// "table" or "song".
const char* SourceName(FingeringSource source);

struct ChordFingering {
  Fingering fingering;
  FingeringSource source = FingeringSource::kTable;
};

// True for a fingering event: FF 7F with data 43 7B 12 and a part number.
bool IsFingeringEvnt(const CEvnt& e);

struct ChordState {
  // The view's settings.
  int capo = 0;                         // 0 … 11
  int form = 0;                         // 0 low, 1 high
  int instrument = kGuitar;             // the instrument shown: 0 guitar, 2 ukulele
  int transposition = 0;                // semitones
  bool fingerings_from_tables = false;  // the user's shape key differs from the song's

  // From the song's guitar information.
  int song_instrument = kGuitar;  // instrument kind
  int part_number = 10;           // guitar part of the fingering events
  int string_count = 6;

  // The master block, whose fingering events the cursor walks; the cursor goes to its head.
  void SetBlock(const CRealBlk* block);
  const CRealBlk* Block() const { return block_; }
  // Back to the head of the block (a resynchronisation).
  void ResetCursor();
  EvntPos Cursor() const { return cursor_; }

  // What chord names are lowered by: the capo in the guitar's low form, else 0.
  int CapoShift() const;

  // The chord's name under the transposition and capo shift.
  RootName Name(const ChordData& chord) const;

  // The song's fingering for the chord at `tick`, searched forward from the cursor. Nothing when
  // the instrument shown is not the song's, when no fingering event of the song's guitar part
  // has exactly this tick before a later event, when a fretted string would leave the neck
  // after the capo shift and transposition, or when open strings would have to ring at a capo
  // that the form does not show. The cursor stays on the first event later than `tick`, or on
  // the event found.
  std::optional<Fingering> SongFingering(std::uint32_t tick);

  // The built-in fingering of the chord (its normalised root under transposition and capo shift)
  // with the view's form and instrument.
  Fingering TableFingeringOf(const ChordData& chord) const;

  // The view's choice for the chord whose chord event is at `tick`: the song's fingering unless
  // fingerings come from the tables or the song has none for it, then the table's.
  ChordFingering FingeringOf(const ChordData& chord, std::uint32_t tick);

 private:
  const CRealBlk* block_ = nullptr;
  EvntPos cursor_;
};

// Whether the view takes table fingerings for a song with capo `song_capo` shown with `capo`
// and `transposition` in the guitar's low form: the transposition moves the capo along with it,
// so the shapes are the song's only while capo ≡ song capo + transposition (mod 12).
bool ShapesMoved(int song_capo, int capo, int transposition);

}  // namespace frettle::chords
