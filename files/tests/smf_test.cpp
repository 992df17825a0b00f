// The MIDI file reader: format check, tick conversion, note pairing, slot and track rules.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "files/smf.h"
#include "files/tests/smf_images.h"
#include "platform/message.h"

namespace frettle::test {
namespace {

using ::testing::ElementsAre;

// Kind 0 means refused, 1 a plain format-0 file, 2 format 1 and 3 a VN file. The cases show that
// VNIH and VNKM count only when they follow MTrk directly and in that order; otherwise the file
// still loads as kind 1. Format 1 is stricter: a missing or misnamed chunk makes it 0.
TEST(FormatCheck, PicksTheReaderByContent) {
  const Bytes mtrk = Chunk("MTrk", kEndOfTrack);
  const Bytes vnih = Chunk("VNIH", kEndOfTrack);
  const Bytes vnkm = Chunk("VNKM", kEndOfTrack);
  struct Case {
    const char* what;
    Bytes image;
    std::uint8_t kind;
  } cases[] = {
      {"format 0", Cat({Header(0, 1, 480), mtrk}), 1},
      {"VN", Cat({Header(0, 1, 480), mtrk, vnih, vnkm}), 3},
      {"VNKM before VNIH", Cat({Header(0, 1, 480), mtrk, vnkm, vnih}), 1},
      {"a chunk between MTrk and VNIH", Cat({Header(0, 1, 480), mtrk, Chunk("XXXX", {}), vnih, vnkm}), 1},
      {"VNIH alone", Cat({Header(0, 1, 480), mtrk, vnih}), 1},
      {"format 1", Cat({Header(1, 2, 480), mtrk, mtrk}), 2},
      {"format 1, second id wrong", Cat({Header(1, 2, 480), mtrk, Chunk("MTrx", {})}), 0},
      {"format 1, fewer chunks than counted", Cat({Header(1, 3, 480), mtrk, mtrk}), 0},
      {"format 1, no tracks", Cat({Header(1, 0, 480), mtrk}), 0},
      {"format 0 with two tracks", Cat({Header(0, 2, 480), mtrk, mtrk}), 0},
      {"format 2", Cat({Header(2, 1, 480), mtrk}), 0},
      {"native song file", Cat({Bytes{'K', '7', 'W', 'H', 0x01, 0, 0, 0}, Header(0, 1, 480), mtrk}), 0},
      {"no MTrk at offset 14", Cat({Header(0, 1, 480), Chunk("MTrX", kEndOfTrack)}), 0},
      {"header only", Header(0, 1, 480), 0},
      {"empty", Bytes{}, 0},
      {"three bytes", Bytes{'M', 'T', 'h'}, 0},
  };
  // Each case gets its own _EDT_FILE, so no field set by an earlier image can make a later one
  // pass.
  for (const Case& c : cases) {
    _EDT_FILE file;
    CheckFileFormat(c.image.data(), static_cast<std::uint32_t>(c.image.size()), file);
    EXPECT_EQ(file.kind, c.kind) << c.what;
  }
  // Offsets point at a chunk's id and lengths leave out its 8-byte id and size. The file header
  // takes 14 bytes and each chunk here 8 + 4, which gives 14, 26 and 38.
  _EDT_FILE vn;
  const Bytes image = Cat({Header(0, 1, 96), mtrk, vnih, vnkm});
  CheckFileFormat(image.data(), static_cast<std::uint32_t>(image.size()), vn);
  EXPECT_EQ(vn.division, 96u);
  EXPECT_EQ(vn.mtrkOffset, 14u);
  EXPECT_EQ(vn.mtrkLength, 4u);
  EXPECT_EQ(vn.vnihOffset, 26u);
  EXPECT_EQ(vn.vnkmOffset, 38u);
  EXPECT_EQ(vn.vnkmLength, 4u);
}

TEST(SmfReader, ConvertsTicksWithARunningRemainder) {
  CEditor song;
  // At 96 ticks per quarter one file tick is 480 / 96 = 5 song ticks: the note starts at 5 and
  // ends at 10, so its gate is 5.
  ASSERT_TRUE(LoadImage(song, Smf0({0x01, 0x90, 60, 100, 0x01, 0x80, 60, 0}, 96)));
  EXPECT_THAT(Notes(song, 1), ElementsAre(::testing::Field(&Ev::tick, 5u)));
  EXPECT_EQ(Notes(song, 1)[0].gate, 5u);

  // At 960 per quarter each delta of 1 is half a song tick. The running sums 0.5, 1 and 1.5 give
  // 0, 1 and 1; rounding every delta by itself would leave all three events at 0.
  ASSERT_TRUE(LoadImage(song, Smf0({0x01, 0xB0, 7, 100, 0x01, 0xB0, 7, 90, 0x01, 0xB0, 7, 80}, 960)));
  std::vector<std::uint32_t> ticks;
  for (const Ev& e : Events(song, 1)) ticks.push_back(e.tick);
  EXPECT_THAT(ticks, ElementsAre(0u, 1u, 1u));
}

struct PairingCase {
  const char* what;
  Bytes events;
  std::vector<std::array<std::uint32_t, 3>> notes;  // tick, key, gate
};

TEST(SmfReader, PairsNotesAsTheLookAheadDefines) {
  // The gates can be read straight off the deltas because these images convert one to one. In the
  // overlap case the note-offs fall at 0x30 and 0x60: the first ends the note from 0, the second
  // the note from 0x10, hence gates 0x30 and 0x50.
  const PairingCase cases[] = {
      {"velocity 0 stores nothing and ends the note", {0x00, 0x90, 60, 100, 0x60, 0x90, 60, 0}, {{0, 60, 0x60}}},
      {"overlapping notes of one key end in order",
       {0x00, 0x90, 60, 100, 0x10, 0x90, 60, 80, 0x20, 0x80, 60, 0, 0x30, 0x80, 60, 0},
       {{0, 60, 0x30}, {0x10, 60, 0x50}}},
      {"a note without note-off lasts to the chunk's end", {0x00, 0x90, 60, 100, 0x20, 0xB0, 7, 100}, {{0, 60, 0x20}}},
      {"a note ended in its own tick gets gate 1", {0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0}, {{0, 60, 1}}},
      {"running status carries across a meta event",
       {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x01, 'x', 0x10, 60, 0}, {{0, 60, 0x10}}},
      {"another channel's note-off does not end the note",
       {0x00, 0x90, 60, 100, 0x05, 0x81, 60, 0, 0x05, 0x80, 61, 0, 0x05, 0x80, 60, 0}, {{0, 60, 15}}},
      {"a note-off before any note-on is ignored", {0x00, 0x80, 60, 0, 0x04, 0x90, 60, 1, 0x04, 0x80, 60, 0},
       {{4, 60, 4}}},
  };
  // Loading stops the test on failure, but a wrong note list only marks its case, so one run
  // reports all the pairing rules that broke.
  for (const PairingCase& c : cases) {
    CEditor song;
    ASSERT_TRUE(LoadImage(song, Smf0(c.events))) << c.what;
    std::vector<std::array<std::uint32_t, 3>> got;
    for (const Ev& e : Notes(song, 1)) got.push_back({e.tick, e.p1, e.gate});
    EXPECT_EQ(got, c.notes) << c.what;
  }
}

TEST(SmfReader, Format0SendsEventsToTheirSlots) {
  // Channel n belongs to track n + 1, so status 0xB2 lands on track 3 and 0xC9 on track 10. System
  // exclusive and lyric events go to track 1, while text and tempo go to the master track 0.
  const Bytes events = Cat({{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, Meta(0, 0x05, "la"),
                            Meta(0, 0x01, "text"), Tempo(0, 400000), {0x00, 0xB2, 7, 90, 0x00, 0xC9, 5}});
  CEditor song;
  ASSERT_TRUE(LoadImage(song, Smf0(events)));
  const auto t1 = Events(song, 1);
  ASSERT_EQ(t1.size(), 2u);
  EXPECT_EQ(t1[0].status, 0xF0);
  // The stored data starts after the status and length bytes and keeps the closing 0xF7.
  EXPECT_EQ(t1[0].data, std::string("\x7E\x7F\x09\x01\xF7", 5));
  EXPECT_EQ(t1[1].meta, 0x05);
  const auto master = Events(song, 0);
  ASSERT_EQ(master.size(), 2u);
  EXPECT_EQ(master[0].meta, 0x01);
  EXPECT_EQ(master[1].meta, 0x51);
  ASSERT_EQ(Events(song, 3).size(), 1u);
  EXPECT_EQ(song.GetTrk(3)->GetCh(), 2);
  ASSERT_EQ(Events(song, 10).size(), 1u);
  EXPECT_EQ(Events(song, 10)[0].p1, 5);
  // Nothing in the image uses channel index 1, so its track must stay empty although tracks on
  // both sides of it hold events.
  EXPECT_TRUE(song.GetTrk(2)->IsEmpty());
  EXPECT_EQ(song.GetBlk(1, 0)->GetName(), "Block1");  // the master block is Block0
}

TEST(SmfReader, Format1GivesEveryChunkAndChannelATrack) {
  const Bytes conductor = Cat({Tempo(0, 500000), Meta(0, 0x03, "Song")});
  // A name at tick 0 in a chunk after the first becomes the track name.
  const Bytes piano = Cat({Meta(0, 0x03, "Piano"), {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}});
  // Drums start at tick 2000: the block is aligned to the bar at 1920.
  const Bytes drums = Cat({{0x8F, 0x50, 0x99, 36, 100, 0x10, 0x89, 36, 0}, Meta(0, 0x03, "late name")});
  // Two channels in one chunk need two tracks. This chunk comes after piano on track 1 and drums
  // on track 2, so its channels 2 and 3 take tracks 3 and 4.
  const Bytes two = {0x00, 0x92, 64, 100, 0x10, 0x82, 64, 0, 0x00, 0x93, 67, 100, 0x10, 0x83, 67, 0};
  CEditor song;
  ASSERT_TRUE(LoadImage(song, Smf1({conductor, piano, drums, two})));
  EXPECT_EQ(song.GetTrk(1)->GetName(), "Piano");
  EXPECT_EQ(song.GetTrk(1)->GetCh(), 0);
  EXPECT_EQ(song.GetTrk(1)->GetTransEnable(), 1);
  EXPECT_EQ(song.GetTrk(2)->GetCh(), 9);
  // Channel index 9 carries drums, where a key selects an instrument rather than a pitch, so
  // transposing is off for this track and on for the piano.
  EXPECT_EQ(song.GetTrk(2)->GetTransEnable(), 0);
  EXPECT_EQ(song.GetTrk(2)->GetName(), "");  // a name after tick 0 is an ordinary event
  EXPECT_EQ(song.GetTrk(3)->GetCh(), 2);
  EXPECT_EQ(song.GetTrk(4)->GetCh(), 3);
  EXPECT_TRUE(song.GetTrk(5)->IsEmpty());
  const CBlk* drumBlk = song.GetBlk(2, 0);
  EXPECT_EQ(drumBlk->GetTimeTop(), 1920u);
  // Event times inside a block count from the block's start: 2000 - 1920 = 80.
  EXPECT_EQ(drumBlk->GetRealBlk()->GetHeadEvnt()->GetTime(), 80u);
  const auto master = Events(song, 0);
  ASSERT_EQ(master.size(), 2u);  // the first chunk's name stays a master event
  EXPECT_EQ(master[1].data, "Song");
}

TEST(SmfReader, Format1DropsWhatNeedsTrack101) {
  // 49 chunks on channels 1 and 2 fill tracks 1-98.
  std::vector<Bytes> chunks = {Tempo(0, 500000)};
  // The key equals the loop index on the first channel, which lets the checks below tell which
  // chunk filled a track. Chunk i takes tracks 2i + 1 and 2i + 2, so track 97 must hold key 48.
  for (int i = 0; i < 49; ++i) {
    chunks.push_back({0x00, 0x90, static_cast<std::uint8_t>(i), 100, 0x00, 0x91, 60, 100, 0x10, 0x80,
                      static_cast<std::uint8_t>(i), 0, 0x00, 0x81, 60, 0});
  }
  // Tracks 99 and 100; channel 3 would need track 101, so the chunk is dropped from there on,
  // but its later note-offs still end the notes already read.
  chunks.push_back({0x00, 0x90, 50, 100, 0x00, 0x91, 60, 100, 0x10, 0x92, 70, 100, 0x00, 0x90, 51, 100,
                    0x20, 0x80, 50, 0, 0x00, 0x81, 60, 0});
  chunks.push_back({0x00, 0x90, 99, 100, 0x10, 0x80, 99, 0});  // dropped whole
  // The sink is declared before the scope object that refers to it, so it is destroyed after it.
  // An empty id list shows that running out of tracks is no error: the load succeeds without a
  // message.
  RecordingMessageSink sink;
  ScopedMessageSink scoped(&sink);
  CEditor song;
  ASSERT_TRUE(LoadImage(song, Smf1(chunks)));
  EXPECT_TRUE(sink.Ids().empty());
  // Exactly one note on track 99 also proves that key 51 was dropped, although its channel already
  // had a track; it comes after the event that found no track left.
  for (int t = 1; t <= 100; ++t) ASSERT_EQ(Notes(song, t).size(), 1u) << t;
  EXPECT_EQ(Notes(song, 97)[0].p1, 48);
  EXPECT_EQ(Notes(song, 99)[0].p1, 50);
  // The note-off lies beyond the point where storing stopped, at 0x10 + 0x20 = 0x30. A reader that
  // quit the chunk there would end the note at 0x10.
  EXPECT_EQ(Notes(song, 99)[0].gate, 0x30u);
  EXPECT_EQ(Notes(song, 100)[0].p1, 60);
  EXPECT_EQ(Notes(song, 100)[0].gate, 0x30u);
}

TEST(SmfReader, MetaEventsNeverShortenABlock) {
  // A lyric on track 1 while its note still sounds: the block keeps the note's end.
  CEditor song;
  // The delta 0x87 0x40 is 7 * 128 + 64 = 960, or 0x3C0, counted from the lyric at 0x10. The note
  // therefore ends at 0x3D0, long after the last meta event.
  ASSERT_TRUE(LoadImage(song, Smf0(Cat({{0x00, 0x90, 60, 100}, Meta(0x10, 0x05, "a"),
                                        {0x87, 0x40, 0x80, 60, 0}}))));
  EXPECT_EQ(song.GetBlk(1, 0)->GetTimeEnd(), 0x10u + 0x3C0u);
  EXPECT_EQ(song.GetTimeEnd(), 0x3D0u);
}

TEST(SmfReader, LaterChunkTempoAndTimeSignatureJoinTheMasterBlock) {
  const Bytes conductor = Cat({Tempo(0, 500000), Meta(0, 0x58, Bytes{4, 2, 24, 8})});
  // Tempo halves at 960 (given in chunk 2), 3/4 from the bar at 1920 (chunk 3).
  const Bytes notes = Cat({{0x00, 0x90, 60, 100}, Tempo(960, 250000), {0x83, 0x60, 0x80, 60, 0}});
  const Bytes ts = Cat({Meta(1920, 0x58, Bytes{3, 2, 24, 8}), {0x00, 0x91, 62, 90, 0x10, 0x81, 62, 0}});
  CEditor song;
  ASSERT_TRUE(LoadImage(song, Smf1({conductor, notes, ts})));
  std::vector<std::array<std::uint32_t, 3>> tempo;
  _EDT_TIMEINFO ti;
  // GetNextTimeInfo ends the loop by returning false. The time signature at 1920 adds no entry
  // here; the list holds the two tempos only.
  for (TimeInfoPos p = song.GetHeadTimeInfoPos(); song.GetNextTimeInfo(p, ti);) tempo.push_back({ti.time, ti.msec, ti.tempo});
  EXPECT_EQ(tempo, (std::vector<std::array<std::uint32_t, 3>>{{0, 0, 500000}, {960, 1000, 250000}}));
  // Two quarters at 500000 microseconds reach 1000 ms at tick 960; the next 480 ticks at 250000
  // add 250 ms.
  EXPECT_EQ(song.TimeToMsecond(1440), 1250u);
  _EDT_MEAS m;
  // Bar 1 spans 0 to 1920 in 4/4 and bar 2 the next 1440 ticks in 3/4, so tick 3360 opens bar 3.
  // If the signature were lost, it would still lie in bar 2.
  song.TimeToMeas(1920 + 1440, m);
  EXPECT_EQ(m.meas, 3u);
  for (const Ev& e : Events(song, 1)) EXPECT_NE(e.meta, 0x51);
  EXPECT_EQ(Events(song, 2).size(), 1u);  // only the note
  std::vector<std::uint32_t> masterTicks;
  for (const Ev& e : Events(song, 0)) masterTicks.push_back(e.tick);
  // The two zeros are the first chunk's tempo and time signature. Events from later chunks are
  // inserted by time.
  EXPECT_THAT(masterTicks, ElementsAre(0u, 0u, 960u, 1920u));
}

// ---- Note pairing against an independent reading of the look-ahead rule ----

struct RawEvent {
  // 64 bits keep the multiplication by 480 in the conversion from overflowing.
  std::uint64_t fileTick;  // ticks from the chunk start
  std::uint8_t status;
  std::uint8_t d1, d2;
};

// The reference: for each note-on in order, scan forward for the first matching note-off not
// taken yet; without one, the note lasts to the chunk's end.
std::vector<std::array<std::uint32_t, 3>> LookAheadNotes(const std::vector<RawEvent>& events,
                                                         std::uint64_t chunkEndTick, std::uint32_t division,
                                                         int channel) {
  // A note-off ends at most one note. Without this mark two overlapping notes of one key would
  // both end at the first note-off.
  std::vector<bool> taken(events.size(), false);
  std::vector<std::array<std::uint32_t, 3>> notes;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const RawEvent& on = events[i];
    if ((on.status >> 4) != 0x9 || on.d2 == 0 || (on.status & 15) != channel) continue;
    std::uint64_t end = chunkEndTick;
    for (std::size_t j = i + 1; j < events.size(); ++j) {
      const RawEvent& off = events[j];
      // A note-on with velocity 0 counts as a note-off, so it can end a note and is skipped as a
      // start above.
      const bool isOff = (off.status >> 4) == 0x8 || ((off.status >> 4) == 0x9 && off.d2 == 0);
      if (isOff && !taken[j] && (off.status & 15) == (on.status & 15) && off.d1 == on.d1) {
        taken[j] = true;
        end = off.fileTick;
        break;
      }
    }
    // The length is converted from the file-tick difference, not from two rounded times. At
    // division 1000 a note from 2 to 5 gets 3 * 480 / 1000 = 1, while its ends round to 0 and 2.
    std::uint64_t gate = (end - on.fileTick) * 480 / division;
    const std::uint64_t tick = on.fileTick * 480 / division;
    notes.push_back({static_cast<std::uint32_t>(tick), on.d1, static_cast<std::uint32_t>(gate ? gate : 1)});
  }
  return notes;
}

TEST(SmfReader, LinearPairingMatchesTheLookAheadOnRandomChunks) {
  // The fixed seed makes every run build the same chunks, so a reported round number can be
  // reproduced.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 200; ++round) {
    const std::uint32_t division = std::vector<std::uint32_t>{96, 120, 480, 960, 1000}[rng() % 5];
    std::vector<RawEvent> events;
    Bytes body;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    const int count = 20 + static_cast<int>(rng() % 200);
    for (int i = 0; i < count; ++i) {
      // About three quarters of the deltas are 0, which crowds events into equal ticks. The others
      // stay below 100, so each fits in a single variable-length byte.
      const std::uint8_t delta = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() % 100 : 0);
      tick += delta;
      body.push_back(delta);
      const unsigned pick = rng() % 10;
      // Meta and exclusive events advance the time but are not recorded for the reference. They
      // leave `running` alone, so the next note may omit its status byte across them.
      if (pick == 0) {
        Append(body, {0xFF, 0x01, 0x01, 'x'});
        continue;
      }
      if (pick == 1) {
        Append(body, {0xF0, 0x02, 0x01, 0xF7});
        continue;
      }
      // Two channels and three keys make overlaps, stray note-offs and unfinished notes frequent.
      const std::uint8_t channel = static_cast<std::uint8_t>(rng() % 2);
      const std::uint8_t kind = rng() % 3 == 0 ? 0x80 : 0x90;
      const std::uint8_t status = static_cast<std::uint8_t>(kind | channel);
      const std::uint8_t key = static_cast<std::uint8_t>(60 + rng() % 3);
      const std::uint8_t vel = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : 1 + rng() % 126);
      // A repeated status is usually left out, and now and then written anyway, so both forms are
      // read. `running` starts at 0, which forces the first note to carry its status.
      if (status != running || rng() % 4 == 0) body.push_back(status);
      running = status;
      Append(body, {key, vel});
      events.push_back({tick, status, key, vel});
    }
    // The delay before the end-of-track event moves the chunk's end past the last note event;
    // unfinished notes must last until tick + tail.
    const std::uint8_t tail = static_cast<std::uint8_t>(rng() % 50);
    Append(body, {tail, 0xFF, 0x2F, 0x00});
    Bytes image = Header(0, 1, static_cast<std::uint16_t>(division));
    Append(image, Chunk("MTrk", body));

