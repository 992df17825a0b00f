/*
 * Converts a fingering between frets per string, the built-in tables' byte rows and text. Rows
 * hold absolute MIDI notes, so both row conversions go through the open-string notes of the set,
 * and the set's string count decides which strings are converted. Strings that a set lacks come
 * out as not played with no finger. Text is checked strictly on the way in, and nothing here keeps
 * state between calls.
 */
#include "chords/fingering.h"

#include <sstream>
#include <vector>

namespace frettle::chords {
namespace {

constexpr std::array<int, kStrings> kGuitarOpen = {64, 59, 55, 50, 45, 40};
constexpr std::array<int, kStrings> kUkuleleOpen = {69, 64, 60, 67, -1, -1};

// At most two digits per word keeps v from overflowing and below 0x7F, so a typed number can never
// pass for kNotPlayed. On failure *out may hold the words read so far.
bool ParseInts(const std::string& text, bool allow_x, std::vector<int>* out) {
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (allow_x && (word == "x" || word == "X")) {
      out->push_back(kNotPlayed);
      continue;
    }
    if (word.empty() || word.size() > 2) return false;
    int v = 0;
    for (char c : word) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    out->push_back(v);
  }
  return true;
}

}  // namespace

FingeringSet SelectSet(int form, int instrument) {
  if (instrument == kUkulele) return FingeringSet::kUkulele;
  return form == 0 ? FingeringSet::kGuitarLow : FingeringSet::kGuitarHigh;
}

const char* SetName(FingeringSet set) {
  switch (set) {
    case FingeringSet::kGuitarLow: return "guitar-low";
    case FingeringSet::kGuitarHigh: return "guitar-high";
    case FingeringSet::kUkulele: return "ukulele";
  }
  return "";
}

int StringCount(FingeringSet set) { return set == FingeringSet::kUkulele ? 4 : 6; }

int OpenStringNote(FingeringSet set, int string_index) {
  if (string_index < 0 || string_index >= kStrings) return -1;
  const auto& open = set == FingeringSet::kUkulele ? kUkuleleOpen : kGuitarOpen;
  return open[static_cast<std::size_t>(string_index)];
}

// Note 65 on the guitar's string 1 gives fret 65 − 64 = 1. Nothing is clamped: a note below the
// open string gives a negative fret, which CheckFingering reports.
Fingering RowToFingering(FingeringSet set, const TableRow& row) {
  Fingering f;
  for (int s = 0; s < StringCount(set); ++s) {
    const std::uint8_t note = row[static_cast<std::size_t>(2 * s)];
    f.frets[static_cast<std::size_t>(s)] =
        note == kRowNoNote ? kNotPlayed : note - OpenStringNote(set, s);
    f.fingers[static_cast<std::size_t>(s)] = row[static_cast<std::size_t>(2 * s + 1)];
  }
  return f;
}

// Fret 3 on the guitar's string 6 is stored as 40 + 3 = 43 in byte 10, with its finger in byte 11.
TableRow FingeringToRow(FingeringSet set, const Fingering& f) {
  TableRow row{};
  for (int s = 0; s < kStrings; ++s) {
    const auto i = static_cast<std::size_t>(s);
    const bool played = s < StringCount(set) && f.frets[i] != kNotPlayed;
    row[2 * i] = played ? static_cast<std::uint8_t>(OpenStringNote(set, s) + f.frets[i]) : kRowNoNote;
    row[2 * i + 1] = s < StringCount(set) ? f.fingers[i] : kNoFinger;
  }
  return row;
}

std::string FretsText(FingeringSet set, const Fingering& f) {
  std::string out;
  for (int s = 0; s < StringCount(set); ++s) {
    if (s) out += ' ';
    const int fret = f.frets[static_cast<std::size_t>(s)];
    out += fret == kNotPlayed ? std::string("x") : std::to_string(fret);
  }
  return out;
}

std::string FingersText(FingeringSet set, const Fingering& f) {
  std::string out;
  for (int s = 0; s < StringCount(set); ++s) {
    if (s) out += ' ';
    out += std::to_string(f.fingers[static_cast<std::size_t>(s)]);
  }
  return out;
}

bool ParseFingering(FingeringSet set, const std::string& frets, const std::string& fingers,
                    Fingering* out) {
  std::vector<int> fr, fi;
  if (!ParseInts(frets, true, &fr) || !ParseInts(fingers, false, &fi)) return false;
  const auto n = static_cast<std::size_t>(StringCount(set));
  if (fr.size() != n || (!fi.empty() && fi.size() != n)) return false;
  // Filled as a local, so *out stays untouched when a later string is refused.
  Fingering f;
  for (std::size_t s = 0; s < n; ++s) {
    // kNotPlayed is 127, so it has to be let through before the limit is tested.
    if (fr[s] != kNotPlayed && fr[s] > 24) return false;
    f.frets[s] = fr[s];
    if (!fi.empty()) {
      if (fi[s] > kLittle) return false;
      f.fingers[s] = static_cast<std::uint8_t>(fi[s]);
    }
  }
  *out = f;
  return true;
}

}  // namespace frettle::chords
