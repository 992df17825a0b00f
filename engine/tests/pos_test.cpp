/*
 * Checks where CPosList puts a record, who deletes the event a CPos holds, and that positions
 * outlive changes around them. The sorting tests give records a number and read the order back
 * with Records, so that equal times can be told apart. Ownership is measured by the live count of
 * the event pool, taken before the first event is made.
 */
#include "engine/pos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/blk.h"

namespace frettle {
namespace {

std::vector<std::pair<std::uint32_t, int>> Records(const CPosList& list) {
  std::vector<std::pair<std::uint32_t, int>> out;
  for (PosPos p = list.GetHeadPos(); p;) {
    CPos* r = list.GetNext(p);
    out.emplace_back(r->GetTime(), r->GetNote());
  }
  return out;
}

CPos* Record(std::uint32_t time, std::uint8_t tag) {
  CPos* p = CPosList::New();
  p->Set(time, tag);
  return p;
}

using Seq = std::vector<std::pair<std::uint32_t, int>>;

TEST(PosList, SortAfterAndBeforeEqualTimes) {
  CPosList after;
  PosPos pos;
  after.Sort(pos, 10, Record(10, 1));
  after.Sort(pos, 20, Record(20, 2));
  after.Sort(pos, 20, Record(20, 3));
  PosPos head;
  // pos was carried through the calls above, while head starts null; the record has to land after
  // its equals all the same.
  after.Sort(head, 20, Record(20, 4));
  EXPECT_EQ(Records(after), (Seq{{10, 1}, {20, 2}, {20, 3}, {20, 4}}));

  CPosList before;
  // pos was last used with the other list, so it is cleared before use here.
  pos = PosPos();
  before.Sort(pos, 10, Record(10, 1));
  before.Sort(pos, 20, Record(20, 2));
  before.Sort(pos, 20, Record(20, 3));
  head = PosPos();
  before.SortBefore(head, 20, Record(20, 4));
  EXPECT_EQ(Records(before), (Seq{{10, 1}, {20, 4}, {20, 2}, {20, 3}}));
}

TEST(PosList, SortNoteKeepsEqualKeysInInsertionOrder) {
  CPosList list;
  const std::uint32_t order[] = {1, 2, 3};
  const std::uint8_t keys[] = {64, 60, 64};
  for (int i = 0; i < 3; ++i) {
    CPos* p = CPosList::New();
    // The time only marks insertion order. SortNote places by key, so the record made second comes
    // first and the two 64s stay as 1, 3.
    p->Set(order[i], keys[i]);
    list.SortNote(keys[i], p);
  }
  EXPECT_EQ(Records(list), (Seq{{2, 60}, {1, 64}, {3, 64}}));
}

TEST(PosList, RemoveFromAndInit) {
  CPosList list;
  for (int i = 0; i < 4; ++i) list.NewAddTail()->SetTime(i);
  // The argument is the number of records kept from the head: 4 of 4 changes nothing, 2 leaves
  // times 0 and 1, and 0 empties the list.
  list.RemoveFrom(4);
  EXPECT_EQ(list.GetCount(), 4u);
  list.RemoveFrom(2);
  EXPECT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list.GetAt(list.GetTailPos())->GetTime(), 1u);
  list.RemoveFrom(0);
  EXPECT_TRUE(list.IsEmpty());
  PosPos top;
  EXPECT_FALSE(list.GetTopPos(top));

  list.NewAddTail();
  list.SetTimeChng(1), list.SetMeasChng(1), list.SetTsChng(1);
  ASSERT_TRUE(list.GetTopPos(top));
  EXPECT_EQ(top, list.GetHeadPos());
  list.Init();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.IsTimeChng() | list.IsMeasChng() | list.IsTsChng(), 0);
}

