/*
 * Checks the song as a whole: its initial state, loading, the measure and tempo maps, and adding
 * events through a file cursor. Load tests hand LoadWith a function that plays the part of the
 * file reader and fills the song. Load then builds the maps and does the aligning and packing,
 * whose results the tests read back through the public queries. Expected times rest on 480 ticks
 * per quarter note and whole milliseconds.
 */
#include "engine/editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/tests/fakes.h"
#include "platform/message.h"

namespace frettle {
namespace {

using test::AddChord;
using test::AddMeta;
using test::AddNote;
using test::AddTempo;
using test::AddTs;
using test::LoadWith;
using test::NewTrackBlock;

// Building a CEditor already initialises the song and can report messages, so the recorders are
// declared, and therefore installed, ahead of it.
class SongTest : public testing::Test {
 protected:
  RecordingMessageSink messages;
  ScopedMessageSink scoped{&messages};
  test::RecordingSeqLink seq;
  ScopedSeqLink scopedSeq{&seq};
  test::RecordingOwner owner;
  CEditor song{&owner};
};

TEST_F(SongTest, NewSongHasTheTrackTableAndDefaultMasterBlock) {
  ASSERT_EQ(song.GetTrkCount(), 101);
  EXPECT_EQ(song.GetTrk(0)->GetType(), CTrk::kTypeMidi);
  for (int i = 1; i <= 100; ++i) {
    SCOPED_TRACE(i);
    const CTrk* t = song.GetTrk(i);
    EXPECT_EQ(t->GetCh(), (i - 1) % 16);
    // Transposing is off for tracks on channel 9, the General MIDI percussion channel counted from
    // 0, where note numbers select instruments.
    EXPECT_EQ(t->GetTransEnable(), t->GetCh() == 9 ? 0 : 1);
    EXPECT_EQ(t->GetType(), i <= 16 ? CTrk::kTypeMidi : CTrk::kTypeNone);
    EXPECT_EQ(song.GetIndexTrk(song.GetTrkPos(i)), i);
  }
  EXPECT_EQ(song.GetTrk(101), nullptr);
  EXPECT_FALSE(song.GetTrkPos(-1));

  const CBlk* mstr = song.GetMstrBlk();
  ASSERT_NE(mstr, nullptr);
  EXPECT_EQ(mstr->GetName(), "Block0");
  EXPECT_EQ(song.GetRealBlkCount(), 1u);
  ASSERT_EQ(mstr->GetNum(), 2u);
  const CEvnt* ts = song.GetMstrRealBlk()->GetHeadEvnt();
  const CEvnt* tempo = song.GetMstrRealBlk()->GetTailEvnt();
  EXPECT_EQ(ts->GetMetaType(), 0x58);
  // The denominator is stored as a power of two, so 4, 2 means 4/4. The signature comes before the
  // tempo, both at the start of the song.
  EXPECT_EQ(std::vector<std::uint8_t>(ts->GetData(), ts->GetData() + 4), (std::vector<std::uint8_t>{4, 2, 24, 8}));
  EXPECT_EQ(tempo->GetMetaType(), 0x51);
  _EDT_TIMEINFO ti;
  ASSERT_TRUE(song.GetHeadTimeInfo(ti));
  EXPECT_EQ(ti.tempo, 500000u);
  EXPECT_EQ(song.GetMeasInfoCount(), 1u);
  EXPECT_EQ(song.GetTimeEnd(), 0u);
  EXPECT_EQ(song.GetStylePart(9).ch, 9);
  // Unlike the song tracks on channel 9, the style part on that channel does have transposing
  // enabled.
  EXPECT_EQ(song.GetStylePart(9).transEnable, 1);
  EXPECT_TRUE(messages.Ids().empty());
}

TEST_F(SongTest, LoadRestartsBlockNamesAndNeedsAReader) {
  song.GetTrk(3)->NewAddTail();  // Block1
  ASSERT_TRUE(LoadWith(song, _EDT_FILE::kSmf0, [](CEditor& s, CRealBlk*) { NewTrackBlock(s, 1); }));
  EXPECT_EQ(song.GetMstrBlk()->GetName(), "Block0");
  // The number 1 was used before the load as well. Load starts the numbering afresh, and the
  // master block again takes 0.
  EXPECT_EQ(song.GetTrk(1)->GetHead()->GetName(), "Block1");
  EXPECT_TRUE(song.GetTrk(3)->IsEmpty());
  EXPECT_EQ(song.GetMstrBlk()->GetNum(), 0u);  // no default tempo or signature added by Load
  EXPECT_EQ(song.TimeToMsecond(480), 500u);    // yet it plays at 500000 us per quarter

  _EDT_FILE file;
  file.kind = _EDT_FILE::kSmf0;
  // Load fails both without a reader and with one that returns 0.
  SongFileReader* previous = SetSongFileReader(nullptr);
  EXPECT_FALSE(song.Load(file));
  test::FunctionReader failing([](CEditor&, const _EDT_FILE&) { return 0; });
  SetSongFileReader(&failing);
  EXPECT_FALSE(song.Load(file));
  // The reader is installed process-wide and failing is a local object, so the previous one has to
  // be put back before this scope ends.
  SetSongFileReader(previous);
}

// Measures 1-4 in 4/4, 5-6 in 3/4, 7-9 in 6/8, from 10 on 2/2.
class MapTest : public SongTest {
 protected:
  void SetUp() override {
    // The signatures sit exactly on bar lines: 4 x 1920 = 7680, then 2 x 1440 more gives 10560 and
    // 3 x 1440 more gives 14880. One placed elsewhere would be ignored and change the whole map.
    ASSERT_TRUE(LoadWith(song, _EDT_FILE::kSmf0, [](CEditor&, CRealBlk* m) {
      AddTs(m, 0, 4, 2);
      AddTempo(m, 0, 500000);
      AddTempo(m, 960, 250000);
      AddTempo(m, 2000, 600000);
      AddTempo(m, 2002, 400000);
      AddTs(m, 7680, 3, 2);
      AddTs(m, 10560, 6, 3);
      AddTs(m, 14880, 2, 1);
    }));
  }
};

TEST_F(MapTest, MeasureListFillsTheRunsBetweenSignatures) {
  // The list stops at the last signature. Later measures have no entry and are worked out from the
  // last one.
  ASSERT_EQ(song.GetMeasInfoCount(), 10u);
  const std::uint32_t starts[] = {0, 1920, 3840, 5760, 7680, 9120, 10560, 12000, 13440, 14880};
  const std::uint32_t clocks[] = {1920, 1920, 1920, 1920, 1440, 1440, 1440, 1440, 1440, 1920};
  const std::uint32_t beats[] = {480, 480, 480, 480, 480, 480, 240, 240, 240, 960};
  // GetMeasInfo counts measures from 1, while the arrays start at 0.
  for (std::uint32_t k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    _EDT_MEASINFO m;
    ASSERT_TRUE(song.GetMeasInfo(k, m));
    EXPECT_EQ(m.time, starts[k - 1]);
    EXPECT_EQ(m.measClock, clocks[k - 1]);
    EXPECT_EQ(m.beatClock, beats[k - 1]);
  }
  _EDT_MEASINFO last;
  // A number past the list gives the last entry.
  song.GetMeasInfo(99, last);
  EXPECT_EQ(last.time, 14880u);
  // A beat of 6/8 is 1920 / 8 = 240 ticks, and six of them make 1440.
  EXPECT_EQ(CEditor::GetMeasClock(6, 3), 1440u);
}

TEST_F(MapTest, TicksToMeasuresAndBack) {
  struct Case {
    std::uint32_t tick, meas, beat, clock;
  };
  // Tick 21601 lies 6721 after the last entry at 14880: three measures of 1920 leave 961, so it is
  // measure 13, beat 2, clock 1.
  const Case cases[] = {
      {0, 1, 1, 0},          {1919, 1, 4, 479},      {7680, 5, 1, 0},       {9120, 6, 1, 0},
      {10559, 6, 3, 479},    {10560, 7, 1, 0},       {10810, 7, 2, 10},     {14879, 9, 6, 239},
      {14880, 10, 1, 0},     {15840, 10, 2, 0},      {16800, 11, 1, 0},     {21601, 13, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tick);
    _EDT_MEAS m;
    song.TimeToMeas(c.tick, m);
    EXPECT_EQ(m.meas, c.meas);
    EXPECT_EQ(m.beat, c.beat);
    EXPECT_EQ(m.clock, c.clock);
    // MeasToTime counts measure and beat from 0.
    EXPECT_EQ(song.MeasToTime(m.meas - 1, m.beat - 1, m.clock), c.tick);
  }
  EXPECT_EQ(song.MeasToTime(10, 0, 0), 16800u);  // first measure after the list
  // Counted from 0, measure 5 starts at 9120; two beats of 480 and 10 ticks more give 10090.
  EXPECT_EQ(song.MeasToTime(5, 2, 10), 10090u);
}

TEST_F(MapTest, TempoMapKeepsTheMicrosecondRemainder) {
  std::vector<_EDT_TIMEINFO> map;
  _EDT_TIMEINFO t;
  // GetNextTimeInfo copies the entry, moves p on and returns false at the end, so the call serves
  // as the loop condition.
  for (TimeInfoPos p = song.GetHeadTimeInfoPos(); song.GetNextTimeInfo(p, t);) map.push_back(t);
  ASSERT_EQ(map.size(), 4u);
  const std::uint32_t times[] = {0, 960, 2000, 2002};
  // 2002: 1541 ms + (2 * 600000 + 320000 carried) / 480000 -> 1544 (1543 without the carry)
  const std::uint32_t msecs[] = {0, 1000, 1541, 1544};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(map[i].time, times[i]);
    EXPECT_EQ(map[i].msec, msecs[i]);
  }

