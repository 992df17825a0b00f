#include "chords/fingering_tables.h"

#include "chords/vocabulary.h"

namespace frettle::chords {
namespace {

const TableRow kRows[kSetCount][12][kChordTypeCount] = {
#include "chords/fingering_tables.inc"
};

// Root table of a root code: naturals, and both the flat of the letter above and the sharp of
// the letter below for the black keys; -1 for anything else.
int RootTable(std::uint8_t code) {
  switch (code) {
    case 0x31: return 0;
    case 0x22: case 0x41: return 1;
    case 0x32: return 2;
    case 0x23: case 0x42: return 3;
    case 0x33: return 4;
    case 0x34: return 5;
    case 0x25: case 0x44: return 6;
    case 0x35: return 7;
    case 0x26: case 0x45: return 8;
    case 0x36: return 9;
    case 0x27: case 0x46: return 10;
    case 0x37: return 11;
    default: return -1;
  }
}

}  // namespace

const TableRow& BuiltInRow(FingeringSet set, int root_pc, int type_code) {
  const int si = static_cast<int>(set);
  if (si < 0 || si >= kSetCount || root_pc < 0 || root_pc > 11 || type_code < 0 ||
      type_code >= kChordTypeCount)
    return kRows[0][0][kNoChordType];
  return kRows[si][root_pc][type_code];
}

Fingering TableFingering(std::uint8_t root_code, int type_code, int form, int instrument) {
  const FingeringSet set = SelectSet(form, instrument);
  const int root = RootTable(root_code);
  if (root < 0) return RowToFingering(set, BuiltInRow(set, 0, kNoChordType));
  return RowToFingering(set, BuiltInRow(set, root, type_code));
}

}  // namespace frettle::chords
