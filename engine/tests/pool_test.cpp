#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/blk.h"
#include "engine/editor.h"
#include "engine/evnt.h"

namespace frettle {
namespace {

// Events of several kinds, a few with payloads and texts, as a file leaves them.
void Fill(CRealBlk& rb, std::uint32_t n) {
  static const std::uint8_t lyric[] = {0x82, 0xA0};
  for (std::uint32_t i = 0; i < n; ++i) {
    CEvnt* e = rb.NewAddTail();
    ASSERT_NE(e, nullptr);
    e->SetTime(i);
    if (i % 97 == 0) e->SetMeta(i, 0x05, sizeof lyric, lyric);
    if (i % 1009 == 0) e->SetFileName("take.wav");
  }
}

TEST(EvntPool, DeletingAListGivesEverySlotBack) {
  const std::size_t live = GetEvntPoolStats().live;
  {
    CRealBlk rb;
    Fill(rb, 40000);  // more than one chunk
    EXPECT_EQ(GetEvntPoolStats().live, live + 40000);
    rb.Remove();
    EXPECT_TRUE(rb.IsEmpty());
    EXPECT_EQ(GetEvntPoolStats().live, live);
    Fill(rb, 100);
  }  // the destructor deletes the rest
  EXPECT_EQ(GetEvntPoolStats().live, live);
}

// A song's lists are deleted side by side, in groups: lists of every length, empty ones too.
TEST(EvntPool, DeletingASongGivesEverySlotBack) {
  const std::size_t live = GetEvntPoolStats().live;
  auto song = std::make_unique<CEditor>();
  const std::size_t initial = GetEvntPoolStats().live;
  std::uint32_t made = 0;
  for (std::uint32_t i = 0; i < 150; ++i) {
    CRealBlk* rb = song->NewAddTailRealBlk();
    ASSERT_NE(rb, nullptr);
    Fill(*rb, i * 37 % 400);
    made += i * 37 % 400;
  }
  EXPECT_EQ(GetEvntPoolStats().live, initial + made);
  song.reset();
  EXPECT_EQ(GetEvntPoolStats().live, live);
}

// Songs are built on one thread and may be deleted on another; a thread's unused slots go back
// when it ends, so its chunks can be given back.
TEST(EvntPool, ThreadsBuildAndHandOverLists) {
  const EvntPoolStats before = GetEvntPoolStats();
  const std::size_t live = before.live;
  constexpr int kThreads = 4;
  constexpr std::uint32_t kEvents = 20000;
  std::vector<std::unique_ptr<CRealBlk>> kept(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&kept, t] {
      auto mine = std::make_unique<CRealBlk>();
      Fill(*mine, kEvents);
      auto handed = std::make_unique<CRealBlk>();
      Fill(*handed, kEvents);
      delete handed->RemoveAt(handed->GetHeadPos());  // one alone
      kept[t] = std::move(handed);
    });
  }
  for (std::thread& t : threads) t.join();
  const EvntPoolStats peak = GetEvntPoolStats();
  EXPECT_EQ(peak.live, live + kThreads * (kEvents - 1));
  EXPECT_EQ(peak.claimed, before.claimed);  // only this thread's slots are still set aside
  kept.clear();
  const EvntPoolStats after = GetEvntPoolStats();
  EXPECT_EQ(after.live, live);
  EXPECT_LT(after.reservedBytes, peak.reservedBytes);
}

}  // namespace
}  // namespace frettle
