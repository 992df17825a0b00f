// Song and table fingerings as the chord view chooses them.

#include "chords/chord_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace frettle::chords {
namespace {

class SongFingeringTest : public ::testing::Test {
 protected:
  void SetUp() override { state.SetBlock(&block); }

  // A chord event and, when `pairs` is not empty, a fingering event of part `part`.
  void AddChord(std::uint32_t tick, std::uint8_t root, std::uint8_t type) {
    const std::uint8_t data[] = {0x43, 0x7B, 0x01, root, type, 0x7F, 0};
    ASSERT_TRUE(block.NewAddTail()->SetMeta(tick, 0x7F, sizeof data, data));
    state.ResetCursor();  // as the view does once the song is loaded
  }
  void AddFingering(std::uint32_t tick, std::uint8_t part, const std::vector<std::uint8_t>& pairs) {
    std::vector<std::uint8_t> data = {0x43, 0x7B, 0x12, part};
    data.insert(data.end(), pairs.begin(), pairs.end());
    ASSERT_TRUE(block.NewAddTail()->SetMeta(tick, 0x7F, static_cast<std::uint32_t>(data.size()), data.data()));
    state.ResetCursor();
  }
  std::string Frets(const ChordFingering& f) const { return FretsText(FingeringSet::kGuitarLow, f.fingering); }

  CRealBlk block;
  ChordState state;
  const std::vector<std::uint8_t> kCBarre = {3, 2, 5, 4, 5, 4, 5, 4, 3, 2, 0x7F, 0};
  const ChordData kC{0x31, 0, kNoBass, 0};
};

TEST_F(SongFingeringTest, TakesTheEventAtTheChordsTick) {
  AddChord(960, 0x31, 0);
  AddFingering(960, 10, kCBarre);
  const ChordFingering f = state.FingeringOf(kC, 960);
  EXPECT_EQ(f.source, FingeringSource::kSong);
  EXPECT_EQ(Frets(f), "3 5 5 5 3 x");
  EXPECT_EQ(FingersText(FingeringSet::kGuitarLow, f.fingering), "2 4 4 4 2 0");
}

TEST_F(SongFingeringTest, CapoAndTranspositionMoveFrettedStringsOnly) {
  AddChord(960, 0x31, 0);
  AddFingering(960, 10, {3, 2, 5, 4, 0, 0, 5, 4, 3, 2, 0x7F, 0});
  struct Case {
    int form, capo, transposition;
    const char* frets;
  };
  const Case cases[] = {
      {0, 0, 0, "3 5 0 5 3 x"},
      {0, 2, 0, "1 3 0 3 1 x"},   // the capo lowers fretted strings, open and unplayed stay
      {0, 11, -1, "3 5 0 5 3 x"}, // a transposition of -1 wrapped the capo to 11: same shapes
      {0, 4, 2, "1 3 0 3 1 x"},   // song capo 2 moved up by 2
      {1, 0, 2, "5 7 0 7 5 x"},   // the high form shows no capo and shifts with the song
  };
  for (const auto& c : cases) {
    state.form = c.form;
    state.capo = c.capo;
    state.transposition = c.transposition;
    state.ResetCursor();
    const ChordFingering f = state.FingeringOf(kC, 960);
    EXPECT_EQ(f.source, FingeringSource::kSong) << c.frets;
    EXPECT_EQ(Frets(f), c.frets) << "form " << c.form << " capo " << c.capo << " t " << c.transposition;
  }
}

TEST_F(SongFingeringTest, FallsBackToTheTable) {
  AddChord(960, 0x31, 0);
  AddFingering(961, 10, kCBarre);  // one tick late
  AddChord(1920, 0x31, 0);
  AddFingering(1920, 3, kCBarre);  // another part
  AddChord(2880, 0x31, 0);
  AddFingering(2880, 10, kCBarre);
  EXPECT_EQ(state.FingeringOf(kC, 960).source, FingeringSource::kTable);
  EXPECT_EQ(Frets(state.FingeringOf(kC, 960)), "0 1 0 2 3 x");
  EXPECT_EQ(state.FingeringOf(kC, 1920).source, FingeringSource::kTable);
  EXPECT_EQ(state.FingeringOf(kC, 2880).source, FingeringSource::kSong);

  state.ResetCursor();
  state.fingerings_from_tables = true;  // the user moved the shape key
  EXPECT_EQ(state.FingeringOf(kC, 2880).source, FingeringSource::kTable);

  state.fingerings_from_tables = false;
  state.ResetCursor();
  state.song_instrument = kUkulele;  // a ukulele song shown on the guitar
  EXPECT_EQ(state.FingeringOf(kC, 2880).source, FingeringSource::kTable);

  state.song_instrument = kGuitar;
  state.ResetCursor();
  state.form = 1;
  state.transposition = -3;  // fret 3 would fall onto the nut
  EXPECT_EQ(state.FingeringOf(kC, 2880).source, FingeringSource::kTable);
}

TEST_F(SongFingeringTest, OpenStringsNeedTheirCapo) {
  AddChord(0, 0x31, 0);
  AddFingering(0, 10, {0, 0, 3, 2, 0, 0, 4, 3, 5, 4, 0x7F, 0});  // C shape behind capo 2
  state.capo = 2;
  EXPECT_EQ(Frets(state.FingeringOf(kC, 0)), "0 1 0 2 3 x");  // low form: counted from the capo
  state.ResetCursor();
  state.form = 1;  // the high form shows no capo: the open strings would sound two frets low
  EXPECT_EQ(state.FingeringOf(kC, 0).source, FingeringSource::kTable);
  state.ResetCursor();
  state.capo = 0;  // without a capo the open strings are what they are in every form
  EXPECT_EQ(Frets(state.FingeringOf(kC, 0)), "0 3 0 4 5 x");
}

TEST_F(SongFingeringTest, ShortEventsAndStringCount) {
  AddChord(0, 0x31, 0);
  AddFingering(0, 10, {3, 2, 5, 4, 5, 4});  // three pairs for six strings
  EXPECT_EQ(Frets(state.FingeringOf(kC, 0)), "3 5 5 x x x");
  state.ResetCursor();
  state.string_count = 2;
  EXPECT_EQ(Frets(state.FingeringOf(kC, 0)), "3 5 x x x x");
}

TEST_F(SongFingeringTest, CursorOnlyMovesForward) {
  AddChord(0, 0x31, 0);
  AddFingering(0, 10, kCBarre);
  AddChord(1920, 0x31, 0);
  AddFingering(1920, 10, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2});
  EXPECT_EQ(Frets(state.FingeringOf(kC, 0)), "3 5 5 5 3 x");
  EXPECT_EQ(Frets(state.FingeringOf(kC, 1920)), "1 1 1 1 1 1");
  // Looking back needs a resynchronisation.
  EXPECT_EQ(state.FingeringOf(kC, 0).source, FingeringSource::kTable);
  state.ResetCursor();
  EXPECT_EQ(state.FingeringOf(kC, 0).source, FingeringSource::kSong);
}

