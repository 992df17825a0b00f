#pragma once
// The rules every built-in fingering row keeps: it sounds the chord and nothing else, and a hand
// can play it. The table generator keeps only rows that pass, and the table test walks every
// row with the same checks.

#include <string>
#include <vector>

#include "chords/fingering.h"

namespace frettle::chords {

enum class Rule {
  kShouldBeEmpty,   // type 34 (and 1+8, 1+5, 1+2+5 on the ukulele) plays nothing
  kEmptyRow,        // any other type plays something
  kFretRange,       // low form and ukulele frets 0 … 8, high form 0 … 15; no strings beyond the set's
  kNonChordTone,    // a sounding note outside the chord
  kNoRoot,
  kNoThird,         // the third, or the fourth of the sus4 types
  kMissingTone,     // any other chord tone; the fifth may be left out of 9th, 11th and 13th chords
  kRootNotLowest,   // guitar forms: the root is the lowest sounding note
  kFingerCode,      // a fretted string has a finger 1 … 5, an open or unplayed string none
  kFingerTwoFrets,  // one finger at two frets
  kBadBarre,        // a barre lies flat from its lowest string to string 1: every string it crosses
                    // is fretted at or above its fret (those beyond its last pressed string may be
                    // damped instead), and no other finger shares its fret
  kTooManyFingers,  // at most four single-string fingers and one barre
  kSpan,            // frets covered at most 4 (5 in the high form)
  kFingerOrder,     // across non-barre strings a higher fret has a higher finger code
};

// Short rule name for reports, e.g. "non-chord tone".
const char* RuleName(Rule rule);

struct RuleProblem {
  Rule rule;
  std::string text;  // what is wrong, e.g. "F# is not a chord tone"
};

// Highest fret a set's rows may use.
int MaxFret(FingeringSet set);

// Most frets a set's shape may cover.
int MaxSpan(FingeringSet set);

// True when the set must leave the row empty for this type.
bool RowMustBeEmpty(FingeringSet set, int type_code);

// Whether rows of (set, type) must have the root lowest: never for the ukulele; for the guitar
// forms unless the C row of that form and type (`c_row`) has another note in the bass.
bool RootLowestRequired(FingeringSet set, const Fingering& c_row);

// Every rule `f` breaks as a row of `set` for the chord (root pitch class, type code 0 … 34);
// empty when the row is good.
std::vector<RuleProblem> CheckFingering(FingeringSet set, int root_pitch_class, int type_code,
                                        const Fingering& f, bool root_lowest_required);

}  // namespace frettle::chords