TEST(Pos, OwnedEventIsReplacedAndDeletedWithTheRecord) {
  const std::size_t live = GetEvntPoolStats().live;
  CPos* p = new CPos;
  ASSERT_NE(p->NewSetEvnt(), nullptr);
  EXPECT_EQ(GetEvntPoolStats().live, live + 1);
  CEvnt* second = new CEvnt;
  p->SetEvnt(second);  // deletes the first
  EXPECT_EQ(GetEvntPoolStats().live, live + 1);
  CEvnt* got = nullptr;
  p->GetEvnt(got);
  EXPECT_EQ(got, second);
  // The tick-and-event form leaves the previous one to the caller.
  p->Set(480, new CEvnt);
  EXPECT_EQ(p->GetTime(), 480u);
  EXPECT_EQ(GetEvntPoolStats().live, live + 2);
  // Set let go of second without deleting it, so it is freed here; deleting p then frees the event
  // that Set stored.
  delete second;
  delete p;
  EXPECT_EQ(GetEvntPoolStats().live, live);

  CPos q;
  q.SetVce(0xC3, 1, 2, 33);
  std::uint32_t t;
  std::uint8_t st, msb, lsb, prg;
  q.GetVce(t, st, msb, lsb, prg);
  EXPECT_EQ(st, 0xC3);
  EXPECT_EQ(msb, 1);
  EXPECT_EQ(lsb, 2);
  EXPECT_EQ(prg, 33);
  q.Set(TrkPos(), BlkPos(), EvntPos(), 7);
  EXPECT_TRUE(q.IsThisEvnt(EvntPos()));
}

// Positions name elements, not places: they survive inserts and removals of other elements.
TEST(Positions, StayValidWhileOthersAreInsertedAndRemoved) {
  CRealBlk rb;
  std::vector<EvntPos> all;
  for (int i = 0; i < 500; ++i) {
    CEvnt* e = CRealBlk::New();
    e->SetTime(static_cast<std::uint32_t>(i * 10));
    all.push_back(rb.AddTail(e));
  }
  std::vector<std::pair<EvntPos, std::uint32_t>> kept;
  std::vector<EvntPos> doomed;
  // The comma with void() gives both branches the type void. Every seventh event is kept, 72 in
  // all, and the other 428 are replaced one by one.
  for (int i = 0; i < 500; ++i) (i % 7 == 0 ? kept.emplace_back(all[i], i * 10), void() : doomed.push_back(all[i]));
  std::mt19937 rng(7);
  std::shuffle(doomed.begin(), doomed.end(), rng);
  for (std::size_t i = 0; i < doomed.size(); ++i) {
    rb.Del(doomed[i]);
    CEvnt* e = CRealBlk::New();
    // Times from 0 to 4999 overlap the kept events' 0 to 4970, so insertions land among them.
    std::uint32_t t = static_cast<std::uint32_t>(rng() % 5000);
    e->SetTime(t);
    rb.Add(t, e);  // ordered insertion in between kept events
  }
  EXPECT_EQ(rb.GetNum(), 500u);
  for (auto& [pos, time] : kept) {
    ASSERT_EQ(rb.Find(pos.Element()), pos);
    EXPECT_EQ(pos.Element()->GetTime(), time);
  }
  std::uint32_t last = 0;
  for (EvntPos p = rb.GetHeadPos(); p;) {
    std::uint32_t t = rb.GetNext(p)->GetTime();
    EXPECT_LE(last, t);
    last = t;
  }
  // A kept position still iterates from where it is.
  EvntPos from = kept[3].first;
  // Returns the event at from, time 210, and moves from on; later events exist, so it stays
  // non-null.
  EXPECT_EQ(rb.GetNext(from), kept[3].first.Element());
  EXPECT_TRUE(from);

  CPosList list;
  PosPos a = list.AddTail(CPosList::New());
  PosPos b = list.AddTail(CPosList::New());
  list.InsertBefore(b, CPosList::New());
  delete list.RemoveAt(a);
  // Two records remain, so this removes nothing and b must still be the tail.
  list.RemoveFrom(2);
  EXPECT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list.GetTailPos(), b);
}

}  // namespace
}  // namespace frettle
