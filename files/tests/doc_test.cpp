// The document: loading, failure reporting, per-song settings, progress and the playback hand-off.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "files/doc.h"
#include "files/tests/smf_images.h"
#include "platform/message.h"

namespace frettle::test {
namespace {

using ::testing::ElementsAre;

// Builds small MIDI images byte by byte, loads them through CK7WDoc and compares the resulting
// settings, messages, progress calls and playback hand-over with fixed expectations. The settings
// tests read Settings() after a load that must succeed. The loading tests attach recorders for
// messages, progress or playback before they call Load, so that the whole load is observed. Two
// tests read the demo song from the source tree, one for its settings and one as the seed for
// damaged images.
Bytes Vn7F(std::initializer_list<std::uint8_t> tail) {
  Bytes b = {0x43, 0x7B};
  for (std::uint8_t x : tail) b.push_back(x);
  return b;
}

bool LoadDoc(CK7WDoc& doc, const Bytes& image) { return doc.Load(image.data(), image.size(), "test.mid"); }

// Counts the hand-overs, so that a test can tell one SetSong per load from none or several.
class CountingPlayback : public SongPlaybackLink {
 public:
  void SetSong(CEditor& song) override {
    ++calls;
    last = &song;
  }
  int calls = 0;
  CEditor* last = nullptr;
};

TEST(DocSettings, GuitarInformationSetsPartCapoAndStrings) {
  // The byte 0x2A carries two settings: its low four bits give part 10 and bit 0x20 gives the
  // flag. The second image below uses 0x0A, the same part bits without the flag. After the
  // instrument byte come the capo and one open pitch per string.
  const Bytes mtrk = Meta(0, 0x7F, Vn7F({0x10, 0x2A, 0x01, 2, 64, 59, 55, 50, 45, 40}));
  CK7WDoc doc;
  ASSERT_TRUE(LoadDoc(doc, Smf0(mtrk)));
  const SongSettings& s = doc.Settings();
  EXPECT_TRUE(s.guitarPresent);
  EXPECT_EQ(s.guitarPart, 10);
  EXPECT_EQ(s.guitarFlag, 1);
  EXPECT_EQ(s.instrument, 1);
  EXPECT_EQ(s.capo, 2);
  ASSERT_EQ(s.stringCount, 6);
  // The capo is already added to each pitch: 64 + 2 = 66, down to 40 + 2 = 42. The seventh element
  // is read on purpose, to show that 0 follows the last string.
  EXPECT_THAT(std::vector<int>(s.strings, s.strings + 7), ElementsAre(66, 61, 57, 52, 47, 42, 0));

  // Loading into the same document must not keep values of the song before. strings[4] was 47
  // after the first load, so the 45 expected below proves that the defaults were put back before
  // the four new strings were stored.
  ASSERT_TRUE(LoadDoc(doc, Smf0(Meta(0, 0x7F, Vn7F({0x10, 0x0A, 0x02, 0, 69, 64, 60, 67})))));
  EXPECT_EQ(doc.Settings().guitarFlag, 0);
  EXPECT_EQ(doc.Settings().stringCount, 4);
  EXPECT_EQ(doc.Settings().strings[0], 69);
  EXPECT_EQ(doc.Settings().strings[4], 45);  // past the string count the defaults stay
}

TEST(DocSettings, KeySignatureAtTickZeroGivesKeyAndCapo) {
  struct {
    Bytes events;
    int keyCapo, capo, keyIndex, minor;
  } cases[] = {
      {Meta(0, 0x59, Bytes{0xFD, 0}), 1, 1, 10, 0},  // E flat major
      {Meta(0, 0x59, Bytes{0, 1}), 0, 0, 6, 1},      // A minor
      {Meta(0, 0x59, Bytes{2, 1}), 2, 2, 8, 1},      // B minor
      {Meta(1920, 0x59, Bytes{0xFD, 0}), 0, 0, 7, 0},  // later key signatures change nothing
      {Meta(0, 0x59, Bytes{9, 1}), 0, 0, 7, 1},      // outside -7 … 7 only the minor flag
      {Cat({Meta(0, 0x59, Bytes{0xFD, 0}), Meta(0, 0x7F, Vn7F({0x10, 0x20, 0, 3, 64}))}), 1, 3, 10, 0},
  };
  // The key byte is signed: 0xFD is -3, three flats. Index 7 is the value that remains when no key
  // signature takes effect, as in the row at tick 1920. In the last row the guitar information
  // sets capo to 3 while keyCapo keeps the 1 worked out from the key, so the two must stay
  // separate fields.
  for (const auto& c : cases) {
    CK7WDoc doc;
    ASSERT_TRUE(LoadDoc(doc, Smf0(c.events)));
    const SongSettings& s = doc.Settings();
    EXPECT_EQ(s.keyCapo, c.keyCapo);
    EXPECT_EQ(s.capo, c.capo);
    EXPECT_EQ(s.keyIndex, c.keyIndex);
    EXPECT_EQ(s.minor, c.minor);
  }
}

TEST(DocSettings, LyricSetupFromTheCuePoint) {
  struct {
    std::string text;
    bool parsed;
    int a, b;
  } cases[] = {
      {"$Lyrc:1:270:L1", true, 0, -1},
      {"$Lyrc:1,2:0", true, 0, 1},
      {"$Lyrc:3,5,7", true, 2, 4},
      {"$Lyrc", false, 0, -1},
      {"$Lyrx:1", false, 0, -1},
      {"$Lyrc\x81:2:4", true, 3, -1},  // the ':' after a lead byte is its second byte
  };
  for (const auto& c : cases) {
    // The preset values show what an absent number means: with one number the second value stays
    // -1. Numbers in the text count from 1 and are stored from 0, so "3,5,7" gives 2 and 4, and
    // the third number is ignored.
    int values[2] = {0, -1};
    EXPECT_EQ(ParseLyricSetup(c.text, values), c.parsed) << c.text;
    EXPECT_EQ(values[0], c.a) << c.text;
    EXPECT_EQ(values[1], c.b) << c.text;
  }
  CK7WDoc doc;
  // The cue point sits in the VNKM chunk; the other two chunks hold just an end of track.
  ASSERT_TRUE(LoadDoc(doc, Vn({}, {}, Meta(0, 0x07, "$Lyrc:1,2:0"))));
  EXPECT_EQ(doc.Settings().lyricSetup[0], 0);
  EXPECT_EQ(doc.Settings().lyricSetup[1], 1);
}

TEST(DocSettings, RehearsalMarksAreNamedBySectionAndPrimes) {
  // The low four bits choose the section and the three bits above them count the primes: 0x13 is
  // section 3 with one prime, 0x72 is section 2 with seven. The top bit adds no primes, so 0x8F is
  // a plain "M".
  EXPECT_EQ(RehearsalMarkName(0x13), "A'");
  EXPECT_EQ(RehearsalMarkName(0x00), "Intro");
  EXPECT_EQ(RehearsalMarkName(0x72), "Fill-in'''''''");
  EXPECT_EQ(RehearsalMarkName(0x8F), "M");
  CK7WDoc doc;
  ASSERT_TRUE(LoadDoc(doc, Smf0(Cat({Meta(0, 0x7F, Vn7F({0x02, 0x00})), Meta(1920, 0x7F, Vn7F({0x02, 0x13})),
                                     Meta(0, 0x7F, Vn7F({0x02}))}))));
  const auto& marks = doc.Settings().marks;
  ASSERT_EQ(marks.size(), 2u);  // the short one is not a mark
  EXPECT_EQ(marks[1].name, "A'");
  EXPECT_EQ(marks[1].tick, 1920u);
}

TEST(DocSettings, DemoSong) {
  CK7WDoc doc;
  ASSERT_TRUE(doc.Load(FRETTLE_SOURCE_DIR "/res/demo/demo.mid"));
  const SongSettings& s = doc.Settings();
  EXPECT_EQ(s.guitarPart, 2);
  EXPECT_EQ(s.capo, 2);
  EXPECT_EQ(s.keyIndex, 8);
  EXPECT_EQ(s.minor, 1);
  EXPECT_EQ(s.lyricSetup[0], 0);
  std::vector<std::string> names;
  // Name and tick are joined into one string so that a single ordered comparison covers both.
  for (const auto& m : s.marks) names.push_back(m.name + "@" + std::to_string(m.tick));
  EXPECT_THAT(names, ElementsAre("Intro@0", "A@4800", "B@16320", "C@24000", "Fill-in@31680", "C'@35520",
                                 "Ending@43200"));
}

TEST(DocLoad, FailuresLeaveAnEmptySongWithMessages) {
  Bytes truncated = Smf0({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});
  // Cuts three bytes off the end of track. The chunk still declares 12 bytes but 9 remain, so the
  // note itself is complete and the failure comes after an event was already stored.
  truncated.resize(truncated.size() - 3);
  Bytes lengthFarPast = Cat({Header(0, 1, 480), ChunkWithLength("MTrk", 0x7FFFFFF0, {0x00, 0x90, 60, 100})});
  Bytes endlessVarLen = Cat({Header(0, 1, 480), Chunk("MTrk", Bytes(64, 0x81))});
  // The length bytes 8F FF FF 7F decode to 33554431, while a single data byte follows.
  Bytes metaPastEnd = Cat({Header(0, 1, 480), Chunk("MTrk", {0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'x'})});
  Bytes lastChunkPastEnd = Cat({Header(1, 2, 480), Chunk("MTrk", kEndOfTrack),
                                ChunkWithLength("MTrk", 1000, {0x00, 0x90, 60, 100})});
  // At division 1 one long delta is more than 2^32 song ticks.
  Bytes hugeDeltas = Smf0({0x8F, 0xFF, 0xFF, 0x7F, 0xB0, 7, 1}, 1);
  // This signature is format kind 0, so 904 is expected alone, without the reader's 912.
  Bytes native = {'K', '7', 'W', 'H', 0x01, 0x00, 0x00, 0x05};
  struct {
    const char* what;
    Bytes image;
    std::vector<int> messages;
  } cases[] = {
      {"truncated chunk", truncated, {912, 904}},
      {"length far past the end", lengthFarPast, {912, 904}},
      {"variable-length number that never ends", endlessVarLen, {912, 904}},
      {"meta data past the end", metaPastEnd, {912, 904}},
      {"format-1 last chunk past the end", lastChunkPastEnd, {912, 904}},
      {"unsupported status", Smf0({0x00, 0xF5, 0x00}), {912, 904}},
      {"data byte before any status", Smf0({0x00, 0x40, 0x40}), {912, 904}},
      {"division 0", Smf0({0x00, 0xB0, 7, 100}, 0), {912, 904}},
      {"song longer than 32-bit ticks", hugeDeltas, {912, 904}},
      {"time signature with denominator 2^6", Smf0(Meta(0, 0x58, Bytes{4, 6, 24, 8})), {923, 904}},
      {"native song file", native, {904}},
      {"empty file", Bytes{}, {904}},
      {"text file", Bytes{'h', 'e', 'l', 'l', 'o'}, {904}},
  };
  for (const auto& c : cases) {
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CountingPlayback playback;
    CK7WDoc doc;
    doc.SetPlaybackLink(&playback);
    EXPECT_FALSE(LoadDoc(doc, c.image)) << c.what;
    EXPECT_EQ(sink.Ids(), c.messages) << c.what;
    // A failed load must still hand the song over exactly once, so that playback gets the emptied
    // song.
    EXPECT_EQ(playback.calls, 1) << c.what;
    const CEditor& song = doc.GetSong();
    // End time 0, the 500000 tempo, key index 7 and capo 0 together describe the empty state;
    // events read before the failure must not survive in it.
    EXPECT_EQ(song.GetTimeEndTrk(), 0u) << c.what;
    _EDT_TIMEINFO tempo;
    ASSERT_TRUE(song.GetHeadTimeInfo(tempo));
    EXPECT_EQ(tempo.tempo, 500000u) << c.what;
    EXPECT_EQ(doc.Settings().keyIndex, 7) << c.what;
    EXPECT_EQ(doc.Settings().capo, 0) << c.what;
  }
}

TEST(DocLoad, FilesThatCannotBeRead) {
  RecordingMessageSink sink;
  ScopedMessageSink scoped(&sink);
  CK7WDoc doc;
  EXPECT_FALSE(doc.Load(FRETTLE_SOURCE_DIR "/res"));  // a folder
  EXPECT_FALSE(doc.Load(FRETTLE_SOURCE_DIR "/no such file.mid"));
  EXPECT_THAT(sink.Ids(), ElementsAre(904, 904));
  // The path of the last attempt is kept even though that load failed.
  EXPECT_EQ(doc.GetPath(), FRETTLE_SOURCE_DIR "/no such file.mid");
}

class RecordingProgress : public ProgressDisplay {
 public:
  void Open() override { calls.push_back("open"); }
  void SetText(int id, std::string_view) override { calls.push_back("text " + std::to_string(id)); }
  void SetRange(std::uint32_t lo, std::uint32_t hi) override {
    calls.push_back("range " + std::to_string(lo) + "-" + std::to_string(hi));
  }
  // Positions are counted apart from the other calls, so the exact call lists below don't depend
  // on how often the reader reports its position.
  void SetPos(std::uint32_t) override { ++positions; }
  void Close() override { calls.push_back("close"); }
  std::vector<std::string> calls;
  int positions = 0;
};

TEST(DocLoad, ProgressIsShownForEachPartOfTheFile) {
  // A VN file whose VNIH chunk is empty: its range is widened to one byte.
  Bytes image = Cat({Header(0, 1, 480), Chunk("MTrk", kEndOfTrack), Chunk("VNIH", {}), Chunk("VNKM", kEndOfTrack)});
  RecordingProgress progress;
  CK7WDoc doc;
  doc.SetProgressDisplay(&progress);
  ASSERT_TRUE(LoadDoc(doc, image));
  // Ranges are byte offsets of chunk bodies. The header takes 14 bytes and the MTrk chunk 12,
  // which ends the first range at 26. The empty VNIH body starts at 26 + 8 = 34, and the VNKM body
  // at 34 + 8 = 42 with 4 bytes.
  EXPECT_THAT(progress.calls, ElementsAre("open", "text 932", "range 0-26", "text 934", "range 34-35", "text 935",
                                          "range 42-46", "close"));
  EXPECT_GT(progress.positions, 0);
  progress.calls.clear();
  ASSERT_TRUE(LoadDoc(doc, Smf1({Tempo(0, 500000), {}})));
  // Format 1 is measured in chunks rather than bytes: two chunks give 0-2.
  EXPECT_THAT(progress.calls, ElementsAre("open", "text 933", "range 0-2", "close"));
}

TEST(DocLoad, AnyByteSequenceLoadsOrFailsCleanly) {
  std::FILE* f = std::fopen(FRETTLE_SOURCE_DIR "/res/demo/demo.mid", "rb");
  ASSERT_NE(f, nullptr);
  Bytes demo(1 << 16);
  demo.resize(std::fread(demo.data(), 1, demo.size(), f));
  std::fclose(f);
  RecordingMessageSink sink;
  ScopedMessageSink scoped(&sink);
  // The fixed seed produces the same damaged images on every run, so a failing round can be
  // repeated.
  std::mt19937 rng(7);
  // One document serves all rounds, so whatever a failed load leaves behind meets the next load.
  CK7WDoc doc;
  int loaded = 0;
  for (int round = 0; round < 1500; ++round) {
    Bytes image = demo;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < edits; ++k) {
      const std::size_t at = rng() % image.size();
      switch (rng() % 4) {
        case 0: image[at] = static_cast<std::uint8_t>(rng()); break;
        case 1: image[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
        case 2: image.resize(at); break;
        default: image.insert(image.begin() + static_cast<long>(at), static_cast<std::uint8_t>(rng())); break;
      }
      // The next edit takes a random number modulo the image size, which must not be zero.
      if (image.empty()) break;
    }
    sink.Clear();
    const bool ok = LoadDoc(doc, image);
    loaded += ok;
    if (!ok) {
      // Must stop the test here, because back() on an empty list is undefined.
      ASSERT_FALSE(sink.Ids().empty());
      EXPECT_EQ(sink.Ids().back(), 904);
    }
    if (image.empty()) break;
  }
  // Without this the test would also pass if every image were rejected.
  EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace frettle::test
