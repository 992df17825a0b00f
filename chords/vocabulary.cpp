#include "chords/vocabulary.h"

#include <array>

namespace frettle::chords {
namespace {

constexpr std::array<const char*, 8> kLetterText = {"", "C", "D", "E", "F", "G", "A", "B"};
constexpr std::array<int, 8> kLetterPitch = {0, 0, 2, 4, 5, 7, 9, 11};
constexpr std::array<const char*, 7> kAccidentalText = {"bbb", "bb", "b", "", "#", "##", "###"};
constexpr std::array<int, 7> kAccidentalOffset = {-3, -2, -1, 0, 1, 2, 3};

constexpr std::array<const char*, 12> kFlatNames = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                    "Gb", "G",  "Ab", "A",  "Bb", "B"};
constexpr std::array<std::uint8_t, 12> kNormalisedCodes = {0x31, 0x22, 0x32, 0x23, 0x33, 0x34,
                                                           0x25, 0x35, 0x26, 0x36, 0x27, 0x37};

constexpr std::array<const char*, 12> kMajorKeys = {"F", "F#", "G",  "Ab", "A",  "Bb",
                                                    "B", "C",  "C#", "D",  "Eb", "E"};
constexpr std::array<const char*, 12> kMinorKeys = {"D#m", "Em",  "Fm", "F#m", "Gm", "G#m",
                                                    "Am",  "A#m", "Bm", "Cm",  "C#m", "Dm"};

struct TypeEntry {
  const char* suffix;
  const char* label;
  std::array<int, 5> tones;
  int tone_count;
  bool fifth_optional;  // 9th, 11th and 13th chords
};

// Index = type code.
constexpr std::array<TypeEntry, kChordTypeCount> kTypes = {{
    {"", "M", {0, 4, 7}, 3, false},
    {"6", "6", {0, 4, 7, 9}, 4, false},
    {"M7", "M7", {0, 4, 7, 11}, 4, false},
    {"M7(#11)", "M7(#11)", {0, 4, 7, 11, 6}, 5, true},
    {"add9", "add9", {0, 4, 7, 2}, 4, true},
    {"M7(9)", "M7(9)", {0, 4, 7, 11, 2}, 5, true},
    {"6(9)", "M6(9)", {0, 4, 7, 9, 2}, 5, true},
    {"aug", "aug", {0, 4, 8}, 3, false},
    {"m", "m", {0, 3, 7}, 3, false},
    {"m6", "m6", {0, 3, 7, 9}, 4, false},
    {"m7", "m7", {0, 3, 7, 10}, 4, false},
    {"m7b5", "m7b5", {0, 3, 6, 10}, 4, false},
    {"madd9", "madd9", {0, 3, 7, 2}, 4, true},
    {"m7(9)", "m7(9)", {0, 3, 7, 10, 2}, 5, true},
    {"m7(11)", "m7(11)", {0, 3, 7, 10, 5}, 5, true},
    {"mM7", "mM7", {0, 3, 7, 11}, 4, false},
    {"mM7(9)", "mM7(9)", {0, 3, 7, 11, 2}, 5, true},
    {"dim", "dim", {0, 3, 6}, 3, false},
    {"dim7", "dim7", {0, 3, 6, 9}, 4, false},
    {"7", "7", {0, 4, 7, 10}, 4, false},
    {"7sus4", "7sus4", {0, 5, 7, 10}, 4, false},
    {"7b5 ", "7b5", {0, 4, 6, 10}, 4, false},
    {"7(9)", "7(9)", {0, 4, 7, 10, 2}, 5, true},
    {"7(#11)", "7(#11)", {0, 4, 7, 10, 6}, 5, true},
    {"7(13)", "7(13)", {0, 4, 7, 10, 9}, 5, true},
    {"7(b9)", "7(b9)", {0, 4, 7, 10, 1}, 5, true},
    {"7(b13)", "7(b13)", {0, 4, 7, 10, 8}, 5, true},
    {"7(#9)", "7(#9)", {0, 4, 7, 10, 3}, 5, true},
    {"M7aug", "M7aug", {0, 4, 8, 11}, 4, false},
    {"7aug", "7aug", {0, 4, 8, 10}, 4, false},
    {"1+8", "1+8", {0}, 1, false},
    {"1+5", "1+5", {0, 7}, 2, false},
    {"sus4", "sus4", {0, 5, 7}, 3, false},
    {"1+2+5", "1+2+5", {0, 2, 7}, 3, false},
    {"cc", "", {}, 0, false},
}};

int Mod12(int v) { return ((v % 12) + 12) % 12; }

const TypeEntry& Type(int type_code) {
  if (type_code < 0 || type_code >= kChordTypeCount) return kTypes[kNoChordType];
  return kTypes[static_cast<std::size_t>(type_code)];
}

int Letter(std::uint8_t code) { return code & 0x0F; }
int Accidental(std::uint8_t code) { return code >> 4; }

}  // namespace

