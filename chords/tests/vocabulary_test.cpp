#include "chords/vocabulary.h"

#include <gtest/gtest.h>

namespace frettle::chords {
namespace {

struct NameCase {
  ChordData chord;
  int transposition;
  int capo;
  const char* name;
  std::uint8_t normalised;
};

TEST(ChordName, NamesChordsUnderTranspositionAndCapo) {
  const NameCase cases[] = {
      {{0x31, 0, kNoBass, 0}, 0, 0, "C", 0x31},
      {{0x44, 10, kNoBass, 0}, 0, 0, "F#m7", 0x25},
      {{0x27, 19, 0x33, 0}, 0, 0, "Bb7/E", 0x27},
      {{0x41, 2, kNoBass, 0}, 0, 0, "C#M7", 0x22},
      {{0x41, 2, kNoBass, 0}, 2, 0, "EbM7", 0x23},
      {{0x41, 2, kNoBass, 0}, -1, 0, "CM7", 0x31},
      {{0x47, 0, kNoBass, 0}, 0, 0, "B#", 0x31},
      {{0x11, 8, kNoBass, 0}, 0, 0, "Cbbm", 0x27},
      {{0x35, 0, kNoBass, 0}, 0, 3, "E", 0x33},
      {{0x35, 0, kNoBass, 0}, 2, 3, "Gb", 0x25},
      {{0x35, 0, 0x32, 0}, 2, 3, "Gb/Db", 0x25},
      {{0x36, 34, kNoBass, 0}, 0, 0, "cc", 0x36},
      {{0x36, 34, 0x35, 0}, 0, 0, "cc/G", 0x36},
      {{0x36, 40, kNoBass, 0}, 0, 0, "cc", 0x36},
      {{0x31, 21, kNoBass, 0}, 0, 0, "C7b5 ", 0x31},
      {{0x31, 0, 0x30, 0}, 0, 0, "C", 0x31},
      // A bass byte without a letter stays silent under transposition too.
      {{0x31, 0, 0x30, 0}, 2, 0, "D", 0x32},
      {{0x31, 0, 0x38, 0}, 0, 5, "G", 0x35},
  };
  for (const auto& c : cases) {
    const RootName n = GetChordName(c.chord, c.transposition, c.capo);
    EXPECT_EQ(n.name, c.name) << int(c.chord.root) << " type " << int(c.chord.type);
    EXPECT_EQ(n.normalised, c.normalised) << c.name;
  }
}

TEST(RootName, PitchClassesAndNormalisedCodes) {
  EXPECT_EQ(RootPitchClass(0x31), 0);
  EXPECT_EQ(RootPitchClass(0x23), 3);
  EXPECT_EQ(RootPitchClass(0x47), 0);
  EXPECT_EQ(RootPitchClass(0x11), 10);
  EXPECT_EQ(RootPitchClass(0x01), 9);   // C triple flat
  EXPECT_EQ(RootPitchClass(0x67), 2);   // B triple sharp
  EXPECT_EQ(RootPitchClass(0x30), 0);   // no letter
  for (int p = 0; p < 12; ++p) {
    EXPECT_EQ(RootPitchClass(NormalisedRootCode(p)), p);
    EXPECT_EQ(GetRootName(NormalisedRootCode(p)).name, FlatRootName(p));
  }
  EXPECT_EQ(GetRootName(0x33, 0, 0).name, "E");
  EXPECT_EQ(GetRootName(0x24, 0, 0).name, "Fb");
  EXPECT_EQ(GetRootName(0x24, 12, 0).name, "E");  // any move renames from the flat names
}

TEST(KeyName, NamesAndSteps) {
  EXPECT_STREQ(KeyName(7, false), "C");
  EXPECT_STREQ(KeyName(SemitoneStep(7, 5), false), "F");
  EXPECT_STREQ(KeyName(6, true), "Am");
  EXPECT_STREQ(KeyName(0, true), "D#m");
  EXPECT_STREQ(KeyName(12, false), "");
  EXPECT_EQ(SemitoneStep(0, -1), 11);
  EXPECT_EQ(SemitoneStep(11, 1), 0);
  EXPECT_EQ(SemitoneStep(3, -27), 0);
}

TEST(ChordTypes, TableEntries) {
  EXPECT_STREQ(ChordTypeSuffix(0), "");
  EXPECT_STREQ(ChordBookLabel(0), "M");
  EXPECT_STREQ(ChordTypeSuffix(6), "6(9)");
  EXPECT_STREQ(ChordBookLabel(6), "M6(9)");
  EXPECT_STREQ(ChordBookLabel(21), "7b5");
  EXPECT_STREQ(ChordTypeSuffix(34), "cc");
  EXPECT_STREQ(ChordTypeSuffix(99), "cc");
  EXPECT_EQ(ChordTypeCode(33), 33);
  EXPECT_EQ(ChordTypeCode(200), 34);
  EXPECT_EQ(ThirdOrFourth(27), 4);
  EXPECT_EQ(ThirdOrFourth(11), 3);
  EXPECT_EQ(ThirdOrFourth(20), 5);
  EXPECT_EQ(ThirdOrFourth(33), -1);
  EXPECT_EQ(ChordTones(34).size(), 0u);
  EXPECT_EQ(ChordTones(3).size(), 5u);
}

}  // namespace
}  // namespace frettle::chords
