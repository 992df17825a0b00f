// VN files: the VNIH and VNKM chunks merged into the song, and the VN event layouts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "files/tests/smf_images.h"
#include "files/vn_events.h"
#include "platform/message.h"

namespace frettle::test {
namespace {

using ::testing::ElementsAre;

TEST(VnReader, LyricsGetTrack1EvenWhenChannel1IsSilent) {
  const Bytes mtrk = {0x00, 0x92, 60, 100, 0x60, 0x82, 60, 0};
  const Bytes vnkm = Cat({Meta(0, 0x07, "$Lyrc:1:270:L1"), Meta(0x60, 0x05, "a"), Meta(0x60, 0x05, "b")});
  CEditor song;
  ASSERT_TRUE(LoadImage(song, Vn(mtrk, {}, vnkm)));
  const auto lyrics = Events(song, 1);
  ASSERT_EQ(lyrics.size(), 2u);
  EXPECT_EQ(lyrics[0].tick, 0x60u);
  EXPECT_EQ(lyrics[1].data, "b");
  EXPECT_EQ(song.GetBlk(1, 0)->GetTimeEnd(), 0xC0u);
  EXPECT_EQ(Events(song, 0).back().meta, 0x07);  // other VNKM events go to the master block
}

TEST(VnReader, MergesChunksInTimeOrderAfterEqualTimes) {
  // MTrk: tempo at 0, lyric "x" at 0x40 on track 1, chord at 0x40; VNIH text at 0; VNKM lyric at
  // 0x40 and a cue point at 0x20.
  const Bytes chord = {0x43, 0x7B, 0x01, 0x31, 0x00, 0x7F, 0x00};
  const Bytes mtrk = Cat({Tempo(0, 500000), Meta(0x40, 0x05, "x"), Meta(0, 0x7F, chord)});
  const Bytes vnih = Meta(0, 0x01, "VNhd:2025");
  const Bytes vnkm = Cat({Meta(0x20, 0x07, "cue"), Meta(0x20, 0x05, "y")});
  CEditor song;
  ASSERT_TRUE(LoadImage(song, Vn(mtrk, vnih, vnkm)));
  std::vector<std::string> master;
  for (const Ev& e : Events(song, 0)) master.push_back(std::to_string(e.tick) + ":" + std::to_string(e.meta));
  EXPECT_THAT(master, ElementsAre("0:81", "0:1", "32:7", "64:127"));
  const auto lyrics = Events(song, 1);
  ASSERT_EQ(lyrics.size(), 2u);
  EXPECT_EQ(lyrics[0].data, "x");
  EXPECT_EQ(lyrics[1].data, "y");
}

TEST(VnReader, ANonMetaEventInAVnChunkFailsWithoutTheReadersMessage) {
  RecordingMessageSink sink;
  ScopedMessageSink scoped(&sink);
  CEditor song;
  EXPECT_FALSE(LoadImage(song, Vn({}, {0x00, 0x90, 60, 100}, {})));
  EXPECT_TRUE(sink.Ids().empty());
  // A VN chunk that runs past the image is a format error.
  Bytes image = Vn({}, {}, {});
  image.resize(image.size() - 2);
  EXPECT_FALSE(LoadImage(song, image));
  EXPECT_THAT(sink.Ids(), ElementsAre(912));
}

TEST(VnEvents, ChordBytesAndPitchClasses) {
  struct {
    std::uint8_t code;
    int root, bass;
  } cases[] = {{0x31, 0, 0}, {0x23, 3, 3}, {0x47, 0, 0}, {0x11, 10, 10}, {0x44, 6, 6},
               {0x30, 0, 127}, {0x7F, 0, 127}, {0x38, 0, 127}, {0x06, 6, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(VnRootPitch(c.code), c.root) << int(c.code);
    EXPECT_EQ(VnBassPitch(c.code), c.bass) << int(c.code);
  }
  CEvnt e;
  const std::uint8_t data[] = {0x43, 0x7B, 0x01, 0x35, 40, 0x7F, 0x00, 0x00};
  ASSERT_TRUE(e.SetMeta(0, 0x7F, 7, data));
  VnChord chord;
  ASSERT_TRUE(ReadVnChord(e, chord));
  EXPECT_EQ(chord.root, 0x35);
  EXPECT_EQ(chord.type, 34);  // any type above 34 reads as 34
  ASSERT_TRUE(e.SetMeta(0, 0x7F, 8, data));
  EXPECT_FALSE(ReadVnChord(e, chord));  // 8 bytes: not a chord event
}

TEST(VnReader, DemoSongLoadsWithItsVnContent) {
  CK7WDoc doc;
  ASSERT_TRUE(doc.Load(FRETTLE_SOURCE_DIR "/res/demo/demo.mid"));
  EXPECT_EQ(doc.GetFileInfo().kind, _EDT_FILE::kVn);
  const CEditor& song = doc.GetSong();
  int chords = 0, fingerings = 0, marks = 0, texts = 0;
  for (const Ev& e : Events(song, 0)) {
    if (e.meta == 0x7F && e.data.size() >= 3) {
      chords += e.data[2] == kVnChord;
      fingerings += e.data[2] == kVnFingering;
      marks += e.data[2] == kVnMark;
    }
    texts += e.meta == 0x01 && e.data.rfind("VN", 0) == 0;
  }
  EXPECT_EQ(chords, 37);
  EXPECT_EQ(fingerings, 12);
  EXPECT_EQ(marks, 7);
  EXPECT_EQ(texts, 2);  // VNhd and VNln from the VNIH chunk
  int lyrics = 0;
  for (const Ev& e : Events(song, 1)) lyrics += e.meta == 0x05;
  EXPECT_GT(lyrics, 40);
  EXPECT_EQ(Events(song, 1).front().status, 0xF0);  // GM System On on track 1
  CBlk* blk = nullptr;
  CEvnt* chord = nullptr;
  EvntPos pos;
  ASSERT_TRUE(song.GetChord(4800, pos, blk, chord));
  VnChord c;
  ASSERT_TRUE(ReadVnChord(*chord, c));
  EXPECT_EQ(c.root, 0x37);  // Bm: A minor shapes behind a capo at the second fret
  EXPECT_EQ(c.type, 8);
}

}  // namespace
}  // namespace frettle::test
