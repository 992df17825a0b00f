#pragma once
// Shape search for the built-in fingering tables: every fret combination that sounds the chord
// by the table rules, fingered by a fixed hand model, scored by the style of its set.

#include <cstddef>
#include <optional>
#include <vector>

#include "chords/fingering.h"

namespace frettle::fingering_gen {

using chords::Fingering;
using chords::FingeringSet;

// How a set likes its shapes. Costs are added up; the cheapest shape wins. Everything a player
// may want to retune is here and in style.cpp.
struct Style {
  bool open_strings;        // may leave strings open
  bool mute_strings;        // may leave strings unplayed (the ukulele plays all four)
  int best_position_low;    // preferred range of the lowest fretted fret
  int best_position_high;
  int per_fret_below;       // cost per fret the shape sits below that range
  int per_fret_above;       // cost per fret it sits above
  int per_open_string;      // (negative = bonus) per open string
  int per_silent_string;    // per string not sounding
  int per_inner_mute;       // per unplayed string between sounding strings (must be damped)
  int per_treble_mute;      // per unplayed string on the thin side of the shape
  int per_finger;           // per finger pressing strings
  int barre;                // for using a barre
  int beyond_barre;         // per finger reaching a string thicker than the barre, 3+ frets up
  int per_span_fret;        // per fret the shape covers beyond the first
  int full_stretch;         // when it covers the most frets the rules allow
  int little_finger;        // for needing the little finger
  int fifth_left_out;       // when an optional fifth is missing
  int bass_not_root;        // when the root is not lowest although the rules would allow it
  int per_doubled_tension;  // per extra sounding of a tone other than root, fifth (too dense)
  int movable_form;         // (negative = bonus) for a shape of a known movable form (shapes.cpp)
};

const Style& StyleOf(FingeringSet set);

// The finger codes a player would use for `frets` (0 open, kNotPlayed, else fret), by the hand
// model: at most one barre, laid by the finger at its fret across a flat run of strings; the
// other fretted strings get one finger each, finger codes rising with the fret and, at the same
// fret, from the bass side up; the index finger takes the lowest fretted fret. The index finger
// barres when it holds two or more strings at that fret in a shape of four or more notes, or the
// two thinnest strings of a three-note one; another finger barres a four-note shape only across
// a flat run of the thinnest strings, and any shape that needs more than four single fingers.
// Nothing when the shape cannot be fingered.
std::optional<Fingering> AssignFingers(FingeringSet set, const Fingering& frets);

// The style cost of a fingered shape (lower is better).
int StyleCost(FingeringSet set, int root_pitch_class, int type_code, const Fingering& f);

// True when the frets of `f` are one of the guitar's movable forms (shapes.cpp) moved to a fret.
bool IsMovableForm(FingeringSet set, int type_code, const Fingering& f);

// The `limit` cheapest shapes that pass every rule, cheapest first.
struct Candidate {
  Fingering fingering;
  int cost;
};
std::vector<Candidate> SearchShapes(FingeringSet set, int root_pitch_class, int type_code,
                                    bool root_lowest_required, std::size_t limit);

// The best shape that passes every rule, or nothing when no shape exists.
std::optional<Fingering> SearchShape(FingeringSet set, int root_pitch_class, int type_code,
                                     bool root_lowest_required);

}  // namespace frettle::fingering_gen
