/*
 * Checks what a CEvnt holds after it is filled by its own setters, from an _EDT_EVNT record, from
 * an _EDT_SMF cursor over file bytes, or by copying. Refused input is tested too: a fresh event
 * has to keep its zero status, and a cursor its offset. Byte contents are compared through
 * Payload, while null data and size are asserted separately.
 */
#include "engine/evnt.h"

#include <gtest/gtest.h>

#include <vector>

namespace frettle {
namespace {

// Copies the bytes out so that payloads can be compared by content. Null data becomes an empty
// vector, which avoids pointer arithmetic on null.
std::vector<std::uint8_t> Payload(const CEvnt& e) {
  const std::uint8_t* d = e.GetData();
  return d ? std::vector<std::uint8_t>(d, d + e.GetSzData()) : std::vector<std::uint8_t>{};
}

TEST(Evnt, NewEventIsEmpty) {
  CEvnt e;
  EXPECT_EQ(e.GetGateTime(), 0u);
  EXPECT_EQ(e.GetSzData(), 0u);
  EXPECT_EQ(e.GetData(), nullptr);
  EXPECT_TRUE(e.GetMciCommand().empty());
  EXPECT_TRUE(e.GetFileName().empty());
}

TEST(Evnt, EmptyMetaHasNoPayloadAndMetaBytesAreCopiedFromOffset) {
  CEvnt e;
  ASSERT_TRUE(e.SetMeta(10, 0x01, 0, nullptr));
  EXPECT_EQ(e.GetStatus(), 0xFF);
  EXPECT_EQ(e.GetSzData(), 0u);
  EXPECT_EQ(e.GetData(), nullptr);

  const std::uint8_t image[] = {9, 9, 'a', 'b', 'c'};
  // The size counts from the offset: skipping the two 9s at offset 2 leaves exactly the three
  // letters of the five-byte image.
  ASSERT_TRUE(e.SetMeta(20, 0x05, 3, image, 2));
  EXPECT_EQ(e.GetTime(), 20u);
  EXPECT_EQ(e.GetMetaType(), 0x05);
  EXPECT_EQ(Payload(e), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST(Evnt, SecondSetterReplacesThePayload) {
  CEvnt e;
  const std::uint8_t a[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::uint8_t b[] = {0x41, 0x10, 0xF7};
  // The longer payload goes first, so bytes or a size of 8 left over from it would show up after
  // the three-byte one is stored.
  ASSERT_TRUE(e.SetSys(0, sizeof a, a, 0, 0xF0));
  ASSERT_TRUE(e.SetSys(5, sizeof b, b, 0, 0xF7));
  EXPECT_EQ(e.GetStatus(), 0xF7);
  EXPECT_EQ(Payload(e), (std::vector<std::uint8_t>{0x41, 0x10, 0xF7}));
  // Re-setting from the event's own payload must not read freed bytes.
  _EDT_EVNT rec;
  e.Get(rec);
  rec.Status = 0xF0;
  ASSERT_TRUE(e.Set(rec));
  EXPECT_EQ(Payload(e), (std::vector<std::uint8_t>{0x41, 0x10, 0xF7}));
  EXPECT_FALSE(e.SetSys(0, 1, b, 0, 0x90));  // not an exclusive status
}

TEST(Evnt, SetFromRecordDispatchesOnStatus) {
  struct Case {
    std::uint8_t status;
    bool ok;
    std::uint32_t gate;  // expected GateTime afterwards (record carries 77)
    std::uint8_t post3;  // expected Post3 (record carries 3)
  };
  // Zero in gate or post3 means the field was not stored. For 0x10 the record's gate of 77 is
  // dropped and Post3 keeps its 3; for 0x93 it is the other way round; 0xB0 keeps neither. The
  // last row holds statuses that Set has to refuse.
  const Case cases[] = {
      {0x93, true, 77, 0},  {0x03, true, 77, 0},  {0xB0, true, 0, 0},  {0xC5, true, 0, 0},
      {0x10, true, 0, 3},   {0x2F, true, 0, 3},   {0x31, true, 0, 3},  {0x40, true, 77, 0},
      {0x50, true, 0, 0},   {0x60, true, 77, 0},  {0xF0, true, 77, 0}, {0xF7, true, 77, 0},
      {0x80, false, 0, 0},  {0x7F, false, 0, 0},  {0xF2, false, 0, 0}, {0xF8, false, 0, 0},
  };
  const std::uint8_t bytes[] = {1, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << int(c.status));
    CEvnt e;
    _EDT_EVNT rec;
    rec.Status = c.status;
    rec.Post1 = 1, rec.Post2 = 2, rec.Post3 = 3, rec.Post4 = 4;
    rec.Time = 480;
    rec.GateTime = 77;
    rec.SzData = 2;
    rec.Data = bytes;
    rec.FileName = "a.wav";
    rec.MciCommand = "play";
    EXPECT_EQ(e.Set(rec), c.ok);
    if (!c.ok) {
      EXPECT_EQ(e.GetStatus(), 0);  // unchanged
      EXPECT_EQ(e.GetTime(), 0u);
      continue;
    }
    EXPECT_EQ(e.GetStatus(), c.status);
    EXPECT_EQ(e.GetTime(), 480u);
    EXPECT_EQ(e.GetGateTime(), c.gate);
    EXPECT_EQ(e.GetPost3(), c.post3);
  }
}

TEST(Evnt, RecordSettersStoreTheirKindsFields) {
  _EDT_EVNT rec;
  rec.Time = 100;
  rec.GateTime = 50;
  rec.FileName = "intro.wav";
  rec.MciCommand = "play intro";
  CEvnt wave;
  rec.Status = 0x41;
  ASSERT_TRUE(wave.Set(rec));
  EXPECT_EQ(wave.GetFileName(), "intro.wav");
  EXPECT_EQ(wave.GetGateTime(), 50u);
  CEvnt mci;
  // The record is reused with just the status changed, so the missing gate of 50 comes from the
  // status alone.
  rec.Status = 0x50;
  ASSERT_TRUE(mci.Set(rec));
  EXPECT_EQ(mci.GetMciCommand(), "play intro");
  EXPECT_EQ(mci.GetFileName(), "intro.wav");
  EXPECT_EQ(mci.GetGateTime(), 0u);

  CEvnt nrpn;
  rec = {};
  rec.Status = 0x12, rec.Post1 = 1, rec.Post2 = 8, rec.Post3 = 64, rec.Post4 = 9;
  ASSERT_TRUE(nrpn.Set(rec));
  EXPECT_EQ(nrpn.GetPost4(), 9);
  CEvnt two;
  rec = {};
  rec.Status = 0xC0, rec.Post1 = 25, rec.Post2 = 99;
  ASSERT_TRUE(two.Set(rec));
  EXPECT_EQ(two.GetPost1(), 25);
  EXPECT_EQ(two.GetPost2(), 0);  // a two-byte message keeps one data byte
}

TEST(Evnt, MetaLengthTableGuardsTheRecordSetter) {
  struct Case {
    std::uint8_t type;
    std::uint32_t size;
    bool ok;
  };
  // A type with a fixed length passes at that size only: 0x51 takes 3 bytes and not 2, 0x2F takes
  // none. 0x01 and 0x7F pass at the differing sizes tried here, while 0x80 and 0xFF are refused,
  // the latter even with size 0.
  const Case cases[] = {
      {0x51, 2, false}, {0x51, 3, true}, {0x58, 4, true},  {0x58, 5, false}, {0x59, 2, true},
      {0x00, 1, false}, {0x20, 1, true}, {0x2F, 0, true},  {0x2F, 1, false}, {0x54, 5, true},
      {0x01, 0, true},  {0x01, 9, true}, {0x7F, 7, true},  {0x80, 1, false}, {0xFF, 0, false},
  };
  // Nine bytes match the largest size in the table; a larger case needs a larger buffer.
  const std::uint8_t bytes[9] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << int(c.type) << " size " << c.size);
    CEvnt e;
    _EDT_EVNT rec;
    rec.Status = 0xFF;
    rec.MetaType = c.type;
    rec.SzData = c.size;
    rec.Data = bytes;
    EXPECT_EQ(e.Set(rec), c.ok);
    EXPECT_EQ(e.GetStatus(), c.ok ? 0xFF : 0);
  }
}

TEST(Evnt, PackSysexAppendsOnlyToAnExclusiveWithPayload) {
  const std::uint8_t head[] = {0x41, 0x10, 0x42, 0x12, 0x40};
  const std::uint8_t more[] = {0x00, 0x7F, 0xF7};
  CEvnt f0;
  ASSERT_TRUE(f0.SetSys(0, 5, head, 0, 0xF0));
  ASSERT_TRUE(f0.PackSysex(more, 3));
  EXPECT_EQ(Payload(f0), (std::vector<std::uint8_t>{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0xF7}));

  CEvnt empty;
  ASSERT_TRUE(empty.SetSys(0, 0, nullptr, 0, 0xF0));
  // An F0 event without payload gives nothing to append to. The refusals below show that a meta
  // event or an F7 event does not qualify either, even with the same five bytes.
  EXPECT_FALSE(empty.PackSysex(more, 3));
  CEvnt meta;
  ASSERT_TRUE(meta.SetMeta(0, 0x01, 5, head));
  EXPECT_FALSE(meta.PackSysex(more, 3));
  EXPECT_EQ(meta.GetSzData(), 5u);
  CEvnt f7;
  ASSERT_TRUE(f7.SetSys(0, 5, head, 0, 0xF7));
  EXPECT_FALSE(f7.PackSysex(more, 3));
}

TEST(Evnt, CopyIsDeepAndGmemFreeKeepsTexts) {
  CEvnt a;
  const std::uint8_t bytes[] = {1, 2, 3};
  ASSERT_TRUE(a.SetSys(7, 3, bytes, 0, 0xF0));
  ASSERT_TRUE(a.SetFileName("x.wav"));
  CEvnt b(a);
  EXPECT_NE(b.GetData(), a.GetData());
  EXPECT_EQ(Payload(b), Payload(a));
  EXPECT_EQ(b.GetFileName(), "x.wav");
  a.GmemFree();
  EXPECT_EQ(a.GetSzData(), 0u);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetFileName(), "x.wav");
  EXPECT_EQ(Payload(b), (std::vector<std::uint8_t>{1, 2, 3}));
  // Assigning from an event without payload has to drop the three bytes b held.
  b = a;
  EXPECT_EQ(b.GetSzData(), 0u);
  EXPECT_EQ(b.GetFileName(), "x.wav");
}

TEST(Evnt, CursorSettersReadOneEventAndAdvance) {
  // sysex F0 len 3; meta FF 51 len 3; note-on key/vel; control change; program change.
  const std::uint8_t image[] = {0x03, 0x41, 0x10, 0xF7,  // after an F0 status
                                0x51, 0x03, 0x07, 0xA1, 0x20,
                                0x3C, 0x64,
                                0x07, 0x64,
                                0x05};
  // The image leaves out the status bytes, so each block sets cur.Status before Set. Offset runs
  // on from event to event, which fixes the order of the blocks: 4 after the sysex, 9 after the
  // meta, then 11, 13 and 14, the image size.
  _EDT_SMF cur;
  cur.Image = image;
  cur.Size = sizeof image;
  cur.Tick = 960;

  CEvnt sys;
  cur.Status = 0xF0;
  ASSERT_TRUE(sys.Set(cur));
  EXPECT_EQ(cur.Offset, 4u);
  EXPECT_EQ(Payload(sys), (std::vector<std::uint8_t>{0x41, 0x10, 0xF7}));
  EXPECT_EQ(sys.GetTime(), 960u);

  CEvnt meta;
  cur.Status = 0xFF;
  ASSERT_TRUE(meta.Set(cur));
  EXPECT_EQ(meta.GetMetaType(), 0x51);
  EXPECT_EQ(meta.GetSzData(), 3u);
  EXPECT_EQ(cur.Offset, 9u);

  CEvnt note;
  cur.Status = 0x92;
  ASSERT_TRUE(note.Set(cur));
  EXPECT_EQ(note.GetPost1(), 0x3C);
  EXPECT_EQ(note.GetPost2(), 0x64);
  EXPECT_EQ(note.GetGateTime(), 960u);  // the caller turns it into a duration

  CEvnt cc;
  cur.Status = 0xB0;
  ASSERT_TRUE(cc.Set(cur));
  EXPECT_EQ(cc.GetPost1(), 0x07);

  CEvnt pc;
  cur.Status = 0xC0;
  ASSERT_TRUE(pc.Set(cur));
  EXPECT_EQ(pc.GetPost1(), 0x05);
  EXPECT_EQ(cur.Offset, sizeof image);

  // At the end of the image every reader refuses and the cursor stays.
  CEvnt none;
  cur.Status = 0x90;
  EXPECT_FALSE(none.Set(cur));
  cur.Status = 0x80;
  EXPECT_FALSE(none.Set(cur));
  EXPECT_EQ(cur.Offset, sizeof image);
}

TEST(Evnt, CursorRefusesLengthsPastTheImage) {
  const std::uint8_t image[] = {0x01, 0x7F, 0x7F, 0xAB};  // meta 01, length 0x7F (only 1 byte follows)
  _EDT_SMF cur;
  cur.Image = image;
  cur.Size = sizeof image;
  cur.Status = 0xFF;
  CEvnt e;
  // Type and length can be read, but 127 bytes are asked for and only two remain, so the offset
  // has to be at 0 afterwards.
  EXPECT_FALSE(e.Set(cur));
  EXPECT_EQ(cur.Offset, 0u);

  // Each byte adds seven bits, and a set high bit means another follows: 1, then 1 * 128 = 128,
  // then 128 * 128 = 16384, which is 0x4000.
  const std::uint8_t vlq[] = {0x81, 0x80, 0x00, 0x83};
  _EDT_SMF c2;
  c2.Image = vlq;
  c2.Size = sizeof vlq;
  std::uint32_t v = 0;
  ASSERT_TRUE(CEvnt::ReadVarLenQnt(c2, v));
  EXPECT_EQ(v, 0x4000u);
  EXPECT_EQ(c2.Offset, 3u);
  EXPECT_FALSE(CEvnt::ReadVarLenQnt(c2, v));  // 0x83 continues past the end
}

TEST(Evnt, ChordEventTest) {
  // Eight bytes, one more than a chord event uses, so that the size 8 case reads inside the array
  // and fails by its length alone.
  const std::uint8_t chord[] = {0x43, 0x7B, 0x01, 0x03, 0x00, 0x7F, 0x00, 0x00};
  CEvnt e;
  ASSERT_TRUE(e.SetMeta(0, 0x7F, 7, chord));
  EXPECT_TRUE(IsChordEvnt(e));
  ASSERT_TRUE(e.SetMeta(0, 0x7F, 8, chord));
  EXPECT_FALSE(IsChordEvnt(e));
  ASSERT_TRUE(e.SetMeta(0, 0x01, 7, chord));
  EXPECT_FALSE(IsChordEvnt(e));
}

// Adding a member to CEvnt fails here once the object grows past 40 bytes.
TEST(Evnt, EventStaysSmall) { EXPECT_LE(sizeof(CEvnt), 40u); }

}  // namespace
}  // namespace frettle
