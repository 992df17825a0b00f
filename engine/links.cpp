#include <atomic>

#include "engine/seq_link.h"
#include "engine/song_reader.h"

namespace frettle {
namespace {

// Nothing plays until playback installs its link; every track reads as switched on, as the core
// does after a song is attached.
class IdleSeqLink : public SeqLink {
 public:
  int PlayStatus() override { return 0; }
  void PlayStop() override {}
  void PlayStart() override {}
  std::uint32_t GetPlayTime() override { return 0; }
  void Locate(std::uint32_t, bool, bool) override {}
  void SetTrackSwitch(int, bool) override {}
  bool GetTrackSwitch(int) override { return true; }
  void WaveTrackVolume(int, bool) override {}
};

IdleSeqLink g_idle_link;
std::atomic<SeqLink*> g_seq_link{&g_idle_link};
std::atomic<SongFileReader*> g_reader{nullptr};

}  // namespace

SeqLink* SetSeqLink(SeqLink* link) {
  SeqLink* previous = g_seq_link.exchange(link ? link : &g_idle_link, std::memory_order_acq_rel);
  return previous == &g_idle_link ? nullptr : previous;
}

SeqLink& GetSeqLink() { return *g_seq_link.load(std::memory_order_acquire); }

SongFileReader* SetSongFileReader(SongFileReader* reader) {
  return g_reader.exchange(reader, std::memory_order_acq_rel);
}

SongFileReader* GetSongFileReader() { return g_reader.load(std::memory_order_acquire); }

}  // namespace frettle