  struct Case {
    std::uint32_t tick, msec;
  };
  // Tick 1440 is 480 ticks into the second tempo: 1000 + 480 x 250000 / 480000 = 1250 ms.
  // Fractions of a millisecond are cut off.
  for (const Case& c : {Case{0, 0}, Case{480, 500}, Case{1440, 1250}, Case{2001, 1542}, Case{3002, 2377}}) {
    SCOPED_TRACE(c.tick);
    EXPECT_EQ(song.TimeToMsecond(c.tick), c.msec);
  }
  // The way back also rounds down, so a round trip can lose a tick: 3002 gives 2377 ms, but 2377
  // ms gives 833 x 480000 / 400000 = 999 ticks after 2002, which is 3001.
  for (const Case& c : {Case{959, 999}, Case{1440, 1250}, Case{2001, 1543}, Case{3001, 2377}}) {
    SCOPED_TRACE(c.msec);
    EXPECT_EQ(song.MsecondToTime(c.msec), c.tick);
  }
}

// The cursor's tick is a song tick; events keep times relative to their block's top.
TEST_F(SongTest, CursorAppendsIntoALaterBlock) {
  ASSERT_TRUE(song.NewBlk(1, 1920));
  // The image holds data bytes alone; the status for the next event is set in the cursor by the
  // caller.
  const std::uint8_t image[] = {0x3C, 0x64, 0x40, 0x7F, 0x07};  // note-on, CC 40 7F, program 7
  _EDT_SMF cur;
  cur.Image = image;
  cur.Size = sizeof image;
  cur.Status = 0x90;
  cur.Tick = 2400;
  ASSERT_TRUE(song.NewAddTailEvnt(1, 0, cur));
  CBlk* b = song.GetBlk(1, 0);
  const CRealBlk* rb = b->GetRealBlk();
  // The block starts at 1920, so song tick 2400 is stored as 480, while the end of the block is
  // kept in song ticks.
  EXPECT_EQ(rb->GetTailEvnt()->GetTime(), 480u);
  EXPECT_EQ(rb->GetTailEvnt()->GetGateTime(), 2400u);  // the cursor's tick, for the caller
  EXPECT_EQ(b->GetTimeEnd(), 2400u);
  EXPECT_EQ(song.GetEvntTimePos(song.GetTrkPos(1), song.GetBlkPos(1, 0), 2400).Element(), rb->GetTailEvnt());

  cur.Status = 0xB0;
  cur.Tick = 1000;  // before the block: refused, nothing read
  EXPECT_FALSE(song.NewSortEvnt(1, 0, cur));
  EXPECT_FALSE(song.NewAddTailEvnt(1, 0, cur));
  // The offset still stands behind the two bytes of the note. A refused call must not consume
  // data, or the next event would be read from the wrong place.
  EXPECT_EQ(cur.Offset, 2u);
  EXPECT_EQ(rb->GetNum(), 1u);
  cur.Tick = 2000;
  ASSERT_TRUE(song.NewSortEvnt(1, 0, cur));
  // 2000 - 1920 = 80, so the event sorts ahead of the note at 480. The end stays at 2400, since
  // the insertion lies before it.
  EXPECT_EQ(rb->GetHeadEvnt()->GetTime(), 80u);  // before the note
  EXPECT_EQ(b->GetTimeEnd(), 2400u);
  // A program change has a single data byte, the last one in the image.
  cur.Status = 0xC0;
  cur.Tick = 3000;
  ASSERT_TRUE(song.NewSortEvnt(1, 0, cur));
  EXPECT_EQ(rb->GetTailEvnt()->GetTime(), 1080u);
  EXPECT_EQ(b->GetTimeEnd(), 3000u);  // grown to the tick
}

// Results beyond 32 bits stop at 0xFFFFFFFF (the file reader accepts any tick up to it).
TEST_F(SongTest, TimeConversionsSaturate) {
  struct Case {
    std::uint32_t in, out;
  };
  ASSERT_TRUE(LoadWith(song, _EDT_FILE::kSmf0, [](CEditor&, CRealBlk* m) {
    AddTempo(m, 0, 0xFFFFFF);           // the slowest tempo a file can hold
    AddTempo(m, 4000000000u, 500000);  // starts some 1.4e11 ms in
  }));
  _EDT_TIMEINFO t;
  TimeInfoPos p = song.GetHeadTimeInfoPos();
  // Steps over the entry at tick 0 to reach the second tempo, whose start time is too large for 32
  // bits.
  ASSERT_TRUE(song.GetNextTimeInfo(p, t) && song.GetNextTimeInfo(p, t));
  EXPECT_EQ(t.msec, 0xFFFFFFFFu);  // not wrapped round
  // 480 ticks are one quarter note of 16777215 us, cut to 16777 ms. From 256000000 ticks on, the
  // result would pass the 32-bit limit.
  for (const Case& c : {Case{480, 16777}, Case{256000000u, 0xFFFFFFFFu}, Case{3999999999u, 0xFFFFFFFFu},
                        Case{0xFFFFFFFFu, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(song.TimeToMsecond(c.in), c.out);
  }

  ASSERT_TRUE(LoadWith(song, _EDT_FILE::kSmf0, [](CEditor&, CRealBlk* m) { AddTempo(m, 0, 1); }));
  // At 1 us per quarter a millisecond holds 480000 ticks: 8000 ms give 3840000000, which still
  // fits, while 9000 ms would give 4320000000.
  for (const Case& c : {Case{8000, 3840000000u}, Case{9000, 0xFFFFFFFFu}, Case{0xFFFFFFFFu, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(song.MsecondToTime(c.in), c.out);
  }
}

TEST_F(SongTest, SignatureAtTheSameTickReplacesAndOffBarOnesAreIgnored) {
  ASSERT_TRUE(LoadWith(song, _EDT_FILE::kSmf0, [](CEditor&, CRealBlk* m) {
    AddTs(m, 0, 4, 2);
    AddTs(m, 0, 3, 2);
    AddTs(m, 1000, 2, 2);  // not on a bar line of 3/4: ignored
    AddTempo(m, 0, 500000);
    AddTempo(m, 0, 400000);
  }));
  ASSERT_EQ(song.GetMeasInfoCount(), 1u);
  _EDT_MEAS m;
  // Tick 1440 begins measure 2 only if 3/4 won; under the 4/4 given first it would still be in
  // measure 1.
  song.TimeToMeas(1440, m);
  EXPECT_EQ(m.meas, 2u);
  _EDT_TIMEINFO t;
  song.GetHeadTimeInfo(t);
  EXPECT_EQ(t.tempo, 400000u);
  EXPECT_EQ(song.GetTimeInfoCount(), 1u);
}

TEST_F(SongTest, BadTimeSignaturesAndTemposFailTheLoad) {
  // ids lists the messages expected with the failure; an empty list means that Load fails without
  // one.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> ts;
    std::uint32_t tick;
    std::uint32_t tempo;
    std::vector<int> ids;
  };
  // The last case puts a signature 1,000,001 bars of 1920 ticks into the song. The measure list
  // has an entry for each bar before a signature, and Load refuses to build one of that size.
  const Case cases[] = {
      {"denominator power 6", {4, 6, 24, 8}, 0, 500000, {923}},
      {"numerator 0 later", {0, 2, 24, 8}, 1920, 500000, {922}},
      {"signature without bytes", {}, 0, 500000, {922}},
      {"tempo 0", {4, 2, 24, 8}, 0, 0, {}},
      {"signature millions of bars in", {3, 2, 24, 8}, 1920u * 1000001u, 500000, {914}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    EXPECT_FALSE(LoadWith(song, _EDT_FILE::kSmf0, [&](CEditor&, CRealBlk* m) {
      AddMeta(m, c.tick, 0x58, c.ts);
      AddTempo(m, 0, c.tempo);
    }));
    EXPECT_EQ(messages.Ids(), c.ids);
  }
  // The owner reinitialises after a failed load.
  ASSERT_TRUE(song.InitEditor());
  EXPECT_EQ(song.GetMeasInfoCount(), 1u);
}

TEST_F(SongTest, FormatOneBlocksAreAlignedToBarLines) {
  auto fill = [](CEditor& s, CRealBlk* m) {
    AddTs(m, 0, 4, 2);
    CRealBlk* one = NewTrackBlock(s, 1);
    // Tick 2000 lies in the second measure, which runs from 1920 to 3840. The block is trimmed to
    // that measure, and its event becomes 2000 - 1920 = 80, so it still sounds at the same song
    // tick.
    AddNote(one, 2000, 60, 100);
    s.GetTrk(1)->GetHead()->SetTimeEnd(2100);
    CRealBlk* two = NewTrackBlock(s, 2);
    AddNote(two, 0, 60, 10);
    AddNote(two, 3840, 62, 10);
    // The last note also starts at 3840, so an end left there would put the note outside the
    // block.
    s.GetTrk(2)->GetHead()->SetTimeEnd(3840);  // exactly on a bar line
    NewTrackBlock(s, 3);                       // no events: left alone
    s.GetTrk(3)->GetHead()->SetTimeEnd(700);
  };
  ASSERT_TRUE(LoadWith(song, _EDT_FILE::kSmf1, fill));
  const CBlk* b1 = song.GetTrk(1)->GetHead();
  EXPECT_EQ(b1->GetTimeTop(), 1920u);
  EXPECT_EQ(b1->GetTimeEnd(), 3840u);
  EXPECT_EQ(b1->GetRealBlk()->GetHeadEvnt()->GetTime(), 80u);
  const CBlk* b2 = song.GetTrk(2)->GetHead();
  EXPECT_EQ(b2->GetTimeTop(), 0u);
  EXPECT_EQ(b2->GetTimeEnd(), 5760u);  // start of the measure after the one holding the end
  EXPECT_EQ(b2->GetRealBlk()->GetTailEvnt()->GetTime(), 3840u);
  EXPECT_EQ(song.GetTrk(3)->GetHead()->GetTimeEnd(), 700u);
  EXPECT_EQ(song.GetTimeEndTrk(), 5760u);

  // The same content read as format 0 is left where the reader put it.
  ASSERT_TRUE(LoadWith(song, _EDT_FILE::kSmf0, fill));
  EXPECT_EQ(song.GetTrk(1)->GetHead()->GetTimeTop(), 0u);
  EXPECT_EQ(song.GetTrk(1)->GetHead()->GetRealBlk()->GetHeadEvnt()->GetTime(), 2000u);
}

TEST_F(SongTest, ExclusivePacketsJoinTheirStartInTheSameBlock) {
  const std::vector<std::uint8_t> start = {0x41, 0x10, 0x42, 0x12, 0x40};
  ASSERT_TRUE(LoadWith(song, _EDT_FILE::kSmf0, [&](CEditor& s, CRealBlk* m) {
    CRealBlk* one = NewTrackBlock(s, 1);
    one->NewAddTail()->SetSys(0, 5, start.data(), 0, 0xF0);
    AddNote(one, 10, 60, 10);
    // The vector lives only until the end of this statement, yet its bytes are compared after the
    // load, so SetSys has to take a copy.
    one->NewAddTail()->SetSys(20, 3, std::vector<std::uint8_t>{0x00, 0x7F, 0x41}.data(), 0, 0xF7);
    one->NewAddTail()->SetSys(30, 2, std::vector<std::uint8_t>{0x01, 0xF7}.data(), 0, 0xF7);
    CRealBlk* second = NewTrackBlock(s, 1, 1920);
    // This packet has no start in its own block; the one in the track's first block does not
    // count.
    second->NewAddTail()->SetSys(0, 2, std::vector<std::uint8_t>{0x05, 0xF7}.data(), 0, 0xF7);
    m->NewAddTail()->SetSys(0, 2, std::vector<std::uint8_t>{0x05, 0xF7}.data(), 0, 0xF7);
  }));
  const CRealBlk* one = song.GetTrk(1)->GetHead()->GetRealBlk();
  // The start and the note remain. The packets at 20 and 30 were joined across the note at 10,
  // giving 5 + 3 + 2 = 10 bytes.
  ASSERT_EQ(one->GetNum(), 2u);
  const CEvnt* f0 = one->GetHeadEvnt();
  EXPECT_EQ(std::vector<std::uint8_t>(f0->GetData(), f0->GetData() + f0->GetSzData()),
            (std::vector<std::uint8_t>{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x41, 0x01, 0xF7}));
  EXPECT_EQ(one->GetTailEvnt()->GetStatus(), 0x90);
  EXPECT_EQ(song.GetTrk(1)->GetPos(1).Element()->GetNum(), 0u);  // lone F7 dropped
  EXPECT_EQ(song.GetMstrBlk()->GetNum(), 1u);                   // the master track is not packed
}

// The packing runs only when an F7 event was made during the read: every way of making one counts.
TEST_F(SongTest, EveryWayOfMakingAContinuationIsPacked) {
  static const std::uint8_t bytes[] = {0x05, 0xF7};
  static const std::uint8_t image[] = {0x02, 0x05, 0xF7};  // length, then the packet
  // This event exists before the load begins, so the two copying ways at the end of the list show
  // that a copy made during the read counts as well.
  CEvnt made;
  made.SetSys(0, 2, bytes, 0, 0xF7);  // before the load
  const std::function<void(CRealBlk*)> ways[] = {
      [](CRealBlk* rb) { rb->NewAddTail()->SetStatus(0xF7); },
      [](CRealBlk* rb) { rb->NewAddTail()->SetSys(0, 2, bytes, 0, 0xF7); },
      [](CRealBlk* rb) {
        _EDT_EVNT rec;
        rec.Status = 0xF7, rec.SzData = 2, rec.Data = bytes;
        rb->InsEvnt(rec);
      },
      [](CRealBlk* rb) {
        _EDT_SMF cur;
        cur.Status = 0xF7, cur.Image = image, cur.Size = sizeof image;
        rb->NewAddTail(cur);
      },
      [&made](CRealBlk* rb) { rb->AddTail(new CEvnt(made)); },
      [&made](CRealBlk* rb) { *rb->NewAddTail() = made; },
  };
  int way = 0;
  for (const auto& make : ways) {
    SCOPED_TRACE(way++);
    ASSERT_TRUE(LoadWith(song, _EDT_FILE::kSmf0, [&](CEditor& s, CRealBlk*) {
      CRealBlk* one = NewTrackBlock(s, 1);
      make(one);
      // Without these two checks, a way that made no event at all would also end in the empty
      // block expected below.
      ASSERT_EQ(one->GetNum(), 1u);
      ASSERT_EQ(one->GetHeadEvnt()->GetStatus(), 0xF7);
    }));
    EXPECT_EQ(song.GetTrk(1)->GetHead()->GetNum(), 0u);  // the lone packet is gone
  }
}

TEST_F(SongTest, CursorAppendsAndMasterInsertions) {
  ASSERT_TRUE(song.NewBlk(1, 0));
  const std::uint8_t image[] = {0x3C, 0x64, 0x40, 0x7F};  // note-on 3C 64, then CC 40 7F
  _EDT_SMF cur;
  cur.Image = image;
  cur.Size = sizeof image;
  cur.Status = 0x90;
  cur.Tick = 480;
  ASSERT_TRUE(song.NewAddTailEvnt(1, 0, cur));
  EXPECT_EQ(song.GetBlk(1, 0)->GetTimeEnd(), 480u);  // end set to the cursor's tick first
  cur.Status = 0xB0;
  cur.Tick = 120;
  ASSERT_TRUE(song.NewSortEvnt(1, 0, cur));
  const CRealBlk* rb = song.GetBlk(1, 0)->GetRealBlk();
  EXPECT_EQ(rb->GetHeadEvnt()->GetStatus(), 0xB0);  // inserted before the later note
  EXPECT_EQ(rb->GetTailEvnt()->GetPost1(), 0x3C);
  // The note and the controller took two bytes each, which is the whole image.
  EXPECT_FALSE(song.NewAddTailEvnt(1, 0, cur));  // the image is used up
  EXPECT_FALSE(song.NewAddTailEvnt(1, 5, cur));  // no such block
  // Song tracks end at 100.
  EXPECT_FALSE(song.NewBlk(101, 0));

  const std::uint8_t ts[4] = {3, 2, 24, 8};
  const std::uint8_t tempo[3] = {0x0F, 0x42, 0x40};
  // AddTs and AddTempo take the raw data bytes of the meta event; 0F 42 40 is 1000000 us per
  // quarter.
  ASSERT_TRUE(song.AddTs(1920, ts));
  ASSERT_TRUE(song.AddTempo(960, tempo));
  std::vector<std::uint32_t> times;
  for (EvntPos p = song.GetMstrRealBlk()->GetHeadPos(); p;) times.push_back(song.GetMstrRealBlk()->GetNext(p)->GetTime());
  // The signature was added first but sorts behind the tempo, and both follow the two default
  // events at 0.
  EXPECT_EQ(times, (std::vector<std::uint32_t>{0, 0, 960, 1920}));
  EXPECT_EQ(song.GetTimeEndMstr(), 1920u);
  EXPECT_EQ(song.GetTimeEnd(), 1920u);
  song.HintTsChng();  // rebuilds the measure map
  EXPECT_EQ(song.GetMeasInfoCount(), 2u);
  song.HintTimeChng();
  // The first 960 ticks take 1000 ms at the default tempo, and the next 480 take another 1000 ms
  // at the new one.
  EXPECT_EQ(song.TimeToMsecond(1440), 1000u + 480u * 1000000u / 480000u);
  // The insertions above gave the owner no hint. A caller that adds signatures or tempos has to
  // call the hint methods itself.
  EXPECT_EQ(owner.hints, (std::vector<HintKind>{HintKind::kTsChng, HintKind::kTimeChng}));
}

}  // namespace
}  // namespace frettle
