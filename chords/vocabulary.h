#pragma once
// Chord vocabulary: how the root, type and bass bytes of a VN chord event are named, how a root
// becomes a pitch class and back into a code, how names move under transposition and capo, and
// how a song key is named. Every other chord module names chords through this header.
//
// Root and bass codes: letter in bits 0-3 (0 none, 1 C, 2 D, 3 E, 4 F, 5 G, 6 A, 7 B), accidental
// in bits 4-7 (0 triple flat … 3 natural … 6 triple sharp). Pitch classes are 0 (C) … 11 (B).

#include <cstdint>
#include <span>
#include <string>

namespace frettle::chords {

inline constexpr std::uint8_t kNoBass = 0x7F;      // bass byte: no separate bass
inline constexpr int kNoChordType = 34;            // type code "cc": a stretch without a chord
inline constexpr int kChordTypeCount = 35;         // type codes 0 … 34
inline constexpr int kPickableChordTypes = 34;     // 0 … 33: what a user can meet and pick

// The four data bytes of a chord event (after 0x43 0x7B 0x01).
struct ChordData {
  std::uint8_t root = 0x31;       // cr
  std::uint8_t type = 0;          // ct
  std::uint8_t bass = kNoBass;    // bn
  std::uint8_t bass_type = 0;     // bt, not used for naming or fingering
};

// A name and the normalised root code of what it names.
struct RootName {
  std::string name;
  std::uint8_t normalised = 0x31;
};

// True when the code's letter is C … B (letter 0 or above 7 means "none").
bool HasLetter(std::uint8_t code);

// Pitch class 0 … 11 of a root or bass code; a code without a letter gives 0.
int RootPitchClass(std::uint8_t code);

// The normalised root code of a pitch class: natural letters, flats for the five black keys
// (0x31 C, 0x22 Db, 0x32 D, 0x23 Eb, … 0x37 B). `pitch_class` is taken modulo 12.
std::uint8_t NormalisedRootCode(int pitch_class);

// "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"; taken modulo 12.
const char* FlatRootName(int pitch_class);

// `value` moved up by n semitones (down for n < 0), wrapping within 0 … 11.
int SemitoneStep(int value, int n);

// Name of a root or bass code. With no transposition and no capo shift the name is spelt exactly
// as coded (C#, Db, Cb, E#, Fbb); otherwise the pitch moves up by `transposition` semitones and
// down by `capo_shift` (0 … 11) and is named from the flat names. A code without a letter has an
// empty name (its normalised code is still that of pitch class 0 moved the same way).
RootName GetRootName(std::uint8_t code, int transposition = 0, int capo_shift = 0);

// Type byte as read from a chord event: anything above 34 is 34.
int ChordTypeCode(std::uint8_t type_byte);

// Suffix appended to the root name; "" for major, "cc" for 34. Code 21 is "7b5 " with a
// trailing blank, shown unchanged.
const char* ChordTypeSuffix(int type_code);

// Label of the chord book's type button ("M", "6", … "M6(9)" for code 6); "" for 34.
const char* ChordBookLabel(int type_code);

// Full chord name: root name + suffix, "/bass" when the bass code has a name; type 34 names the
// root part "cc" ("cc", "cc/G"). `normalised` is the chord root's normalised code.
RootName GetChordName(const ChordData& chord, int transposition = 0, int capo_shift = 0);

// Key name of a key index 0 … 11 (semitones from F major or from D# minor): "F" … "E",
// "D#m" … "Dm". An index outside 0 … 11 gives "".
const char* KeyName(int key_index, bool minor);

// Chord tones of a type, in semitones above the root (root first); empty for 34.
std::span<const int> ChordTones(int type_code);

// True for the 9th, 11th and 13th chords, which may leave the perfect fifth out.
bool FifthMayBeOmitted(int type_code);

// The tone that must sound besides the root: 4 or 3 (the third), 5 for the sus4 types, -1 when
// the type has neither (1+8, 1+5, 1+2+5, 34).
int ThirdOrFourth(int type_code);

}  // namespace frettle::chords
