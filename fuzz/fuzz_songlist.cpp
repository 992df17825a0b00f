// The songbook list-file loader: one list as the scanner and the selection dialog use it (read
// every record, insert a song, save, load the saved file again), and the songbook's start-up
// that loads the list files of its folder.
//
// Input: the list file itself. Its last byte also picks the list (title or artist list, one of
// the 11 rows), because the sort keys depend on it.

#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "songbook/song_list.h"
#include "songbook/songbook.h"

using namespace frettle::fuzz;
using namespace frettle::songbook;

FRETTLE_FUZZ_TARGET(fuzz_songlist) {
  static QuietMessages quiet;
  static ScratchFolder scratch;
  static const ListDate fixed_day{2026, 12, 18};
  SetTodayForTesting(&fixed_day);

  const std::uint8_t pick = size ? data[size - 1] : 0;
  const int kind = (pick & 1) ? kByArtist : kByTitle;
  const int row = (pick >> 1) % kRowCount;
  const std::string path = scratch / std::string(ListFileName(kind, row));
  ScratchFolder::Write(path, data, size);
  std::error_code ec;
  std::filesystem::remove(path + ".tmp", ec);

  SongList list;
  list.SetName(MakeListId(kind, row), path);
  const std::uint32_t loaded = list.Load();
  list.Close();
  if (loaded != kLibOk) {
    FRETTLE_FUZZ_CHECK(loaded == kLibListSize || loaded == kLibNoMemory);
    FRETTLE_FUZZ_CHECK(list.Count() == 0);
  }
  const int count = list.Count();

  // Start-up: a songbook folder that holds this list file and none of the others.
  static Songbook book;
  const std::string folder = scratch / "book";
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directory(folder, ec);
  ScratchFolder::Write(folder + "/" + std::string(ListFileName(kind, row)), data, size);
  const std::uint32_t id = MakeListId(kind, row);
  FRETTLE_FUZZ_CHECK(book.OpenFolder(folder) == loaded);
  FRETTLE_FUZZ_CHECK(book.CountRecords(id) == (loaded == kLibOk ? count : 0));
  SongInfo shown, stored;
  for (int i = 0; i < book.CountRecords(id); ++i) {
    FRETTLE_FUZZ_CHECK(book.GetRecord(id, i, shown) == 0 && list.Record(i, stored));
    FRETTLE_FUZZ_CHECK(shown.title == stored.title && shown.artist == stored.artist &&
                       shown.path == stored.path && shown.genres == stored.genres &&
                       shown.flags == stored.flags);
    if (kind == kByTitle) FRETTLE_FUZZ_CHECK(book.IsRegistered(stored.path));
  }
  FRETTLE_FUZZ_CHECK(book.GetRecord(id, book.CountRecords(id), shown) == -1);
  if (loaded != kLibOk) {
    // A damaged file is never written over: its records were not taken.
    FRETTLE_FUZZ_CHECK(list.Save() != kLibOk);
    return 0;
  }

  // The records of a loaded list are exactly the file's: the image written back is the file.
  if (count > 0) FRETTLE_FUZZ_CHECK(list.Image() == std::string_view(reinterpret_cast<const char*>(data), size));
  SongInfo info;
  for (int i = 0; i < count; ++i) {
    FRETTLE_FUZZ_CHECK(list.Record(i, info));
    FRETTLE_FUZZ_CHECK(list.ContainsPath(info.path));
    FRETTLE_FUZZ_CHECK(list.Key(i) == SortKey(kind == kByArtist ? info.artist : info.title, row == 0));
  }
  FRETTLE_FUZZ_CHECK(!list.Record(count, info));

  // The scanner's insert: the new song goes after every record whose key is not greater.
  SongInfo song;
  song.title = "\x89\xCc(\x82\xA4\x82\xBD)";  // 歌(うた)
  song.artist = "\x89\xCc\x8E\xE8(\x82\xA9\x82\xB5\x82\xE6)";
  song.path = "/MUSIC/FUZZ/SONG.MID";
  song.genres = 1u << 12;
  song.flags = kSongVn;
  FRETTLE_FUZZ_CHECK(list.Insert(song) == kLibOk);
  FRETTLE_FUZZ_CHECK(list.Count() == count + 1);
  FRETTLE_FUZZ_CHECK(list.ContainsPath(song.path));
  const std::string image = list.Image();
  FRETTLE_FUZZ_CHECK(list.Save() == kLibOk);

  SongList again;
  again.SetName(MakeListId(kind, row), path);
  FRETTLE_FUZZ_CHECK(again.Load() == kLibOk);
  again.Close();
  FRETTLE_FUZZ_CHECK(again.Count() == count + 1);
  FRETTLE_FUZZ_CHECK(again.Image() == image);

  // Removing by prefix keeps exactly the records outside it.
  FRETTLE_FUZZ_CHECK(again.RemoveByPrefix("/MUSIC/FUZZ/") == kLibOk);
  FRETTLE_FUZZ_CHECK(!again.ContainsPath(song.path));
  FRETTLE_FUZZ_CHECK(again.Count() <= count);
  return 0;
}