bool HasLetter(std::uint8_t code) { return Letter(code) >= 1 && Letter(code) <= 7; }

int RootPitchClass(std::uint8_t code) {
  if (!HasLetter(code)) return 0;
  const int accidental = Accidental(code);
  const int offset = accidental <= 6 ? kAccidentalOffset[static_cast<std::size_t>(accidental)] : 0;
  return Mod12(kLetterPitch[static_cast<std::size_t>(Letter(code))] + offset);
}

std::uint8_t NormalisedRootCode(int pitch_class) {
  return kNormalisedCodes[static_cast<std::size_t>(Mod12(pitch_class))];
}

const char* FlatRootName(int pitch_class) {
  return kFlatNames[static_cast<std::size_t>(Mod12(pitch_class))];
}

int SemitoneStep(int value, int n) { return Mod12(value + n); }

RootName GetRootName(std::uint8_t code, int transposition, int capo_shift) {
  const int p = RootPitchClass(code);
  RootName result;
  if (transposition == 0 && capo_shift == 0) {
    result.normalised = NormalisedRootCode(p);
    if (HasLetter(code)) {
      result.name = kLetterText[static_cast<std::size_t>(Letter(code))];
      const int accidental = Accidental(code);
      if (accidental <= 6) result.name += kAccidentalText[static_cast<std::size_t>(accidental)];
    }
    return result;
  }
  const int moved = SemitoneStep(SemitoneStep(p, transposition), -capo_shift);
  result.normalised = NormalisedRootCode(moved);
  // A code without a letter stays nameless under transposition too, so that such a bass byte
  // never grows a "/D" after the user transposes.
  if (HasLetter(code)) result.name = FlatRootName(moved);
  return result;
}

int ChordTypeCode(std::uint8_t type_byte) {
  return type_byte > kNoChordType ? kNoChordType : type_byte;
}

const char* ChordTypeSuffix(int type_code) { return Type(type_code).suffix; }

const char* ChordBookLabel(int type_code) { return Type(type_code).label; }

RootName GetChordName(const ChordData& chord, int transposition, int capo_shift) {
  RootName result = GetRootName(chord.root, transposition, capo_shift);
  const int type = ChordTypeCode(chord.type);
  if (type == kNoChordType) {
    result.name = "cc";
  } else {
    result.name += Type(type).suffix;
  }
  if (chord.bass != kNoBass) {
    const RootName bass = GetRootName(chord.bass, transposition, capo_shift);
    if (!bass.name.empty()) result.name += "/" + bass.name;
  }
  return result;
}

const char* KeyName(int key_index, bool minor) {
  if (key_index < 0 || key_index > 11) return "";
  return minor ? kMinorKeys[static_cast<std::size_t>(key_index)]
               : kMajorKeys[static_cast<std::size_t>(key_index)];
}

std::span<const int> ChordTones(int type_code) {
  const TypeEntry& t = Type(type_code);
  return {t.tones.data(), static_cast<std::size_t>(t.tone_count)};
}

bool FifthMayBeOmitted(int type_code) { return Type(type_code).fifth_optional; }

int ThirdOrFourth(int type_code) {
  bool has3 = false, has4 = false;
  for (int t : ChordTones(type_code)) {
    has3 = has3 || t == 3;
    has4 = has4 || t == 4;
  }
  if (has4) return 4;  // a 7(#9) also holds 3, as its ninth
  if (has3) return 3;
  if (type_code == 20 || type_code == 32) return 5;
  return -1;
}

}  // namespace frettle::chords
