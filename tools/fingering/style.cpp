// The style of each built-in set, as costs. The weights were set by comparing the search's
// choices with the given rows and with the shapes players learn first; change them here.

#include "tools/fingering/search.h"

namespace frettle::fingering_gen {

namespace {

// Low form: first position, open strings wherever they fit, as many strings as the chord allows.
constexpr Style kLow = {
    .open_strings = true,
    .mute_strings = true,
    .best_position_low = 0,
    .best_position_high = 1,
    .per_fret_below = 0,
    .per_fret_above = 10,
    .per_open_string = -6,
    .per_silent_string = 8,
    .per_inner_mute = 25,
    .per_treble_mute = 10,
    .per_finger = 3,
    .barre = 4,
    .beyond_barre = 20,
    .per_span_fret = 3,
    .full_stretch = 8,
    .little_finger = 2,
    .fifth_left_out = 6,
    .bass_not_root = 30,
    .per_doubled_tension = 3,
    .movable_form = -20,
};

// High form: closed shapes from the third fret up, mostly barres, shown without a capo.
constexpr Style kHigh = {
    .open_strings = false,
    .mute_strings = true,
    .best_position_low = 3,
    .best_position_high = 8,
    .per_fret_below = 20,
    .per_fret_above = 6,
    .per_open_string = 0,
    .per_silent_string = 8,
    .per_inner_mute = 6,
    .per_treble_mute = 6,
    .per_finger = 2,
    .barre = -6,
    .beyond_barre = 20,
    .per_span_fret = 3,
    .full_stretch = 20,
    .little_finger = 2,
    .fifth_left_out = 6,
    .bass_not_root = 30,
    .per_doubled_tension = 2,
    .movable_form = -25,
};

// Ukulele: all four strings, first position, open strings wherever they fit.
constexpr Style kUke = {
    .open_strings = true,
    .mute_strings = false,
    .best_position_low = 0,
    .best_position_high = 1,
    .per_fret_below = 0,
    .per_fret_above = 12,
    .per_open_string = -6,
    .per_silent_string = 0,
    .per_inner_mute = 0,
    .per_treble_mute = 0,
    .per_finger = 3,
    .barre = 8,
    .beyond_barre = 0,
    .per_span_fret = 4,
    .full_stretch = 8,
    .little_finger = 2,
    .fifth_left_out = 4,
    .bass_not_root = 0,
    .per_doubled_tension = 3,
    .movable_form = 0,
};

}  // namespace

const Style& StyleOf(FingeringSet set) {
  switch (set) {
    case FingeringSet::kGuitarLow: return kLow;
    case FingeringSet::kGuitarHigh: return kHigh;
    case FingeringSet::kUkulele: return kUke;
  }
  return kLow;
}

}  // namespace frettle::fingering_gen
