#pragma once
// The built-in fingering tables: guitar low form, guitar high form and ukulele, 12 roots in
// pitch-class order (C … B) × 35 rows by type code.

#include <cstdint>

#include "chords/fingering.h"

namespace frettle::chords {

// The stored row of a set, root pitch class 0 … 11 and type code 0 … 34.
const TableRow& BuiltInRow(FingeringSet set, int root_pitch_class, int type_code);

// Table fingering of a chord: the set chosen by form (0 low, else high; ignored for the ukulele)
// and instrument (2 ukulele, else guitar); the root table chosen by the normalised root code
// (0x31 C, 0x22 or 0x41 C#/Db, …, 0x37 B); frets = note − open-string note. Any other root code,
// or a type code outside 0 … 34, plays nothing.
Fingering TableFingering(std::uint8_t root_code, int type_code, int form, int instrument);

}  // namespace frettle::chords
