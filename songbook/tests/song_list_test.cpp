/*
 * Checks single song lists and the songbook that holds them, down to the bytes on disk. Small
 * builders assemble a list image by hand from little-endian fields, and the tests compare it with
 * what a save or an in-memory image gives, so the expected bytes do not come from the code under
 * test. A fixed date keeps those bytes the same from run to run; the fixture sets it before each
 * test and clears it afterwards together with the save hook. The tests go from keys and ids to one
 * list, with its locks, damage and interrupted saves, and then to a whole folder of lists.
 */
#include "songbook/song_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "platform/text.h"
#include "songbook/songbook.h"
#include "songbook/tests/midi_builder.h"

namespace frettle::songbook {
namespace {

using namespace testing;

std::string Sjis(std::string_view utf8) {
  return Utf8ToSjis(utf8);
}

// Least significant byte first: 0x12345678 gives the bytes 78 56 34 12.
std::string Le32(std::uint32_t v) {
  return Bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v >> 24)});
}
std::string Le16(std::uint16_t v) {
  return Bytes({v & 0xFF, v >> 8});
}

// Title and artist are turned into Shift-JIS here, so the lengths in a record count Shift-JIS
// bytes: "(か)" is 4 bytes, not the 5 it has in UTF-8. The path goes in as given.
SongInfo Song(std::string_view title_utf8, std::string_view artist_utf8, std::string path,
              std::uint32_t genres = 0, std::uint32_t flags = 0) {
  SongInfo s;
  s.title = Sjis(title_utf8);
  s.artist = Sjis(artist_utf8);
  s.path = std::move(path);
  s.genres = genres;
  s.flags = flags;
  return s;
}

// A list file image written out by hand from the layout.
std::string ExpectedRecord(const SongInfo& s, ListDate d) {
  // The 36 is made of the 16-byte record head, three 4-byte text lengths and the two 4-byte words
  // at the end. With "t", "a" and "/p.mid" the texts add 2, 2 and 7 bytes including their NULs,
  // which makes a record of 47.
  std::string r = Le32(16) +
                  Le32(static_cast<std::uint32_t>(36 + s.title.size() + 1 + s.artist.size() + 1 +
                                                  s.path.size() + 1)) +
                  Le16(d.year) + Le16(d.month) + Le16(d.day) + Le16(0);
  for (const std::string* t : {&s.title, &s.artist, &s.path}) {
    // The stored length includes the NUL, so an empty artist is written as length 1 and a single
    // zero byte.
    r += Le32(static_cast<std::uint32_t>(t->size() + 1)) + *t + std::string(1, '\0');
  }
  return r + Le32(s.genres) + Le32(s.flags);
}
std::string ExpectedImage(const std::vector<SongInfo>& songs, ListDate d) {
  std::string records;
  for (const auto& s : songs) records += ExpectedRecord(s, d);
  // The total size counts the 32-byte header as well: one record of 47 bytes gives 79. The date
  // sits at offset 12, and fourteen zero bytes fill the header up to 32.
  return Le32(32) + Le32(static_cast<std::uint32_t>(32 + records.size())) +
         Le32(static_cast<std::uint32_t>(songs.size())) + Le16(d.year) + Le16(d.month) +
         Le16(d.day) + std::string(14, '\0') + records;
}

class SongListTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTodayForTesting(&today_); }
  void TearDown() override {
    // Both hooks are set through free functions and outlive the fixture, so they are cleared here.
    // TearDown also runs after a failed ASSERT has ended a test early.
    SetTodayForTesting(nullptr);
    SetSaveFaultHookForTesting(nullptr);
  }
  // The images carry dates, so a known day is needed to compare them byte for byte.
  ListDate today_{2024, 3, 5};
  TempDir dir_;
};

