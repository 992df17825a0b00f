/*
 * Checks how event lists keep time order, how blocks translate between song ticks and list times,
 * and how tracks validate settings and order their blocks. The list tests make events with Tagged,
 * feed them to a list and read the result back with Order, so events with equal times can still be
 * told apart. The track tests take their tracks from a CEditor, because a new song already holds
 * the track table.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/blk.h"
#include "engine/editor.h"
#include "engine/trk.h"

namespace frettle {
namespace {

// Appends an event tagged by Post1 so that the order can be read back.
CEvnt* Tagged(std::uint32_t time, std::uint8_t tag) {
  CEvnt* e = CRealBlk::New();
  e->SetStatus(0x90);
  e->SetTime(time);
  e->SetPost1(tag);
  return e;
}

std::vector<std::pair<std::uint32_t, int>> Order(const CRealBlk& rb) {
  std::vector<std::pair<std::uint32_t, int>> out;
  // GetNext returns the event at p and moves p on, so the loop ends when p becomes empty after the
  // last event.
  for (EvntPos p = rb.GetHeadPos(); p;) {
    CEvnt* e = rb.GetNext(p);
    out.emplace_back(e->GetTime(), e->GetPost1());
  }
  return out;
}

using Seq = std::vector<std::pair<std::uint32_t, int>>;

TEST(RealBlk, EqualTimesKeepInsertionOrderWithAddAndSort) {
  CRealBlk add;
  add.Add(0, Tagged(0, 1));
  add.Add(480, Tagged(480, 2));
  add.Add(100, Tagged(100, 3));
  add.Add(100, Tagged(100, 4));
  add.Add(100, Tagged(100, 5));
  add.Add(0, Tagged(0, 6));
  EXPECT_EQ(Order(add), (Seq{{0, 1}, {0, 6}, {100, 3}, {100, 4}, {100, 5}, {480, 2}}));

  CRealBlk sort;
  EvntPos pos;  // none: from the head
  sort.Sort(pos, 0, Tagged(0, 1));
  sort.Sort(pos, 480, Tagged(480, 2));
  // Sort searches onward from the position passed in and leaves it at the new event. The events at
  // 100 belong before the 480 just inserted, so each starts again from an empty position.
  EvntPos head;
  sort.Sort(head, 100, Tagged(100, 3));
  head = EvntPos();
  sort.Sort(head, 100, Tagged(100, 4));
  head = EvntPos();
  sort.Sort(head, 100, Tagged(100, 5));
  EXPECT_EQ(Order(sort), (Seq{{0, 1}, {100, 3}, {100, 4}, {100, 5}, {480, 2}}));
}

TEST(RealBlk, SortRunInTimeOrderUsesOnePass) {
  CRealBlk rb;
  for (int i = 0; i < 4; ++i) rb.AddTail(Tagged(i * 100, static_cast<std::uint8_t>(i)));
  EvntPos pos;
  EvntPos newPos;
  // This overload also reports the new position, which equals the advanced pos. The calls below go
  // on from there, which works because their times never fall.
  rb.Sort(pos, 50, Tagged(50, 10), newPos);
  EXPECT_EQ(newPos, pos);
  rb.Sort(pos, 150, Tagged(150, 11));
  rb.Sort(pos, 150, Tagged(150, 12));
  rb.Sort(pos, 900, Tagged(900, 13));
  EXPECT_EQ(Order(rb), (Seq{{0, 0}, {50, 10}, {100, 1}, {150, 11}, {150, 12}, {200, 2}, {300, 3}, {900, 13}}));
}

TEST(RealBlk, MoveInsertAndCount) {
  CRealBlk rb;
  rb.AddTail(Tagged(0, 1));
  EvntPos p2 = rb.AddTail(Tagged(100, 2));
  rb.AddTail(Tagged(200, 3));
  EvntPos moved = rb.Sort(250, p2);
  EXPECT_EQ(moved, p2);  // the same event keeps its position
  EXPECT_EQ(Order(rb), (Seq{{0, 1}, {200, 3}, {250, 2}}));

  _EDT_EVNT rec;
  rec.Status = 0xB1;
  rec.Time = 200;
  EvntPos ins = rb.InsEvnt(rec);
  ASSERT_TRUE(ins);
  EXPECT_EQ(rb.GetPos(2), ins);  // after the event already at 200
  // Status 0x80 is refused and leaves the list as it was: three notes and one controller.
  rec.Status = 0x80;
  EXPECT_FALSE(rb.InsEvnt(rec));
  EXPECT_EQ(rb.GetNum(), 4u);
  EXPECT_EQ(rb.GetCount(0x90), 3u);
  // The count goes by the kind of event and ignores the channel, so 0xB5 finds the event stored as
  // 0xB1.
  EXPECT_EQ(rb.GetCount(0xB5), 1u);
  EXPECT_EQ(rb.GetTimePos(201).Element()->GetTime(), 250u);
  EXPECT_FALSE(rb.GetTimePos(251));
}

TEST(Blk, TimeSettersAndSongTimeLookups) {
  CRealBlk rb;
  rb.AddTail(Tagged(0, 1));
  rb.AddTail(Tagged(40, 2));
  rb.AddTail(Tagged(500, 3));
  CBlk b;
  // The block's top is 960, so its events lie at song ticks 960, 1000 and 1460.
  b.Set(960, 1920, &rb, CBlk::kTypeReal);

  struct Case {
    std::uint32_t t;
    int tag;  // 0: none
  };
  // The lookup gives the first event at or after the tick: 1001 is 41 in list time, so the event
  // at 500 is found. A tick before the top finds nothing, not the first event.
  for (const Case& c : {Case{959, 0}, Case{960, 1}, Case{961, 2}, Case{1000, 2}, Case{1001, 3}, Case{1460, 3},
                        Case{1461, 0}, Case{1920, 0}, Case{1921, 0}}) {
    SCOPED_TRACE(c.t);
    EvntPos p = b.GetTimePos(c.t);
    EXPECT_EQ(p ? p.Element()->GetPost1() : 0, c.tag);
  }

  // An end before the top is refused, but an end equal to the top is allowed. SetTimeEndCmp below
  // changes the end only when the new one is later.
  EXPECT_FALSE(b.SetTimeEnd(900));
  EXPECT_EQ(b.GetTimeEnd(), 1920u);
  EXPECT_TRUE(b.SetTimeEnd(960));
  EXPECT_FALSE(b.SetTimeEndCmp(900));
  EXPECT_FALSE(b.SetTimeEndCmp(960));
  EXPECT_TRUE(b.SetTimeEndCmp(2000));
  EXPECT_EQ(b.GetTimeEnd(), 2000u);
  // Moving the top keeps the length: 2000 - 960 = 1040, so the end becomes 100 + 1040 = 1140.
  b.SetTimeTop(100);
  EXPECT_EQ(b.GetTimeTop(), 100u);
  EXPECT_EQ(b.GetTimeEnd(), 1140u);

  _EDT_EVNT rec;
  rec.Status = 0xB0;
  rec.Time = 99;
  EXPECT_FALSE(b.InsEvnt(rec));
  rec.Time = 150;
  EvntPos p = b.InsEvnt(rec);
  ASSERT_TRUE(p);
  EXPECT_EQ(p.Element()->GetTime(), 50u);  // relative to the top

  // A block without an event list must answer with empty results instead of reaching through a
  // null list.
  CBlk empty;
  EXPECT_EQ(empty.NewAddTail(), nullptr);
  EXPECT_FALSE(empty.GetHeadPos());
  EXPECT_FALSE(empty.InsEvnt(rec));
}

TEST(Trk, ValidatingSetters) {
  CEditor song;
  CTrk* t = song.GetTrk(20);
  struct Case {
    int transpose;
    bool ok;
  };
  for (const Case& c : {Case{-37, false}, Case{-36, true}, Case{0, true}, Case{36, true}, Case{37, false}}) {
    SCOPED_TRACE(c.transpose);
    // Starting from 5 shows that a refused value leaves the earlier one in place.
    t->SetTranspose(5);
    EXPECT_EQ(t->SetTranspose(c.transpose), c.ok);
    EXPECT_EQ(t->GetTranspose(), c.ok ? c.transpose : 5);
  }
  EXPECT_TRUE(t->SetCh(15));
  EXPECT_FALSE(t->SetCh(16));
  EXPECT_EQ(t->GetCh(), 15);
  EXPECT_TRUE(t->SetType(CTrk::kTypeWave));
  // Once the track holds a block, its type can no longer change.
  t->NewAddTail();
  EXPECT_FALSE(t->SetType(CTrk::kTypeMidi));
  EXPECT_EQ(t->GetType(), CTrk::kTypeWave);

  _EDT_TRKINFO info;
  t->SetTranspose(-3);
  t->GetInfo(info);
  EXPECT_EQ(static_cast<std::int8_t>(info.transpose), -3);
  EXPECT_EQ(info.type, CTrk::kTypeWave);
}

TEST(Trk, BlocksStayInTopOrderAndAreAutoNamed) {
  CEditor song;  // the master block took "Block0"
  CTrk* t = song.GetTrk(1);
  // Numbers follow the order of creation, not the place in the track. Blocks with equal tops stay
  // in creation order, so c comes after a.
  BlkPos a = t->NewAdd(1920, nullptr, CBlk::kTypeReal);
  BlkPos b = t->NewAdd(0, nullptr, CBlk::kTypeReal);
  BlkPos c = t->NewAdd(1920, nullptr, CBlk::kTypeReal);
  BlkPos d = t->NewAdd(960, 1000, nullptr, CBlk::kTypeReal, "Verse");
  std::vector<CBlk*> order;
  for (BlkPos p = t->GetHeadPos(); p;) order.push_back(t->GetNext(p));
  EXPECT_EQ(order, (std::vector<CBlk*>{b.Element(), d.Element(), a.Element(), c.Element()}));
  EXPECT_EQ(a.Element()->GetName(), "Block1");
  EXPECT_EQ(b.Element()->GetName(), "Block2");
  EXPECT_EQ(c.Element()->GetName(), "Block3");
  EXPECT_EQ(d.Element()->GetName(), "Verse");

  // Moving keeps the length and re-sorts after blocks with an equal top.
  a.Element()->SetTimeEnd(2400);
  // The length of 480 moves along, and the block lands behind b, which also starts at 0.
  BlkPos moved = t->Move(a, 0);
  EXPECT_EQ(moved, a);
  EXPECT_EQ(t->GetPos(1), a);
  EXPECT_EQ(a.Element()->GetTimeEnd(), 480u);

  d.Element()->SetName("");
  EXPECT_EQ(song.GetBlkName(song.GetTrkPos(1), d), "Untitled");
}

}  // namespace
}  // namespace frettle