TEST(ChordState, NamesAndTableShapesFollowCapoFormAndInstrument) {
  ChordState state;
  const ChordData g{0x35, 0, kNoBass, 0};
  state.capo = 3;
  EXPECT_EQ(state.Name(g).name, "E");
  EXPECT_EQ(FretsText(FingeringSet::kGuitarLow, state.TableFingeringOf(g)), "0 0 1 2 2 0");
  state.form = 1;  // no capo in the high form
  EXPECT_EQ(state.Name(g).name, "G");
  EXPECT_EQ(FretsText(FingeringSet::kGuitarLow, state.TableFingeringOf(g)), "3 3 4 5 5 3");
  state.form = 0;
  state.instrument = kUkulele;
  EXPECT_EQ(state.Name(g).name, "G");
  EXPECT_EQ(FretsText(FingeringSet::kGuitarLow, state.TableFingeringOf(g)), "2 3 2 0 x x");
  // No block: table fingerings.
  EXPECT_EQ(state.FingeringOf(g, 0).source, FingeringSource::kTable);
}

TEST(ChordState, ShapesMovedWhenCapoLeavesTheTransposition) {
  EXPECT_FALSE(ShapesMoved(0, 0, 0));
  EXPECT_FALSE(ShapesMoved(0, 11, -1));
  EXPECT_FALSE(ShapesMoved(3, 5, 2));
  EXPECT_TRUE(ShapesMoved(3, 0, 0));
  EXPECT_TRUE(ShapesMoved(0, 2, 0));
}

}  // namespace
}  // namespace frettle::chords