TEST(Reading, KeysAndRowsComeFromTheHiraganaInParentheses) {
  // The cases cover the rules of the walk: only the first ASCII pair counts, full-width
  // parentheses do not open one, characters such as "ab " are skipped, and the closing parenthesis
  // may be missing. The mark ゝ repeats the kana before it (さゝき gives ささき) and is dropped when
  // nothing precedes it.
  struct Case {
    const char* text;
    const char* reading;
    // Rows run from 0 to 10, with 0 for text that has no key. "歌(ーあ)" has a key and still lands in
    // row 0, because the key starts with a long mark. Small and voiced kana share the row of their
    // plain form: ぁ is in 1, ど in 4.
    int row;
  } cases[] = {
      {"星の歌(ほしのうた)", "ほしのうた", 6},
      {"歌(カタカナ)", "", 0},
      {"ほしのうた", "", 0},
      {"歌(ーあ)", "ーあ", 0},
      {"佐々木(さゝき)", "ささき", 3},
      {"木(ゝき)", "き", 2},
      {"あ(わをん)x(か)", "わをん", 10},
      {"（あ）(ぁい)", "ぁい", 1},
      {"Abc(ab ゃゆ)", "ゃゆ", 8},
      {"(らりるれろ", "らりるれろ", 9},
      {"(ん)", "ん", 10},
      {"(の)", "の", 5},
      {"(ぽ)", "ぽ", 6},
      {"(も)", "も", 7},
      {"(ど)", "ど", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Sjis(c.reading), Reading(Sjis(c.text)));
    EXPECT_EQ(c.row, KanaRow(Sjis(c.text)));
    // The second argument of SortKey chooses between the reading and the whole text.
    EXPECT_EQ(Sjis(c.reading), SortKey(Sjis(c.text), false));
    EXPECT_EQ(Sjis(c.text), SortKey(Sjis(c.text), true));
  }
  // A lead byte at the very end stops the walk.
  EXPECT_EQ(Sjis("あ"), Reading(Sjis("(あ") + "\x82"));
}

TEST(ListIds, OnlyTitleAndArtistListsOfElevenRowsExist) {
  int kind = 0, row = 0;
  // The low half 0xFFFF stands for row 0, while the other rows use their own number. That is why
  // 0x10000 is among the refused ids below.
  EXPECT_TRUE(DecodeListId(0x1FFFF, kind, row));
  EXPECT_EQ(kByTitle, kind);
  EXPECT_EQ(0, row);
  EXPECT_TRUE(DecodeListId(0x2000A, kind, row));
  EXPECT_EQ(kByArtist, kind);
  EXPECT_EQ(10, row);
  // Refused are a low half of 0, a row past 10, a kind other than 1 or 2, and a low half just
  // under 0xFFFF.
  for (std::uint32_t bad : {0x10000u, 0x1000Bu, 0x30001u, 0x0u, 0x2FFFEu})
    EXPECT_FALSE(DecodeListId(bad, kind, row)) << std::hex << bad;
  EXPECT_EQ(0x20006u, MakeListId(kByArtist, 6));
  // The last letter pair of the name carries kind and row: A and H for artist row 6, S and O for
  // title row 0.
  EXPECT_EQ("SONGBKAH.LST", ListFileName(kByArtist, 6));
  EXPECT_EQ("SONGBKSO.LST", ListFileName(kByTitle, 0));
}

