#pragma once
// Fingerings: for each string the fret to press and the finger to press it with, plus the byte
// layout of the built-in table rows. String 1 is the highest-sounding (thinnest) string.

#include <array>
#include <cstdint>
#include <string>

namespace frettle::chords {

inline constexpr int kStrings = 6;
inline constexpr int kNotPlayed = 0x7F;          // fret of a string that is not played
inline constexpr std::uint8_t kRowNoNote = 0x80;  // note byte of a table row: not played

// Finger codes: 0 none (open or not played), 1 thumb, 2 index, 3 middle, 4 ring, 5 little.
inline constexpr std::uint8_t kNoFinger = 0;
inline constexpr std::uint8_t kThumb = 1;
inline constexpr std::uint8_t kIndex = 2;
inline constexpr std::uint8_t kLittle = 5;

// Instruments as the view keeps them.
inline constexpr int kGuitar = 0;
inline constexpr int kUkulele = 2;

// The three built-in sets, in the order the tables hold them.
enum class FingeringSet { kGuitarLow = 0, kGuitarHigh = 1, kUkulele = 2 };
inline constexpr int kSetCount = 3;

// The set a form (0 low, anything else high) and an instrument (2 ukulele) select.
FingeringSet SelectSet(int form, int instrument);

// "guitar-low", "guitar-high", "ukulele".
const char* SetName(FingeringSet set);

// 6 for the guitar, 4 for the ukulele.
int StringCount(FingeringSet set);

// Open-string MIDI notes, string 1 first: guitar 64 59 55 50 45 40; ukulele 69 64 60 67 (strings
// 5 and 6 give -1). The ukulele's string 4 sounds above its string 3.
int OpenStringNote(FingeringSet set, int string_index);

struct Fingering {
  std::array<int, kStrings> frets{kNotPlayed, kNotPlayed, kNotPlayed,
                                  kNotPlayed, kNotPlayed, kNotPlayed};  // 0 open, 1 … fret
  std::array<std::uint8_t, kStrings> fingers{};                          // finger codes

  bool operator==(const Fingering&) const = default;
};

// A built-in row: six (note, finger) byte pairs for strings 1 … 6, note 0x80 = not played.
using TableRow = std::array<std::uint8_t, 2 * kStrings>;

// Row → fingering: fret = note − open-string note; strings beyond the set's count not played.
Fingering RowToFingering(FingeringSet set, const TableRow& row);

// Fingering → row (the inverse of RowToFingering for strings the set has).
TableRow FingeringToRow(FingeringSet set, const Fingering& f);

// "0 1 0 2 3 x" for the set's strings (x = not played), and the finger codes "0 2 0 3 4 0".
std::string FretsText(FingeringSet set, const Fingering& f);
std::string FingersText(FingeringSet set, const Fingering& f);

// Parses FretsText/FingersText forms ("x" or "X" = not played; fingers text may be empty, giving
// all 0). Returns false on anything malformed: a wrong count, a fret above 24, a finger above 5.
bool ParseFingering(FingeringSet set, const std::string& frets, const std::string& fingers,
                    Fingering* out);

}  // namespace frettle::chords