    CEditor song;
    ASSERT_TRUE(LoadImage(song, image));
    for (int channel = 0; channel < 2; ++channel) {
      std::vector<std::array<std::uint32_t, 3>> got;
      for (const Ev& e : Notes(song, channel + 1)) got.push_back({e.tick, e.p1, e.gate});
      ASSERT_EQ(got, LookAheadNotes(events, tick + tail, division, channel)) << "round " << round;
    }
  }
}

TEST(SmfReader, UnsupportedStatusEndsTheOpenNotesAndFailsFormat0) {
  RecordingMessageSink sink;
  ScopedMessageSink scoped(&sink);
  CEditor song;
  // 0xF2 arrives while the note is still open. Format 0 reports this failure itself, as message
  // 912.
  EXPECT_FALSE(LoadImage(song, Smf0({0x00, 0x90, 60, 100, 0x10, 0xF2, 0x00, 0x00})));
  EXPECT_THAT(sink.Ids(), ElementsAre(912));
}

TEST(SmfReader, Format1UnsupportedStatusFailsWithoutTheReadersMessage) {
  RecordingMessageSink sink;
  ScopedMessageSink scoped(&sink);
  CEditor song;
  // The bad status sits in the second chunk, after a valid controller event. Here the load fails
  // with no message id at all, unlike format 0.
  EXPECT_FALSE(LoadImage(song, Smf1({Tempo(0, 500000), {0x00, 0xB0, 7, 100, 0x00, 0xF4}})));
  EXPECT_TRUE(sink.Ids().empty());
}

}  // namespace
}  // namespace frettle::test
