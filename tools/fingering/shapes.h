#pragma once
// Shapes set by hand: the rows the tables must hold exactly as given, and the conventional
// shapes a player prefers to whatever the search would pick. Frets from string 1 (the thinnest)
// to the last string, x = not played; finger codes 0 none, 2 index, 3 middle, 4 ring, 5 little.

#include <span>

#include "chords/fingering.h"

namespace frettle::fingering_gen {

struct Shape {
  chords::FingeringSet set;
  const char* root;     // flat root name: "C", "Db", … "B"
  const char* type;     // chord book label ("M", "m7", "7(b9)" …)
  const char* frets;
  const char* fingers;  // "" = fingered by the hand model (search.h)
};

// Taken into the tables exactly as they stand, rule exceptions included.
std::span<const Shape> GivenShapes();

// Chosen over the search; these must pass every rule.
std::span<const Shape> HandShapes();

// A chord that takes the row of a simpler chord of the same root: no shape holds all of its
// tones within the set's limits, and the row keeps every rule but leaves the tension out.
struct Fallback {
  chords::FingeringSet set;
  const char* root;
  const char* type;
  const char* simpler_type;
};
std::span<const Fallback> Fallbacks();

// A movable form: the frets of a conventional shape relative to the fret its index finger (or
// the nut) holds, x = not played. Moved to every fret where it sounds the chord, it is what
// players learn as "the E form", "the A form" …; the search gives such shapes a bonus.
struct MovableForm {
  const char* type;     // chord book label
  const char* name;     // for reports: "E", "A", "C"
  const char* offsets;  // string 1 … 6
  bool high_only;       // a form the low form does not favour over its open shapes
};
std::span<const MovableForm> GuitarForms();

}  // namespace frettle::fingering_gen
