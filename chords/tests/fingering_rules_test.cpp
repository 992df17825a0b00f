// The table rules flag what a player could not play or what would not sound the chord.

#include <gtest/gtest.h>

#include "chords/fingering_rules.h"

namespace frettle::chords {
namespace {

struct Case {
  FingeringSet set;
  int root;
  int type;
  const char* frets;
  const char* fingers;
  Rule expected;
};

bool Has(const std::vector<RuleProblem>& problems, Rule rule) {
  for (const auto& p : problems) {
    if (p.rule == rule) return true;
  }
  return false;
}

TEST(FingeringRules, FlagsBadRows) {
  constexpr auto kLow = FingeringSet::kGuitarLow;
  constexpr auto kHigh = FingeringSet::kGuitarHigh;
  constexpr auto kUke = FingeringSet::kUkulele;
  const Case cases[] = {
      {kLow, 4, 0, "0 0 1 2 2 1", "0 0 2 4 3 2", Rule::kNonChordTone},  // F in E major
      {kLow, 4, 0, "x 0 1 x x x", "0 0 2 0 0 0", Rule::kNoRoot},
      {kLow, 4, 0, "0 0 x 2 2 0", "0 0 0 3 2 0", Rule::kNoThird},
      {kLow, 4, 19, "0 0 1 2 2 0", "0 0 2 4 3 0", Rule::kMissingTone},  // E7 without D
      {kLow, 4, 19, "0 3 1 0 x 0", "0 4 2 0 0 0", Rule::kMissingTone},  // 7 needs its fifth
      {kLow, 0, 0, "0 1 0 2 3 3", "0 2 0 3 4 5", Rule::kRootNotLowest},
      {kLow, 4, 0, "12 12 13 14 14 12", "2 2 3 5 4 2", Rule::kFretRange},
      {kLow, 0, 0, "8 5 5 5 3 x", "5 4 3 2 2 0", Rule::kSpan},
      {kLow, 4, 0, "0 0 1 2 2 0", "0 0 0 4 3 0", Rule::kFingerCode},  // fretted, no finger
      {kLow, 4, 0, "0 0 1 2 2 0", "2 0 2 4 3 0", Rule::kFingerCode},  // open, with a finger
      {kLow, 5, 0, "1 1 2 3 3 1", "2 2 2 5 4 2", Rule::kFingerTwoFrets},
      {kLow, 9, 0, "0 2 2 2 0 x", "0 3 3 3 0 0", Rule::kBadBarre},    // crosses the open E
      {kLow, 5, 0, "1 1 2 3 3 1", "3 3 4 5 4 2", Rule::kBadBarre},    // shares its fret
      {kHigh, 0, 0, "3 5 5 5 3 x", "2 4 4 4 2 0", Rule::kTooManyFingers},  // two barres
      {kLow, 0, 0, "0 1 0 2 3 x", "0 4 0 3 2 0", Rule::kFingerOrder},
      {kLow, 0, 34, "x x x 2 x x", "0 0 0 3 0 0", Rule::kShouldBeEmpty},
      {kUke, 0, 30, "x x 0 x", "0 0 0 0", Rule::kShouldBeEmpty},
      {kLow, 0, 0, "x x x x x x", "0 0 0 0 0 0", Rule::kEmptyRow},
  };
  for (const auto& c : cases) {
    Fingering f;
    ASSERT_TRUE(ParseFingering(c.set, c.frets, c.fingers, &f)) << c.frets;
    const auto problems = CheckFingering(c.set, c.root, c.type, f, true);
    EXPECT_TRUE(Has(problems, c.expected)) << SetName(c.set) << " " << c.frets << " / " << c.fingers
                                           << " should break " << RuleName(c.expected);
  }
}

TEST(FingeringRules, AcceptsPlayableShapesAndKnowsTheLimits) {
  struct Good {
    FingeringSet set;
    int root, type;
    const char* frets;
    const char* fingers;
  };
  const Good good[] = {
      {FingeringSet::kGuitarLow, 5, 0, "1 1 2 3 3 1", "2 2 3 5 4 2"},     // full barre
      {FingeringSet::kGuitarLow, 0, 12, "x 3 5 5 3 3", "0 2 5 4 2 2"},  // damped beyond a barre
      {FingeringSet::kGuitarHigh, 0, 0, "3 5 5 5 3 x", "2 5 4 3 2 0"},
      {FingeringSet::kGuitarHigh, 0, 6, "5 5 5 5 5 x", "2 2 2 2 2 0"},  // 5 frets in the high form
      {FingeringSet::kGuitarHigh, 11, 0, "7 7 8 9 9 7", "2 2 3 5 4 2"},
      {FingeringSet::kUkulele, 0, 8, "3 3 3 5", "2 2 2 4"},
  };
  for (const auto& g : good) {
    Fingering f;
    ASSERT_TRUE(ParseFingering(g.set, g.frets, g.fingers, &f));
    const bool root_lowest = g.set != FingeringSet::kUkulele && g.type != 6 && g.type != 12;
    for (const auto& p : CheckFingering(g.set, g.root, g.type, f, root_lowest)) {
      if (g.type == 12 && p.rule == Rule::kNoThird) continue;  // the given Cmadd9 lacks E flat
      ADD_FAILURE() << g.frets << ": " << RuleName(p.rule) << ": " << p.text;
    }
  }
  // A five-fret span passes only in the high form.
  Fingering wide;
  ASSERT_TRUE(ParseFingering(FingeringSet::kGuitarLow, "x 7 5 4 3 x", "0 5 4 3 2 0", &wide));
  EXPECT_TRUE(Has(CheckFingering(FingeringSet::kGuitarLow, 0, 21, wide, false), Rule::kSpan));
  EXPECT_FALSE(Has(CheckFingering(FingeringSet::kGuitarHigh, 0, 21, wide, false), Rule::kSpan));
  // The ukulele has no fifth and sixth string.
  Fingering uke;
  ASSERT_TRUE(ParseFingering(FingeringSet::kGuitarLow, "3 0 0 0 3 x", "4 0 0 0 4 0", &uke));
  EXPECT_TRUE(Has(CheckFingering(FingeringSet::kUkulele, 0, 0, uke, false), Rule::kFretRange));
}

TEST(FingeringRules, RootLowestFollowsTheCRow) {
  Fingering c_m79_high;  // the given high-form CM7(9) has D in the bass
  ASSERT_TRUE(ParseFingering(FingeringSet::kGuitarHigh, "7 5 5 5 5 x", "5 2 2 2 2 0", &c_m79_high));
  EXPECT_FALSE(RootLowestRequired(FingeringSet::kGuitarHigh, c_m79_high));
  Fingering c_major;
  ASSERT_TRUE(ParseFingering(FingeringSet::kGuitarLow, "0 1 0 2 3 x", "0 2 0 3 4 0", &c_major));
  EXPECT_TRUE(RootLowestRequired(FingeringSet::kGuitarLow, c_major));
  EXPECT_FALSE(RootLowestRequired(FingeringSet::kUkulele, c_major));
}

}  // namespace
}  // namespace frettle::chords