TEST_F(SongListTest, WrittenFileMatchesTheLayoutByteForByteAndReadsBack) {
  const std::string path = dir_ / "SONGBKSA.LST";
  SongList list;
  list.SetName(MakeListId(kByTitle, 1), path);
  ASSERT_EQ(kLibOk, list.Load());
  EXPECT_TRUE(list.Writable());
  const SongInfo ao = Song("青(あお)", "歌手", "/m/ao.mid", 1u << 12, kSongVn | kSongLyrics);
  const SongInfo ai = Song("愛(あい)", "", "/m/ai.MID", 0, 0);
  const SongInfo ai2 = Song("藍(あい)", "B", "/m/ai2.mid", 3, 1);
  // The songs go in out of order. あい sorts before あお, so the file must hold ai, ai2, ao, with ai2
  // behind ai because an equal key is inserted after those already there.
  ASSERT_EQ(kLibOk, list.Insert(ao));
  ASSERT_EQ(kLibOk, list.Insert(ai));
  ASSERT_EQ(kLibOk, list.Insert(ai2));  // after the equal key
  ASSERT_EQ(kLibOk, list.Save());
  const std::string expected = ExpectedImage({ai, ai2, ao}, today_);
  EXPECT_EQ(expected, ReadFile(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  SongList again;
  again.SetName(MakeListId(kByTitle, 1), path);
  ASSERT_EQ(kLibOk, again.Load());
  // The records stay in memory after Close, so the checks below work on a closed list.
  again.Close();
  ASSERT_EQ(3, again.Count());
  SongInfo r;
  ASSERT_TRUE(again.Record(2, r));
  EXPECT_EQ(ao.title, r.title);
  EXPECT_EQ(ao.artist, r.artist);
  EXPECT_EQ(ao.path, r.path);
  EXPECT_EQ(ao.genres, r.genres);
  EXPECT_EQ(ao.flags, r.flags);
  EXPECT_EQ(Sjis("あい"), again.Key(0));
  EXPECT_TRUE(again.ContainsPath("/m/ai2.mid"));
  // Paths are compared with case.
  EXPECT_FALSE(again.ContainsPath("/m/AI2.mid"));
  EXPECT_FALSE(again.Record(3, r));

  // Saving what was read writes the same bytes, dates included.
  const ListDate later{2030, 12, 31};
  // The day moves on before the second save. The bytes must still match, so dates come from the
  // file and are not stamped at saving.
  SetTodayForTesting(&later);
  ASSERT_EQ(kLibOk, again.Save());
  EXPECT_EQ(expected, ReadFile(path));
}

TEST_F(SongListTest, FirstInsertMakesAHeaderOfCountOne) {
  SongList list;
  list.SetName(MakeListId(kByArtist, 0), "");
  const SongInfo s = Song("t", "a", "/p.mid");
  ASSERT_EQ(kLibOk, list.Insert(s));
  const std::string image = list.Image();
  // Header, fixed part of the record, then "t", "a" and "/p.mid" with a NUL each: 79 bytes in all.
  ASSERT_EQ(32u + 36 + 2 + 2 + 7, image.size());
  EXPECT_EQ(ExpectedImage({s}, today_), image);
  EXPECT_EQ("a", list.Key(0));  // other list: the whole text
}

TEST_F(SongListTest, DamagedFilesAreRefusedAndNeverOverwritten) {
  const SongInfo s = Song("t", "a", "/p.mid");
  const std::string good = ExpectedImage({s}, today_);
  std::string short_by_one = good;
  // The sound image is 79 bytes, so its size field fits in the low byte at offset 4 and changing
  // that byte alone makes it claim 78.
  short_by_one[4] = static_cast<char>(good.size() - 1);
  std::string bad_record = good;
  // This claims a record of 127 bytes where only 47 follow the header.
  bad_record[32 + 4] = 0x7F;  // record size past the end
  std::string bad_count = good;
  bad_count[8] = 2;
  std::string bad_text = good;
  // The title length is the first field after the 16-byte record head. It becomes 96, more than
  // the whole record of 47.
  bad_text[32 + 16] = 0x60;  // title length past the record
  for (const std::string& image :
       {short_by_one, bad_record, bad_count, bad_text, std::string("abc")}) {
    const std::string path = dir_ / "SONGBKSO.LST";
    WriteFile(path, image);
    SongList list;
    list.SetName(MakeListId(kByTitle, 0), path);
    EXPECT_EQ(kLibListSize, list.Load());
    EXPECT_EQ(kLibListSize, GetLibraryError());
    EXPECT_EQ(0, list.Count());
    // Even with a new record in memory the save must fail, or one song would replace a file whose
    // contents were never read.
    list.Insert(s);
    EXPECT_EQ(kLibListSize, list.Save());
    EXPECT_EQ(image, ReadFile(path)) << "a list not read is not written back";
    // Clear lifts the refusal: the same list object can then be filled and saved over the damaged
    // file.
    list.Clear();  // a rebuild may replace it
    ASSERT_EQ(kLibOk, list.Insert(s));
    EXPECT_EQ(kLibOk, list.Save());
    EXPECT_EQ(good, ReadFile(path));
  }
}

TEST_F(SongListTest, MissingFileIsCreatedEmptyAndAnEmptyListSavesAsZeroBytes) {
  const std::string path = dir_ / "SONGBKSK.LST";
  SongList list;
  list.SetName(MakeListId(kByTitle, 2), path);
  // Loading a missing file counts as success and creates it with zero bytes, readable and writable
  // by the owner only.
  ASSERT_EQ(kLibOk, list.Load());
  list.Close();
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(0u, std::filesystem::file_size(path));
  EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::status(path).permissions());

  ASSERT_EQ(kLibOk, list.Insert(Song("(か)", "", "/k.mid")));
  ASSERT_EQ(kLibOk, list.Save());
  EXPECT_GT(std::filesystem::file_size(path), 32u);
  // A list without records is written as an empty file, not as a 32-byte header with count 0.
  list.Clear();
  ASSERT_EQ(kLibOk, list.Save());
  EXPECT_EQ(0u, std::filesystem::file_size(path));
}

TEST_F(SongListTest, FileHeldByAnotherProcessIsReadOnlyAndSavingItFails) {
  const std::string path = dir_ / "SONGBKST.LST";
  const SongInfo s = Song("(た)", "", "/t.mid");
  const std::string image = ExpectedImage({s}, today_);
  WriteFile(path, image);
  // flock locks of two open file descriptions conflict even inside one process.
  const int other = open(path.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, flock(other, LOCK_EX));
  SongList list;
  list.SetName(MakeListId(kByTitle, 4), path);
  ASSERT_EQ(kLibOk, list.Load());
  // The load succeeds under a foreign lock, but the list is marked as not writable.
  EXPECT_FALSE(list.Writable());
  EXPECT_EQ(1, list.Count());
  list.Close();
  ASSERT_EQ(kLibOk, list.Insert(Song("(ち)", "", "/c.mid")));
  EXPECT_EQ(kLibReadOnly, list.Save());
  EXPECT_EQ(kLibReadOnly, GetLibraryError());
  EXPECT_EQ(image, ReadFile(path));
  // This was the only descriptor on that open file, so closing it drops the lock. The next save
  // succeeds without a new load, which shows that the lock is tried again at each save.
  close(other);
  EXPECT_EQ(kLibOk, list.Save());
  // Offset 8 is the low byte of the record count in the header.
  EXPECT_EQ(2, static_cast<int>(ReadFile(path)[8]));
}

// Used as the save hook: returning false makes Save stop once the temporary file is written and
// before it takes the place of the list file.
bool DieAfterTempFile(const std::string&) {
  return false;
}

TEST_F(SongListTest, SaveInterruptedAfterTheTemporaryFileLeavesTheOldFileWhole) {
  const std::string path = dir_ / "SONGBKSS.LST";
  const SongInfo s = Song("(さ)", "", "/s.mid");
  const std::string old_image = ExpectedImage({s}, today_);
  WriteFile(path, old_image);
  SongList list;
  list.SetName(MakeListId(kByTitle, 3), path);
  ASSERT_EQ(kLibOk, list.Load());
  list.Close();
  ASSERT_EQ(kLibOk, list.Insert(Song("(し)", "", "/shi.mid")));
  SetSaveFaultHookForTesting(&DieAfterTempFile);
  EXPECT_EQ(kLibFileError, list.Save());
  EXPECT_EQ(old_image, ReadFile(path));
  EXPECT_TRUE(std::filesystem::exists(path + ".tmp"));  // what a crash leaves behind

  // A fresh list must ignore the leftover temporary file and read the old single record.
  SongList reader;
  reader.SetName(MakeListId(kByTitle, 3), path);
  ASSERT_EQ(kLibOk, reader.Load());
  reader.Close();
  EXPECT_EQ(1, reader.Count());

  // The failed save has not spoiled the list in memory, so a retry writes both records and leaves
  // no temporary file. The reader then loads a second time and counts 2, not 3, since a load
  // replaces what it held.
  SetSaveFaultHookForTesting(nullptr);
  ASSERT_EQ(kLibOk, list.Save());
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  ASSERT_EQ(kLibOk, reader.Load());
  EXPECT_EQ(2, reader.Count());
}

TEST_F(SongListTest, RemoveByPrefixKeepsTheOtherRecordsInOrder) {
  SongList list;
  list.SetName(MakeListId(kByTitle, 0), "");
  for (const char* p :
       {"/media/cd/a.mid", "/media/cd1/b.mid", "/media/cd/sub/c.mid", "/home/d.mid"}) {
    // Title and path are the same text, and row 0 sorts by the whole title, so "/home/d.mid" comes
    // first although it is inserted last.
    ASSERT_EQ(kLibOk, list.Insert(Song(p, "", p)));
  }
  const ListDate later{2025, 1, 2};
  SetTodayForTesting(&later);
  // The closing slash matters: it takes "/media/cd/sub/c.mid" along but keeps "/media/cd1/b.mid".
  ASSERT_EQ(kLibOk, list.RemoveByPrefix("/media/cd/"));
  ASSERT_EQ(2, list.Count());
  SongInfo r;
  list.Record(0, r);
  EXPECT_EQ("/home/d.mid", r.path);
  list.Record(1, r);
  EXPECT_EQ("/media/cd1/b.mid", r.path);
  EXPECT_FALSE(list.ContainsPath("/media/cd/a.mid"));
  const std::string image = list.Image();
  // Removing records puts the current day into the header, and the size field must shrink with the
  // image.
  EXPECT_EQ(Le16(2025) + Le16(1) + Le16(2), image.substr(12, 6));
  EXPECT_EQ(Le32(static_cast<std::uint32_t>(image.size())), image.substr(4, 4));
  ASSERT_EQ(kLibOk, list.RemoveByPrefix("/"));
  // With its last record gone the list has no header either.
  EXPECT_EQ("", list.Image());
}

// ---- the songbook's 44 lists ----

TEST_F(SongListTest, SongbookRefusesBadIdsAndCountsCdromRecordsFirst) {
  Songbook book;
  // Opening an empty folder creates the files of both kinds for all rows.
  ASSERT_EQ(kLibOk, book.OpenFolder(dir_.path()));
  for (int row = 0; row < kRowCount; ++row) {
    EXPECT_TRUE(std::filesystem::exists(dir_ / ListFileName(kByTitle, row)));
    EXPECT_TRUE(std::filesystem::exists(dir_ / ListFileName(kByArtist, row)));
  }
  for (std::uint32_t bad : {0x10000u, 0x30001u}) {
    EXPECT_EQ(-1, book.CountRecords(bad));
    EXPECT_EQ(kLibBadListId, GetLibraryError());
  }
  {
    // List hands out the list itself, so the songbook's lock is held while it is changed.
    std::lock_guard guard(book.Lock());
    book.List(kTargetSongbook, kByTitle, 2).Insert(Song("(か)", "", "/disk/ka.mid"));
    book.List(kTargetCdrom, kByTitle, 2).Insert(Song("(き)", "", "/cd/ki.mid"));
  }
  // The count joins the songbook and CD-ROM lists of the same id. Indexes run through the CD-ROM
  // records first, so 0 is the disc's song, 1 the songbook's, and 2 is past the end.
  EXPECT_EQ(2, book.CountRecords(0x10002));
  SongInfo r;
  ASSERT_EQ(0, book.GetRecord(0x10002, 0, r));
  EXPECT_EQ("/cd/ki.mid", r.path);
  ASSERT_EQ(0, book.GetRecord(0x10002, 1, r));
  EXPECT_EQ("/disk/ka.mid", r.path);
  EXPECT_EQ(-1, book.GetRecord(0x10002, 2, r));
  EXPECT_TRUE(book.IsRegistered("/disk/ka.mid"));
  EXPECT_FALSE(book.IsRegistered("/cd/ki.mid"));
  EXPECT_TRUE(book.IsRegisteredCdrom("/cd/ki.mid"));

  // While busy, reading calls return -1 with kLibBusy as the library error, whereas ClearAll and
  // OpenFolder return kLibBusy directly.
  book.SetBusy(true);
  EXPECT_EQ(-1, book.CountRecords(0x10002));
  EXPECT_EQ(kLibBusy, GetLibraryError());
  EXPECT_EQ(-1, book.GetRecord(0x10002, 0, r));
  EXPECT_EQ(kLibBusy, book.ClearAll());
  EXPECT_EQ(kLibBusy, book.OpenFolder(dir_.path()));
  book.SetBusy(false);
  EXPECT_EQ(kLibOk, book.ClearAll());
  // A count of 0 means that ClearAll emptied the CD-ROM list too.
  EXPECT_EQ(0, book.CountRecords(0x10002));
  EXPECT_EQ(kLibFolderNotFound, book.OpenFolder(dir_ / "missing"));
}

TEST_F(SongListTest, DamagedListStopsTheLoadingAndTheListsAfterItAreNotWrittenBack) {
  const SongInfo s = Song("(か)", "(か)", "/k.mid");
  const std::string good = ExpectedImage({s}, today_);
  WriteFile(dir_ / "SONGBKSO.LST", good);
  std::string damaged = good;
  damaged[4] = static_cast<char>(good.size() - 1);
  // Loading goes row by row, title before artist: SO, AO, SA, AA. SK comes after the damage and is
  // never read, so its count is 0 although the file holds a song.
  WriteFile(dir_ / "SONGBKAA.LST", damaged);  // the fourth list loaded
  WriteFile(dir_ / "SONGBKSK.LST", good);
  Songbook book;
  EXPECT_EQ(kLibListSize, book.OpenFolder(dir_.path()));
  EXPECT_EQ(1, book.CountRecords(MakeListId(kByTitle, 0)));
  EXPECT_EQ(0, book.CountRecords(MakeListId(kByTitle, 2)));
  std::uint32_t saved;
  {
    std::lock_guard guard(book.Lock());
    saved = book.SaveAllLocked([] { return true; });
  }
  // The save reports the load error again. Had the unread title row 2 been saved as it stands in
  // memory, its good file would have become empty.
  EXPECT_EQ(kLibListSize, saved);
  EXPECT_EQ(good, ReadFile(dir_ / "SONGBKSO.LST"));
  EXPECT_EQ(damaged, ReadFile(dir_ / "SONGBKAA.LST"));
  EXPECT_EQ(good, ReadFile(dir_ / "SONGBKSK.LST"));
}

}  // namespace
}  // namespace frettle::songbook
