// Opening a song file: the format check, CEditor::Load through the MIDI/VN reader, and the
// per-song settings, all through CK7WDoc as the program opens a file; then what playback and
// the chord view ask of a loaded song (song length, measure and tempo maps, chord lookup).
//
// Input: the file, opened by its path as the program opens it. The document is kept from input
// to input, as the program keeps its one document; a second load of the same bytes into a new
// song from an image without the document's padding must give the same song, so that reads
// past the file's end are caught.

#include <cstring>
#include <memory>

#include "files/doc.h"
#include "files/smf.h"
#include "fuzz/fuzz_support.h"

namespace frettle::fuzz {
namespace {

// FNV-1a over everything a load decides: tracks, blocks, events.
class Digest {
 public:
  void Add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Add(const std::uint8_t* p, std::size_t n) {
    Add(n);
    for (std::size_t i = 0; i < n; ++i) Byte(p[i]);
  }
  void Add(const std::string& s) { Add(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }
  std::uint64_t Value() const { return h_; }

 private:
  void Byte(std::uint8_t b) { h_ = (h_ ^ b) * 0x100000001b3ull; }
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Digest of the song; checks the ordering rules on the way.
std::uint64_t SongDigest(const CEditor& song) {
  Digest d;
  FRETTLE_FUZZ_CHECK(song.GetTrkCount() == kTrkMax);
  for (int t = 0; t < kTrkMax; ++t) {
    const CTrk* trk = song.GetTrk(t);
    FRETTLE_FUZZ_CHECK(trk != nullptr);
    d.Add(trk->GetType());
    d.Add(trk->GetCh());
    d.Add(static_cast<std::uint64_t>(trk->GetTransEnable()));
    d.Add(trk->GetName());
    std::uint32_t last_top = 0;
    for (BlkPos bp = trk->GetHeadPos(); bp;) {
      const CBlk* blk = trk->GetNext(bp);
      FRETTLE_FUZZ_CHECK(blk->GetTimeTop() >= last_top);  // blocks are kept in order of top
      last_top = blk->GetTimeTop();
      d.Add(blk->GetTimeTop());
      d.Add(blk->GetTimeEnd());
      d.Add(blk->GetType());
      const CRealBlk* list = blk->GetRealBlk();
      if (!list) continue;
      std::uint32_t last_time = 0;
      for (EvntPos ep = list->GetHeadPos(); ep;) {
        const CEvnt* e = list->GetNext(ep);
        FRETTLE_FUZZ_CHECK(e->GetTime() >= last_time);  // an event list is in time order
        last_time = e->GetTime();
        d.Add(e->GetTime());
        d.Add(e->GetStatus());
        d.Add(e->GetGateTime());
        d.Add(e->GetPost1() | e->GetPost2() << 8 | e->GetPost3() << 16 |
              std::uint64_t{e->GetPost4()} << 24 | std::uint64_t{e->GetMetaType()} << 32);
        if (e->GetStatus() == 0xFF || e->GetStatus() == 0xF0 || e->GetStatus() == 0xF7) {
          FRETTLE_FUZZ_CHECK(e->GetSzData() == 0 || e->GetData() != nullptr);
          d.Add(e->GetData(), e->GetSzData());
        }
      }
    }
  }
  d.Add(song.GetMeasInfoCount());
  d.Add(song.GetTimeInfoCount());
  return d.Value();
}

// What the player and the chord view ask of the song once it is loaded.
void UseSong(const CEditor& song) {
  const std::uint32_t end = song.GetTimeEnd();
  std::uint32_t last_t = 0, last_ms = 0;
  for (std::uint32_t t : {0u, end / 3, end / 2, end, 1u, 479u, 1920u}) {
    _EDT_MEAS m;
    song.TimeToMeas(t, m);
    FRETTLE_FUZZ_CHECK(m.meas >= 1 && m.beat >= 1);
    // Measure, beat and clock name exactly one tick.
    FRETTLE_FUZZ_CHECK(song.MeasToTime(m.meas - 1, m.beat - 1, m.clock) == t);
    const std::uint32_t ms = song.TimeToMsecond(t);
    // Later ticks are never earlier in time.
    if (t >= last_t) FRETTLE_FUZZ_CHECK(ms >= last_ms);
    last_t = t;
    last_ms = ms;
    (void)song.MsecondToTime(ms);
    EvntPos pos;
    CBlk* blk = nullptr;
    CEvnt* chord = nullptr;
    (void)song.GetChord(t, pos, blk, chord);
  }
  EvntPos pos;
  CBlk* blk = nullptr;
  CEvnt* chord = nullptr;
  if (song.GetChord(0, pos, blk, chord)) {
    std::uint32_t chords = 0;
    const CRealBlk* master = song.GetMstrRealBlk();
    while (song.GetNextChord(pos, blk, chord)) FRETTLE_FUZZ_CHECK(++chords <= master->GetNum());
  }
}

}  // namespace
}  // namespace frettle::fuzz

using namespace frettle;
using namespace frettle::fuzz;

FRETTLE_FUZZ_TARGET(fuzz_song_load) {
  static QuietMessages quiet;
  static ScratchFolder scratch;
  static const std::string path = scratch / "SONG.MID";
  static CK7WDoc doc;

  ScratchFolder::Write(path, data, size);
  const bool loaded = doc.Load(path);
  FRETTLE_FUZZ_CHECK(doc.GetPath() == path);
  const SongSettings& s = doc.Settings();
  if (!loaded) {
    // A failed load leaves an empty song and the default settings.
    const SongSettings defaults;
    FRETTLE_FUZZ_CHECK(!s.guitarPresent && s.capo == defaults.capo && s.keyIndex == defaults.keyIndex &&
                       s.minor == defaults.minor && s.stringCount == defaults.stringCount &&
                       s.lyricSetup[0] == defaults.lyricSetup[0] &&
                       s.lyricSetup[1] == defaults.lyricSetup[1] && s.marks.empty());
    FRETTLE_FUZZ_CHECK(doc.GetSong().GetTimeEnd() == 0);
  }
  FRETTLE_FUZZ_CHECK(s.stringCount <= 32);
  FRETTLE_FUZZ_CHECK(s.keyIndex >= 0 && s.keyIndex < 12);
  const std::uint64_t digest = SongDigest(doc.GetSong());
  UseSong(doc.GetSong());

  // The same bytes with nothing after them, into a song of its own.
  const _EDT_FILE& checked = doc.GetFileInfo();
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[size ? size : 1]);
  if (size) std::memcpy(exact.get(), data, size);
  _EDT_FILE file;
  CheckFileFormat(exact.get(), static_cast<std::uint32_t>(size), file);
  FRETTLE_FUZZ_CHECK(file.kind == checked.kind);
  if (file.kind == _EDT_FILE::kNone) {
    FRETTLE_FUZZ_CHECK(!loaded);
    return 0;
  }
  CEditor song;
  CSmf smf;
  const bool again = song.Load(file, smf) != 0;
  FRETTLE_FUZZ_CHECK(again == loaded);
  if (again) FRETTLE_FUZZ_CHECK(SongDigest(song) == digest);
  return 0;
}
