// The song information reader over a .MID file and, optionally, its .VIH side file.
//
// Input: byte 0 chooses the case (bit 0: a side file exists, bit 1: it lies in a subfolder of
// the side-file folder, bit 2: the .MID file itself is missing, bit 3: the song's file name
// comes from the input, bit 4: the extension is written ".mid"); with bit 3, the next byte n
// (up to 40) and n bytes of name follow; with a side file, two bytes (little-endian) give its
// length, and its bytes follow; the rest is the .MID file.
// Both forms read the same input: the brief form must agree with the full form on every field
// it has, and the result must agree with the error code.

#include <algorithm>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "songbook/song_info.h"

namespace frettle::fuzz {
namespace {

using songbook::SideFileIndex;
using songbook::SongInfo;

struct Scene {
  ScratchFolder scratch;
  std::string songs = scratch / "songs";
  std::string vih = scratch / "vih";
  std::string vih_sub = scratch / "vih/sub";
  SideFileIndex index;
  Scene() { index.SetFolder(vih); }
  // Empty folders for the next input.
  void Clear() {
    std::error_code ec;
    for (const std::string* folder : {&songs, &vih}) std::filesystem::remove_all(*folder, ec);
    std::filesystem::create_directories(songs);
    std::filesystem::create_directories(vih_sub);
  }
};

void Read(songbook::SongInfoReader& reader, const std::string& path, SongInfo& info,
          bool& ok, std::uint32_t& error) {
  ok = reader.Read(path, info);
  error = reader.Error();
  FRETTLE_FUZZ_CHECK(songbook::GetLibraryError() == error);
  FRETTLE_FUZZ_CHECK(ok == (error == songbook::kLibOk));
  // A reading that succeeds always has a title: the file's name when the file gave none.
  if (ok) FRETTLE_FUZZ_CHECK(!info.title.empty());
  FRETTLE_FUZZ_CHECK(info.path == path);
}

}  // namespace
}  // namespace frettle::fuzz

using namespace frettle::fuzz;

FRETTLE_FUZZ_TARGET(fuzz_songinfo) {
  static QuietMessages quiet;
  static Scene scene;
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  std::size_t at = 1;
  std::string stem = "SONG";
  if (mode & 8) {
    if (size < at + 1) return 0;
    const std::size_t n = std::min<std::size_t>({data[at], 40, size - at - 1});
    stem.assign(reinterpret_cast<const char*>(data + at + 1), n);
    at += 1 + n;
    // A file name holds neither a slash nor a zero byte.
    std::replace(stem.begin(), stem.end(), '/', '_');
    std::replace(stem.begin(), stem.end(), '\0', '_');
  }
  std::size_t side_size = 0;
  const bool side = mode & 1;
  if (side) {
    if (size < at + 2) return 0;
    side_size = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
    at += 2;
  }
  scene.Clear();
  const std::string song = scene.songs + "/" + stem + ((mode & 16) ? ".mid" : ".MID");
  if (side) ScratchFolder::Write(((mode & 2) ? scene.vih_sub : scene.vih) + "/" + stem + ".VIH", data + at, side_size);
  if (!(mode & 4)) ScratchFolder::Write(song, data + at + side_size, size - at - side_size);
  scene.index.Reset();

  frettle::songbook::SongInfo brief, full;
  bool brief_ok = false, full_ok = false;
  std::uint32_t brief_error = 0, full_error = 0;
  {
    frettle::songbook::SongInfoReader reader(scene.index);
    Read(reader, song, brief, brief_ok, brief_error);
  }
  {
    frettle::songbook::SongDetailReader reader(scene.index);
    Read(reader, song, full, full_ok, full_error);
  }
  FRETTLE_FUZZ_CHECK(brief_ok == full_ok);
  FRETTLE_FUZZ_CHECK(brief_error == full_error);
  FRETTLE_FUZZ_CHECK(brief.title == full.title);
  FRETTLE_FUZZ_CHECK(brief.artist == full.artist);
  FRETTLE_FUZZ_CHECK(brief.genres == full.genres);
  FRETTLE_FUZZ_CHECK(brief.flags == full.flags);
  // The brief form leaves the full form's fields alone.
  FRETTLE_FUZZ_CHECK(brief.date.empty() && brief.language.empty() && brief.composer.empty() &&
                     brief.genreText.empty() && brief.programmer.empty());
  // genreText is kept only together with a recognised genre.
  if (!full.genreText.empty()) FRETTLE_FUZZ_CHECK(full.genres != 0);
  return 0;
}
