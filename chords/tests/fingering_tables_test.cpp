// The built-in tables: every row keeps the table rules, the rows given for the tables are held
// exactly, and table fingering picks rows by root code, form and instrument.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "chords/fingering_rules.h"
#include "chords/fingering_tables.h"
#include "chords/vocabulary.h"

namespace frettle::chords {
namespace {

// Checks the stored fingering tables from two sides: the rows themselves, read by set, root and
// type, and the lookup that turns a root code, form and instrument into one of those rows. The
// rule test walks all sets, roots and types through CheckFingering and forgives just the listed
// breaks, each of which must still occur. Another test compares the given rows with the stored
// ones, so a C row cannot be altered merely to satisfy a rule. A layout test reads the raw note
// and finger pairs, and the last test goes through TableFingering as a caller would.
constexpr auto kLow = FingeringSet::kGuitarLow;
constexpr auto kHigh = FingeringSet::kGuitarHigh;
constexpr auto kUke = FingeringSet::kUkulele;

// One expected row in readable form. Both texts start at string 1, the highest, and hold one entry
// per string of the set: six for the guitar forms, four for the ukulele.
struct GivenRow {
  FingeringSet set;
  // 0 is C and 11 is B, the same index BuiltInRow takes, not a root code such as 0x31.
  int root;  // pitch class
  int type;
  // Frets count from the open string, 0 is open and x is unplayed. For E major in the low form, "0
  // 0 1 2 2 0" sounds E, B, G sharp, E, B, E from string 1 to string 6. Spaces separate the
  // entries because the high form reaches two-digit frets.
  const char* frets;
  // Codes 1 to 5 name fingers and 0 means none, for open and unplayed strings alike. A repeated
  // code is one finger across several strings: "2 5 4 3 2 0" over "3 5 5 5 3 x" lays finger code 2
  // as a barre at fret 3.
  const char* fingers;
};

// Transcribed from the fingering reference: all C rows, then the telling rows of other roots.
const GivenRow kGivenRows[] = {
    {kLow, 0, 0, "0 1 0 2 3 x", "0 2 0 3 4 0"},
    {kLow, 0, 1, "0 1 2 2 3 x", "0 2 4 3 5 0"},
    {kLow, 0, 2, "0 0 0 2 3 x", "0 0 0 3 4 0"},
    {kLow, 0, 3, "2 0 0 2 3 x", "3 0 0 2 4 0"},
    {kLow, 0, 4, "0 3 0 2 3 x", "0 5 0 3 4 0"},
    {kLow, 0, 5, "x 3 4 2 3 x", "0 4 5 2 3 0"},
    {kLow, 0, 6, "x 3 2 2 3 x", "0 4 2 2 3 0"},
    {kLow, 0, 7, "x 1 1 2 3 x", "0 2 2 3 4 0"},
    {kLow, 0, 8, "3 4 5 5 3 x", "2 3 5 4 2 0"},
    {kLow, 0, 9, "3 1 2 1 3 x", "5 2 3 2 4 0"},
    {kLow, 0, 10, "3 1 3 1 3 x", "5 2 4 2 3 0"},
    {kLow, 0, 11, "x 4 3 4 3 x", "0 5 3 4 2 0"},
    {kLow, 0, 12, "x 3 5 5 3 3", "0 2 5 4 2 2"},
    {kLow, 0, 13, "x 3 3 1 3 x", "0 5 4 2 3 0"},
    {kLow, 0, 14, "3 6 3 5 3 x", "2 5 2 4 2 0"},
    {kLow, 0, 15, "3 0 0 1 3 x", "5 0 0 2 4 0"},
    {kLow, 0, 16, "x 3 4 1 3 x", "0 4 5 2 3 0"},
    {kLow, 0, 17, "x 4 5 4 3 x", "0 4 5 3 2 0"},
    {kLow, 0, 18, "x 4 2 4 3 x", "0 5 2 4 3 0"},
    {kLow, 0, 19, "x 1 3 2 3 x", "0 2 5 3 4 0"},
    {kLow, 0, 20, "x 1 3 3 3 x", "0 2 5 4 3 0"},
    {kLow, 0, 21, "x 1 3 2 x 2", "0 2 5 4 0 3"},
    {kLow, 0, 22, "x 3 3 2 3 x", "0 5 4 2 3 0"},
    {kLow, 0, 23, "3 5 3 4 3 3", "2 5 2 3 2 2"},
    {kLow, 0, 24, "x 1 2 2 1 x", "0 3 5 4 2 0"},
    {kLow, 0, 25, "x 2 3 2 3 x", "0 2 4 2 3 0"},
    {kLow, 0, 26, "x 1 1 2 1 x", "0 2 2 3 2 0"},
    {kLow, 0, 27, "x 4 3 2 3 x", "0 5 4 2 3 0"},
    {kLow, 0, 28, "x 0 1 2 3 x", "0 0 2 3 4 0"},
    {kLow, 0, 29, "x 1 1 2 1 x", "0 2 2 3 2 0"},
    {kLow, 0, 30, "x x 5 x 3 x", "0 0 4 0 2 0"},
    {kLow, 0, 31, "x x x 5 3 x", "0 0 0 4 2 0"},
    {kLow, 0, 32, "x 1 0 3 3 x", "0 2 0 5 4 0"},
    {kLow, 0, 33, "x 3 0 0 3 x", "0 5 0 0 4 0"},
    {kLow, 0, 34, "x x x x x x", "0 0 0 0 0 0"},
    {kHigh, 0, 0, "3 5 5 5 3 x", "2 5 4 3 2 0"},
    {kHigh, 0, 1, "5 5 5 5 3 x", "4 4 4 4 2 0"},
    {kHigh, 0, 2, "3 5 4 5 3 x", "2 5 3 4 2 0"},
    {kHigh, 0, 3, "3 5 4 4 3 x", "2 5 4 3 2 0"},
    {kHigh, 0, 4, "10 8 9 10 x x", "5 2 3 4 0 0"},
    {kHigh, 0, 5, "7 5 5 5 5 x", "5 2 2 2 2 0"},
    {kHigh, 0, 6, "5 5 5 5 5 x", "2 2 2 2 2 0"},
    {kHigh, 0, 7, "x 5 5 6 7 x", "0 2 2 3 4 0"},
    {kHigh, 0, 8, "8 8 8 10 10 8", "2 2 2 5 4 2"},
    {kHigh, 0, 9, "5 4 5 5 x x", "5 2 4 3 0 0"},
    {kHigh, 0, 10, "3 4 3 5 3 x", "2 3 2 4 2 0"},
    {kHigh, 0, 11, "x 7 8 8 x 8", "0 2 5 4 0 3"},
    {kHigh, 0, 12, "10 8 8 10 10 8", "5 2 2 4 3 2"},
    {kHigh, 0, 13, "6 4 7 5 x x", "4 2 5 3 0 0"},
    {kHigh, 0, 14, "x 6 8 8 x 8", "0 2 5 4 0 3"},
    {kHigh, 0, 15, "3 4 4 5 3 x", "2 4 3 5 2 0"},
    {kHigh, 0, 16, "3 3 4 5 3 x", "2 2 3 4 2 0"},
    {kHigh, 0, 17, "8 7 8 x x 8", "5 2 4 0 0 3"},
    {kHigh, 0, 18, "8 7 8 7 x x", "5 3 4 2 0 0"},
    {kHigh, 0, 19, "3 5 3 5 3 x", "2 5 2 4 2 0"},
    {kHigh, 0, 20, "3 6 3 5 3 x", "2 5 2 4 2 0"},
    {kHigh, 0, 21, "x 7 9 8 x 8", "0 2 5 4 0 3"},
    {kHigh, 0, 22, "x 8 7 8 7 x", "0 5 3 4 2 0"},
    {kHigh, 0, 23, "x 7 9 8 x 8", "0 2 5 4 0 3"},
    {kHigh, 0, 24, "5 5 3 5 3 x", "5 4 2 3 2 0"},
    {kHigh, 0, 25, "x 5 6 5 x 6", "0 2 4 2 0 3"},
    {kHigh, 0, 26, "4 5 3 5 3 x", "3 5 2 4 2 0"},
    {kHigh, 0, 27, "8 8 8 8 7 x", "4 4 4 4 2 0"},
    {kHigh, 0, 28, "4 5 4 x 3 x", "4 5 3 0 2 0"},
    {kHigh, 0, 29, "6 5 5 6 x x", "4 2 2 3 0 0"},
    {kHigh, 0, 30, "x 13 x 10 x x", "0 5 0 2 0 0"},
    {kHigh, 0, 31, "x x x x 10 8", "0 0 0 0 4 2"},
    {kHigh, 0, 32, "3 6 5 5 3 x", "2 5 4 3 2 0"},
    {kHigh, 0, 33, "x 3 5 5 3 x", "0 2 5 4 2 0"},
    {kHigh, 0, 34, "x x x x x x", "0 0 0 0 0 0"},
    {kUke, 0, 0, "3 0 0 0", "4 0 0 0"},
    {kUke, 0, 1, "0 0 0 0", "0 0 0 0"},
    {kUke, 0, 2, "2 0 0 0", "3 0 0 0"},
    {kUke, 0, 3, "2 0 0 0", "3 0 0 0"},
    {kUke, 0, 4, "3 0 2 0", "4 0 3 0"},
    {kUke, 0, 5, "2 0 2 0", "3 0 2 0"},
    {kUke, 0, 6, "0 0 2 0", "0 0 3 0"},
    {kUke, 0, 7, "3 0 0 1", "5 0 0 2"},
    {kUke, 0, 8, "3 3 3 5", "2 2 2 4"},
    {kUke, 0, 9, "3 3 3 2", "3 3 3 2"},
    {kUke, 0, 10, "3 3 3 3", "2 2 2 2"},
    {kUke, 0, 11, "3 2 3 3", "5 2 4 3"},
    {kUke, 0, 12, "5 3 3 5", "5 2 2 4"},
    {kUke, 0, 13, "5 3 3 3", "4 2 2 2"},
    {kUke, 0, 14, "3 1 3 3", "5 2 4 3"},
    {kUke, 0, 15, "2 3 3 5", "2 4 3 5"},
    {kUke, 0, 16, "5 3 3 4", "4 2 2 3"},
    {kUke, 0, 17, "3 2 3 2", "5 3 4 2"},
    {kUke, 0, 18, "3 2 3 2", "5 3 4 2"},
    {kUke, 0, 19, "1 0 0 0", "2 0 0 0"},
    {kUke, 0, 20, "1 1 0 0", "2 2 0 0"},
    {kUke, 0, 21, "3 2 4 3", "4 2 5 3"},
    {kUke, 0, 22, "1 0 2 0", "2 0 3 0"},
    {kUke, 0, 23, "1 0 0 0", "2 0 0 0"},
    {kUke, 0, 24, "0 0 0 3", "0 0 0 3"},
    {kUke, 0, 25, "1 0 1 0", "3 0 2 0"},
    {kUke, 0, 26, "1 0 0 0", "2 0 0 0"},
    {kUke, 0, 27, "6 3 4 3", "5 2 3 2"},
    {kUke, 0, 28, "3 0 0 1", "5 0 0 2"},
    {kUke, 0, 29, "1 0 0 1", "3 0 0 2"},
    {kUke, 0, 30, "x x x x", "0 0 0 0"},
    {kUke, 0, 31, "x x x x", "0 0 0 0"},
    {kUke, 0, 32, "3 1 0 0", "4 2 0 0"},
    {kUke, 0, 33, "x x x x", "0 0 0 0"},
    {kUke, 0, 34, "x x x x", "0 0 0 0"},
    {kLow, 4, 0, "0 0 1 2 2 0", "0 0 2 4 3 0"},
    {kHigh, 4, 0, "4 5 4 6 7 x", "2 3 2 4 5 0"},
    {kLow, 5, 0, "1 1 2 3 3 1", "2 2 3 5 4 2"},
    {kHigh, 5, 0, "5 6 5 7 8 x", "2 3 2 4 5 0"},
    {kLow, 7, 0, "3 0 0 0 2 3", "5 0 0 0 3 4"},
    {kHigh, 7, 0, "3 3 4 5 5 3", "2 2 3 5 4 2"},
    {kLow, 9, 8, "0 1 2 2 0 x", "0 2 4 3 0 0"},
    {kHigh, 9, 8, "5 5 5 7 7 5", "2 2 2 5 4 2"},
    {kLow, 11, 0, "2 4 4 4 2 x", "2 5 4 3 2 0"},
    {kHigh, 11, 0, "7 7 8 9 9 7", "2 2 3 5 4 2"},
    {kLow, 2, 19, "2 1 2 0 x x", "4 2 3 0 0 0"},
    {kHigh, 2, 19, "5 7 5 7 5 x", "2 5 2 4 2 0"},
    {kUke, 7, 0, "2 3 2 0", "3 4 2 0"},
    {kUke, 2, 0, "0 2 2 2", "0 4 3 2"},
    {kUke, 5, 0, "0 1 0 2", "0 2 0 3"},
    {kUke, 9, 8, "0 0 0 2", "0 0 0 3"},
};

// Forgives one rule for one row. A row that breaks two rules needs two entries, and a new kind of
// break in a listed row still fails.
struct Exception {
  FingeringSet set;
  int root;
  int type;
  // For example, the ukulele Cdim row "3 2 3 2" sounds C, F sharp, E flat and A. The A lies
  // outside the chord, so its entry names kNonChordTone.
  Rule rule;
};

// Given rows that break a rule; they stand as given.
const Exception kGivenExceptions[] = {
    {kLow, 0, 1, Rule::kMissingTone},     // C6 without its fifth
    {kLow, 0, 12, Rule::kNoThird},        // Cmadd9 without E flat
    {kLow, 0, 14, Rule::kNoThird},        // Cm7(11) without E flat
    {kLow, 0, 19, Rule::kMissingTone},    // C7 without its fifth
    {kLow, 0, 20, Rule::kMissingTone},    // C7sus4 without its fifth
    {kHigh, 0, 13, Rule::kNoRoot},        // Cm7(9) without C
    {kHigh, 0, 16, Rule::kNoThird},       // CmM7(9) without E flat
    {kHigh, 0, 22, Rule::kNoRoot},        // C7(9) without C
    {kHigh, 0, 25, Rule::kNoRoot},        // C7(b9) without C
    {kUke, 0, 3, Rule::kMissingTone},     // CM7(#11) as CM7
    {kUke, 0, 5, Rule::kNoRoot},          // CM7(9) without C
    {kUke, 0, 6, Rule::kNoRoot},          // C6(9) without C
    {kUke, 0, 13, Rule::kNoRoot},         // Cm7(9) without C
    {kUke, 0, 16, Rule::kNoRoot},         // CmM7(9) without C
    {kUke, 0, 17, Rule::kNonChordTone},   // Cdim with A: the dim7 shape
    {kUke, 0, 22, Rule::kNoRoot},         // C7(9) without C
    {kUke, 0, 23, Rule::kMissingTone},    // C7(#11) as C7
    {kUke, 0, 25, Rule::kNoRoot},         // C7(b9) without C
    {kUke, 0, 26, Rule::kMissingTone},    // C7(b13) as C7
    {kUke, 0, 27, Rule::kNoRoot},         // C7(#9) without C
    {kUke, 0, 28, Rule::kMissingTone},    // CM7aug without B
};

// Ukulele rows where no shape within frets 0-8 and four frets holds root, third, seventh and
// tension: they take the chord without its tension, as the given C rows of M7(#11), 7(#11)
// and 7(b13) do.
const Exception kTensionLeftOut[] = {
    {kUke, 3, 5, Rule::kMissingTone},  {kUke, 4, 5, Rule::kMissingTone},
    {kUke, 6, 5, Rule::kMissingTone},  {kUke, 3, 13, Rule::kMissingTone},
    {kUke, 8, 13, Rule::kMissingTone}, {kUke, 3, 16, Rule::kMissingTone},
    {kUke, 6, 16, Rule::kMissingTone}, {kUke, 8, 16, Rule::kMissingTone},
    {kUke, 11, 16, Rule::kMissingTone}, {kUke, 8, 24, Rule::kMissingTone},
};

// Names a row in failure messages. Type 34 has its own text, "cc", and does not go through
// ChordBookLabel.
std::string RowName(FingeringSet set, int root, int type) {
  return std::string(SetName(set)) + " " + FlatRootName(root) + " " +
         (type == kNoChordType ? "cc" : ChordBookLabel(type));
}

// Reads a row by pitch class, without the root code mapping and set selection of TableFingering,
// so the row tests do not depend on that lookup.
Fingering Row(FingeringSet set, int root, int type) {
  return RowToFingering(set, BuiltInRow(set, root, type));
}

// Works in both directions: a break that is not listed fails, and so does a listed break that no
// longer occurs. After changing a table row, the exception lists may therefore need an entry
// removed as well as added.
TEST(BuiltInTables, EveryRowKeepsTheRules) {
  using Key = std::tuple<int, int, int, int>;
  // Keys hold set, root, type and rule in that order. `allowed` is filled before the walk, and
  // `seen` collects the entries that were really met. As sets, they are unaffected if a row
  // reports the same rule twice.
  std::set<Key> allowed, seen;
  for (const auto& e : kGivenExceptions) allowed.insert({int(e.set), e.root, e.type, int(e.rule)});
  for (const auto& e : kTensionLeftOut) allowed.insert({int(e.set), e.root, e.type, int(e.rule)});
  for (int si = 0; si < kSetCount; ++si) {
    const auto set = static_cast<FingeringSet>(si);
    for (int root = 0; root < 12; ++root) {
      for (int type = 0; type < kChordTypeCount; ++type) {
        const Fingering f = Row(set, root, type);
        // Whether the root must be lowest is decided by the C row of the same set and type, not by
        // the row under test. The low-form C row of type 12, "x 3 5 5 3 3", has G in the bass, so
        // none of the twelve roots of that type is held to the rule there.
        const bool root_lowest = RootLowestRequired(set, Row(set, 0, type));
        for (const auto& p : CheckFingering(set, root, type, f, root_lowest)) {
          const Key key{si, root, type, int(p.rule)};
          if (allowed.count(key)) {
            seen.insert(key);
            // Skips this one problem only; the remaining problems of the same row are still
            // examined.
            continue;
          }
          // Records the failure without stopping, so one run lists all the bad rows.
          ADD_FAILURE() << RowName(set, root, type) << " [" << FretsText(set, f) << " / "
                        << FingersText(set, f) << "]: " << RuleName(p.rule) << ": " << p.text;
        }
      }
    }
  }
  // Without this pass, a stale entry would go on hiding a later return of the same break.
  for (const Key& key : allowed) {
    EXPECT_TRUE(seen.count(key)) << "listed exception no longer occurs: "
                                 << RowName(FingeringSet(std::get<0>(key)), std::get<1>(key),
                                            std::get<2>(key))
                                 << ": " << RuleName(Rule(std::get<3>(key)));
  }
}

// Covers all 35 C rows of each set, including those in kGivenExceptions. Changing such a row to
// satisfy a rule fails here. The rows in kTensionLeftOut are not among the given ones, so only the
// rule test guards them.
TEST(BuiltInTables, GivenRowsAreHeldVerbatim) {
  for (const auto& g : kGivenRows) {
    Fingering want;
    // An unreadable text ends the test at once, since comparing a half-filled `want` would blame
    // the table for a mistake in the list.
    ASSERT_TRUE(ParseFingering(g.set, g.frets, g.fingers, &want)) << g.frets;
    const TableRow& row = BuiltInRow(g.set, g.root, g.type);
    // Compares in stored form, so fingers count as well as notes: the same frets with two fingers
    // exchanged would fail.
    EXPECT_EQ(row, FingeringToRow(g.set, want))
        << RowName(g.set, g.root, g.type) << ": table has " << FretsText(g.set, RowToFingering(g.set, row))
        << " / " << FingersText(g.set, RowToFingering(g.set, row)) << ", given " << g.frets << " / "
        << g.fingers;
  }
}

// Looks at the stored bytes before any conversion. Each string has a note followed by its finger,
// at 2 * s and 2 * s + 1, with s = 0 for string 1.
TEST(BuiltInTables, RowLayout) {
  for (int si = 0; si < kSetCount; ++si) {
    const auto set = static_cast<FingeringSet>(si);
    for (int root = 0; root < 12; ++root) {
      for (int type = 0; type < kChordTypeCount; ++type) {
        const TableRow& row = BuiltInRow(set, root, type);
        // Runs over all string slots, not just those the set uses, because a ukulele row also has
        // slots for strings 5 and 6 and they must be marked unplayed.
        for (int s = 0; s < kStrings; ++s) {
          const std::uint8_t note = row[2 * s], finger = row[2 * s + 1];
          const bool unplayed = note == kRowNoNote || s >= StringCount(set);
          if (s >= StringCount(set)) {
            EXPECT_EQ(note, kRowNoNote) << RowName(set, root, type);
          }
          if (unplayed) {
            EXPECT_EQ(finger, 0) << RowName(set, root, type) << " string " << s + 1;
          } else {
            // A fret is the note minus the open-string note, so a lower note would give a negative
            // fret. The upper limit is left to the fret range rule.
            EXPECT_GE(note, OpenStringNote(set, s)) << RowName(set, root, type);
          }
        }
        // Notes alone need checking here, as the loop above already requires finger 0 wherever the
        // note is kRowNoNote.
        if (RowMustBeEmpty(set, type)) {
          for (int s = 0; s < kStrings; ++s) EXPECT_EQ(row[2 * s], kRowNoNote) << RowName(set, root, type);
        }
      }
    }
  }
}

// Frets are printed with the guitar's string count even for ukulele cases, which is why those end
// in "x x" for the two strings the ukulele lacks.
TEST(TableFingering, PicksSetRootAndType) {
  struct Case {
    std::uint8_t root_code;
    int type, form, instrument;
    const char* frets;
  };
  // The empty results come about in two ways. Codes 0x47 and 0x30 match no case in RootTable,
  // which gives -1 and so the row of type 34. Code 0x31 is a good root, but type 40 is past the
  // last row, and BuiltInRow itself falls back to an empty row.
  const Case cases[] = {
      {0x31, 0, 0, kGuitar, "0 1 0 2 3 x"},   // C, low form
      {0x31, 0, 1, kGuitar, "3 5 5 5 3 x"},   // C, high form
      {0x31, 0, 5, kGuitar, "3 5 5 5 3 x"},   // any form but 0 is the high form
      {0x33, 0, 0, kGuitar, "0 0 1 2 2 0"},   // G with capo 3 arrives as E
      {0x31, 0, 0, kUkulele, "3 0 0 0 x x"},  // the ukulele ignores the form
      {0x31, 0, 1, kUkulele, "3 0 0 0 x x"},
      {0x31, 34, 0, kGuitar, "x x x x x x"},
      {0x36, 34, 1, kGuitar, "x x x x x x"},
      {0x47, 0, 0, kGuitar, "x x x x x x"},   // B sharp is no table's code
      {0x30, 0, 0, kGuitar, "x x x x x x"},
      {0x31, 40, 0, kGuitar, "x x x x x x"},  // type out of range
  };
  for (const auto& c : cases) {
    const Fingering f = TableFingering(c.root_code, c.type, c.form, c.instrument);
    EXPECT_EQ(FretsText(FingeringSet::kGuitarLow, f), c.frets)
        << std::hex << int(c.root_code) << std::dec << " type " << c.type << " form " << c.form;
  }
  // Sharps of the letter below reach the black keys' tables too.
  const std::pair<std::uint8_t, std::uint8_t> aliases[] = {
      {0x41, 0x22}, {0x42, 0x23}, {0x44, 0x25}, {0x45, 0x26}, {0x46, 0x27}};
  for (const auto& [sharp, flat] : aliases) {
    for (int type = 0; type < kChordTypeCount; ++type) {
      EXPECT_EQ(TableFingering(sharp, type, 0, kGuitar), TableFingering(flat, type, 0, kGuitar));
    }
  }
  // The loop above would also pass if both spellings led to the same wrong table or to nothing.
  // This ties code 0x22 to the row of pitch class 1.
  EXPECT_EQ(FretsText(FingeringSet::kGuitarLow, TableFingering(0x22, 0, 0, kGuitar)),
            FretsText(FingeringSet::kGuitarLow, Row(kLow, 1, 0)));
  // The cases above compare frets only, so this checks that the fingers come through the lookup
  // too: D is code 0x32, pitch class 2, and type 19 is its seventh chord.
  const Fingering d7 = TableFingering(0x32, 19, 0, kGuitar);
  EXPECT_EQ(FingersText(kLow, d7), "4 2 3 0 0 0");
}

}  // namespace
}  // namespace frettle::chords
