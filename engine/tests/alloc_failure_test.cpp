// Memory exhaustion while a song is built, provoked by failing the n-th nothrow allocation
// (tracks, blocks, lists and map entries are all allocated that way).

#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "engine/editor.h"
#include "platform/message.h"

namespace {
std::atomic<int> g_fail_in{-1};  // -1: never; n: the allocation after n more succeeds fails
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  int left = g_fail_in.load();
  if (left == 0) return nullptr;
  if (left > 0) g_fail_in.store(left - 1);
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }

namespace frettle {
namespace {

TEST(AllocFailure, SongInitialisationReportsMemoryAndEditorErrors) {
  struct Case {
    int failAt;
    const char* what;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {0, "master track", {914, 905}},   {57, "track 57", {914, 905}},   {101, "master list", {914, 905}},
      {102, "master block", {914, 905}}, {103, "measure map", {905}},   {104, "tempo map", {905}},
      {1000, "nothing fails", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingMessageSink messages;
    ScopedMessageSink scoped(&messages);
    g_fail_in = c.failAt;
    CEditor song;
    g_fail_in = -1;
    EXPECT_EQ(messages.Ids(), c.ids);
    // A later initialisation with memory works on the same object.
    EXPECT_TRUE(song.InitEditor());
    EXPECT_EQ(song.GetTrkCount(), 101);
  }
}

}  // namespace
}  // namespace frettle
