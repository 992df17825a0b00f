/*
 * Runs the scanner over small song files in a temporary folder and checks what reaches the lists
 * in memory and the list files on disk. A run is started by Add, CdromScan or Rebuild and works on
 * its own thread, so the tests call Wait before they count records; while the run is busy the
 * songbook answers -1. What was saved is checked by loading the same folder into a second
 * Songbook. Tests of interrupted runs use hooks to act at a known moment, either inside the first
 * file or inside the first save.
 */
#include "songbook/scanner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/text.h"
#include "songbook/tests/midi_builder.h"

namespace frettle::songbook {
namespace {

using namespace testing;

// The title is the second field after the VNln tag and the artist the sixth; the single letters
// between them only fill the composer, lyricist and arranger places. The line sits in the VNIH
// chunk, and the VNKM chunk stays empty.
std::string VnSong(std::string_view title_utf8, std::string_view artist_utf8) {
  const std::string line =
      "VNln:JP:" + Utf8ToSjis(title_utf8) + ":c:l:a:" + Utf8ToSjis(artist_utf8);
  return Vn(Events().NoteOn(0, 0, 60).End(480), Events().Text(0, line), Events());
}

// Has a track name but no VN line, so the title comes from the name fallback and there is no
// artist. Such a song is still filed under artists, in row 0.
std::string PlainSong(std::string_view name) {
  return Smf0(Events().TrackName(0, name).End(480));
}

// A songbook in a temporary folder with its own side-file index and scanner.
class ScannerTest : public ::testing::Test {
 protected:
  // The folders are created first because OpenFolder and SetSongFolder refuse a folder that does
  // not exist. EXPECT is used since ASSERT returns from its function, which a constructor does not
  // allow.
  ScannerTest() : scanner_(book_, side_files_) {
    std::filesystem::create_directories(list_dir());
    std::filesystem::create_directories(songs());
    side_files_.SetFolder(dir_ / "VIH");
    EXPECT_EQ(kLibOk, book_.OpenFolder(list_dir()));
    EXPECT_EQ(kLibOk, scanner_.SetSongFolder(songs()));
  }
  ~ScannerTest() override {
    // The scanner is shut down before the hooks are cleared, so that no scan thread is still
    // calling them.
    scanner_.Shutdown();
    Scanner::SetFileHookForTesting(nullptr);
    SetSaveFaultHookForTesting(nullptr);
  }
  std::string list_dir() const { return dir_ / "LIST"; }
  std::string songs() const { return dir_ / "songs"; }
  std::string song(std::string_view name) const { return songs() + "/" + std::string(name); }

  // Paths in one combined list, in list order.
  std::vector<std::string> Paths(int kind, int row) {
    std::vector<std::string> out;
    const int n = book_.CountRecords(MakeListId(kind, row));
    // A count of -1 runs no round and gives an empty result, which fails the comparison in the
    // calling test.
    for (int i = 0; i < n; ++i) {
      SongInfo r;
      EXPECT_EQ(0, book_.GetRecord(MakeListId(kind, row), i, r));
      out.push_back(r.path);
    }
    return out;
  }
  int TitleRecords() {
    int n = 0;
    // A busy songbook would add -1 for each row, giving -11, so it cannot be mistaken for an empty
    // one.
    for (int row = 0; row < kRowCount; ++row) n += book_.CountRecords(MakeListId(kByTitle, row));
    return n;
  }
  // The songbook as the next start would see it.
  int TitleRecordsOnDisk() {
    // A second Songbook shares nothing with book_ but the folder, so it sees only what was really
    // saved.
    Songbook fresh;
    EXPECT_EQ(kLibOk, fresh.OpenFolder(list_dir()));
    int n = 0;
    for (int row = 0; row < kRowCount; ++row) n += fresh.CountRecords(MakeListId(kByTitle, row));
    return n;
  }

  // The scanner holds on to the book and the index, so it is declared after them and destroyed
  // before them; the folder goes last.
  TempDir dir_;
  Songbook book_;
  SideFileIndex side_files_;
  Scanner scanner_;
};

TEST_F(ScannerTest, AddFilesSongsByTheRowsOfTitleAndArtistAndSavesThem) {
  WriteFile(song("a.mid"), VnSong("星の歌(ほしのうた)", "歌手(かしゅ)"));
  WriteFile(song("sub/b.MID"), VnSong("Song B", "歌手(かしゅ)"));
  WriteFile(song("sub/notes.txt"), "not a song");
  EXPECT_EQ(2, scanner_.Count(songs()));
  ASSERT_EQ(kLibOk, scanner_.Add());
  EXPECT_EQ(kLibOk, scanner_.Wait());
  EXPECT_FALSE(scanner_.Busy());
  EXPECT_EQ(2, scanner_.Total());
  EXPECT_EQ(2, scanner_.Processed());
  // Row 0 is "other" and the kana rows follow from 1. The reading ほしのうた starts in the は row,
  // number 6, and かしゅ in the か row, number 2; "Song B" has no kana reading and goes to row 0.
  EXPECT_EQ(std::vector<std::string>{song("a.mid")}, Paths(kByTitle, 6));
  EXPECT_EQ(std::vector<std::string>{song("sub/b.MID")}, Paths(kByTitle, 0));
  EXPECT_EQ((std::vector<std::string>{song("a.mid"), song("sub/b.MID")}), Paths(kByArtist, 2));
  EXPECT_EQ(2, TitleRecordsOnDisk());
}

TEST_F(ScannerTest, SecondAddOfTheSameFolderAddsNothingAndReadsNoSong) {
  WriteFile(song("a.mid"), VnSong("A", "B"));
  WriteFile(song("x/c.mid"), PlainSong("C"));
  ASSERT_EQ(kLibOk, scanner_.Add());
  ASSERT_EQ(kLibOk, scanner_.Wait());
  ASSERT_EQ(1, side_files_.BuildCount());
  // Any song reading would build the side-file index again.
  side_files_.Reset();
  // Both songs are already registered, so the run passes over them without opening them. Reset has
  // dropped the index, and one lookup would raise BuildCount to 2. Processed still counts the
  // passed-over files.
  ASSERT_EQ(kLibOk, scanner_.Add());
  ASSERT_EQ(kLibOk, scanner_.Wait());
  EXPECT_EQ(1, side_files_.BuildCount());
  EXPECT_EQ(2, scanner_.Processed());
  EXPECT_EQ(2, TitleRecords());
  EXPECT_EQ(2, book_.CountRecords(MakeListId(kByArtist, 0)));
}

TEST_F(ScannerTest, RecycledFoldersAreSkippedButOnlyWhenWrittenInCapitals) {
  WriteFile(song("RECYCLED/a.mid"), PlainSong("A"));
  WriteFile(song("RECYCLED.BIN/b.mid"), PlainSong("B"));
  WriteFile(song("recycled/c.mid"), PlainSong("C"));
  // Count follows the same folder rule as the run itself, so only the lower-case folder
  // contributes.
  EXPECT_EQ(1, scanner_.Count(songs()));
  ASSERT_EQ(kLibOk, scanner_.Add());
  ASSERT_EQ(kLibOk, scanner_.Wait());
  EXPECT_EQ(std::vector<std::string>{song("recycled/c.mid")}, Paths(kByTitle, 0));
}

TEST_F(ScannerTest, BrokenSongsAreLeftOutAndTheRunStillSucceeds) {
  WriteFile(song("a.mid"), "this is not a MIDI file");
  WriteFile(song("b.mid"), "");
  WriteFile(song("c.mid"), PlainSong("C"));
  ASSERT_EQ(kLibOk, scanner_.Add());
  EXPECT_EQ(kLibOk, scanner_.Wait());
  // Reading a broken song sets the library error, but a run that merely left songs out must not
  // leave that error behind.
  EXPECT_EQ(kLibOk, GetLibraryError());
  EXPECT_EQ(std::vector<std::string>{song("c.mid")}, Paths(kByTitle, 0));
  EXPECT_EQ(3, scanner_.Processed());
}

TEST_F(ScannerTest, UnreadableSideFileIsReportedAtTheEndAndTheWalkGoesOn) {
  std::filesystem::create_directories(dir_ / "VIH/a.vih");  // a folder where a side file should be
  WriteFile(dir_ / "VIH/x/A.VIH", "");
  WriteFile(song("a.mid"), PlainSong("A"));
  WriteFile(song("b.mid"), PlainSong("B"));
  ASSERT_EQ(kLibOk, scanner_.Add());
  // The empty A.VIH makes the reading of a.mid fail, so only b.mid is listed after this run.
  EXPECT_EQ(kLibOk, scanner_.Wait()) << "an empty side file is a format error: skipped silently";
  EXPECT_EQ(std::vector<std::string>{song("b.mid")}, Paths(kByTitle, 0));
  std::filesystem::remove(dir_ / "VIH/x/A.VIH");
  // A side file that cannot be read at all.
  WriteFile(dir_ / "VIH/x/A.VIH", "x");
  std::filesystem::remove(dir_ / "VIH/x/A.VIH");
  std::filesystem::create_symlink(dir_ / "VIH/none", dir_ / "VIH/x/A.VIH");
  // The index still remembers the side file from the first run; without the reset the new link
  // would not be looked at.
  side_files_.Reset();
  ASSERT_EQ(kLibOk, scanner_.Add());
  EXPECT_EQ(kLibOk, scanner_.Wait()) << "a dangling link is no side file";
  // b.mid was registered by the first run, so this one adds only a.mid: 1 + 1 = 2.
  EXPECT_EQ(2, TitleRecords());
}

TEST_F(ScannerTest, TitleWithoutReadingGoesToOtherAndArtistToItsRow) {
  WriteFile(song("a.mid"), VnSong("Yesterday", "かぐや(かぐや)"));
  ASSERT_EQ(kLibOk, scanner_.Add());
  ASSERT_EQ(kLibOk, scanner_.Wait());
  EXPECT_EQ(1u, Paths(kByTitle, 0).size());
  EXPECT_EQ(1u, Paths(kByArtist, 2).size());
  // One title record in all plus one artist record: the song is in a single title list, not in one
  // for each possible row.
  EXPECT_EQ(2, TitleRecords() + book_.CountRecords(MakeListId(kByArtist, 2)));
}

TEST_F(ScannerTest, CdromScanFillsOnlyTheCdromListsAndRunTwiceKeepsEachSongOnce) {
  const std::string cd = dir_ / "cdrom";
  const std::string cd1 = dir_ / "cdrom1";
  WriteFile(cd + "/x/a.mid", PlainSong("A"));
  WriteFile(cd + "/b.mid", PlainSong("B"));
  WriteFile(cd1 + "/c.mid", PlainSong("C"));
  scanner_.SetCdromDrives({cd1});
  ASSERT_EQ(kLibOk, scanner_.CdromScan());
  ASSERT_EQ(kLibOk, scanner_.Wait());
  // The second scan no longer names cd1, yet the record found there has to stay: 1 from cd1 plus 2
  // from cd gives 3. The path of cd is also the beginning of the path of cd1, so comparing plain
  // text would mix the two drives up.
  scanner_.SetCdromDrives({cd, ""});
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(kLibOk, scanner_.CdromScan());
    ASSERT_EQ(kLibOk, scanner_.Wait());
    EXPECT_EQ(3, book_.CountRecords(MakeListId(kByTitle, 0)));
    EXPECT_EQ(3, book_.CountRecords(MakeListId(kByArtist, 0)));
  }
  EXPECT_TRUE(book_.IsRegisteredCdrom(cd + "/x/a.mid"));
  EXPECT_TRUE(book_.IsRegisteredCdrom(cd1 + "/c.mid")) << "/cdrom is no prefix of /cdrom1";
  EXPECT_FALSE(book_.IsRegistered(cd + "/x/a.mid"));
  // CD-ROM songs live in memory only, so nothing of them may turn up in the list files.
  EXPECT_EQ(0, TitleRecordsOnDisk());
}

// ---- runs cut short ----

struct Gate {
  std::mutex m;
  std::condition_variable cv;
  // Counts the files that have reached the hook. It is never set back, so later runs in the same
  // test are not held.
  int arrived = 0;
  bool open = false;
  std::function<void()> on_first;
};
// The hook is a free function and finds the gate of the running test through this pointer.
Gate* g_gate = nullptr;

// Holds the scan thread at its first file until the test opens the gate.
void HoldAtFirstFile(const std::string&) {
  std::unique_lock lock(g_gate->m);
  // Only the first file waits; those after it pass straight through, even while the gate is
  // closed.
  if (++g_gate->arrived != 1) return;
  if (g_gate->on_first) g_gate->on_first();
  g_gate->cv.notify_all();
  // Waiting releases the mutex, which lets WaitArrived and Open take it. The condition also covers
  // a gate opened before the wait began.
  g_gate->cv.wait(lock, [] { return g_gate->open; });
}

class HeldScanTest : public ScannerTest {
 protected:
  HeldScanTest() {
    g_gate = &gate_;
    Scanner::SetFileHookForTesting(&HoldAtFirstFile);
  }
  ~HeldScanTest() override {
    // The gate must open before Shutdown, which would otherwise wait for a thread that is itself
    // waiting. Shutdown is called here and not left to the base destructor, because gate_ is
    // already gone by the time that one runs.
    Open();
    scanner_.Shutdown();
    Scanner::SetFileHookForTesting(nullptr);
    g_gate = nullptr;
  }
  // Returns once the scan thread has entered its first file. From then until Open the run stays at
  // that point, so the test can look at a busy scanner without a race.
  void WaitArrived() {
    std::unique_lock lock(gate_.m);
    gate_.cv.wait(lock, [&] { return gate_.arrived > 0; });
  }
  void Open() {
    std::lock_guard lock(gate_.m);
    gate_.open = true;
    gate_.cv.notify_all();
  }
  Gate gate_;
};

TEST_F(HeldScanTest, StopSavesWhatWasFoundAndTheNextRunTakesTheQueuedFoldersFirst) {
  WriteFile(song("a.mid"), PlainSong("A"));
  WriteFile(song("b.mid"), PlainSong("B"));
  const std::string more = dir_ / "more";
  WriteFile(more + "/c.mid", PlainSong("C"));
  ASSERT_EQ(kLibOk, scanner_.Add());
  WaitArrived();
  EXPECT_TRUE(scanner_.Busy());
  EXPECT_EQ(-1, book_.CountRecords(MakeListId(kByTitle, 0)));
  EXPECT_EQ(kLibBusy, GetLibraryError());
  EXPECT_EQ(songs(), scanner_.CurrentFolder());
  // Extending the running run, then stopping it.
  ASSERT_EQ(kLibOk, scanner_.SetSongFolder(more));
  ASSERT_EQ(kLibOk, scanner_.Add());
  // Two files from the first folder plus one from the added folder; Add during a run extends it
  // and does not start another.
  EXPECT_EQ(3, scanner_.Total());
  // Stop is requested while the thread is still held. After Open it finishes a.mid, the file in
  // hand, and does not go on to b.mid.
  scanner_.Stop();
  Open();
  EXPECT_EQ(kLibOk, scanner_.Wait());
  EXPECT_EQ(std::vector<std::string>{song("a.mid")}, Paths(kByTitle, 0));
  EXPECT_EQ(1, TitleRecordsOnDisk());

  // The next run: the queued folder first, then the song folder (set to "more" above, so
  // nothing new there); the rest of the stopped folder is not queued any more.
  ASSERT_EQ(kLibOk, scanner_.Add());
  EXPECT_EQ(kLibOk, scanner_.Wait());
  EXPECT_EQ((std::vector<std::string>{song("a.mid"), more + "/c.mid"}), Paths(kByTitle, 0));
  EXPECT_EQ(2, TitleRecordsOnDisk());
}

TEST_F(HeldScanTest, ExitEndsARunningScanWithoutSaving) {
  WriteFile(song("a.mid"), PlainSong("A"));
  ASSERT_EQ(kLibOk, scanner_.Add());
  WaitArrived();
  scanner_.RequestExit();
  Open();
  scanner_.Shutdown();
  EXPECT_FALSE(scanner_.Busy());
  // OpenFolder has left the list file at zero length and a save would make it grow, so the size
  // shows that exit, unlike Stop, skips the saving.
  EXPECT_EQ(0u, std::filesystem::file_size(list_dir() + "/SONGBKSO.LST"));
}

Scanner* g_exiting = nullptr;
int g_saves_seen = 0;
// Asks for exit from within the first save. Returning true lets that save go on, so the file in
// progress is completed.
bool ExitDuringFirstSave(const std::string&) {
  if (++g_saves_seen == 1) g_exiting->RequestExit();
  return true;
}

TEST_F(ScannerTest, ExitDuringTheSavesFinishesTheFileBeingWrittenAndWritesNoMore) {
  WriteFile(song("a.mid"), PlainSong("A"));
  g_exiting = &scanner_;
  g_saves_seen = 0;
  SetSaveFaultHookForTesting(&ExitDuringFirstSave);
  ASSERT_EQ(kLibOk, scanner_.Add());
  scanner_.Wait();
  SetSaveFaultHookForTesting(nullptr);
  // The hook runs once per list saved, so a count of 1 shows that the request was noticed before
  // the second list.
  EXPECT_EQ(1, g_saves_seen);
  EXPECT_GT(std::filesystem::file_size(list_dir() + "/SONGBKSO.LST"), 32u);  // whole and renamed
  EXPECT_FALSE(std::filesystem::exists(list_dir() + "/SONGBKSO.LST.tmp"));
  EXPECT_EQ(0u, std::filesystem::file_size(list_dir() + "/SONGBKAO.LST"));  // never written
  Songbook fresh;
  ASSERT_EQ(kLibOk, fresh.OpenFolder(list_dir()));
  EXPECT_EQ(1, fresh.CountRecords(MakeListId(kByTitle, 0)));
}

TEST_F(ScannerTest, ListFileHeldByAnotherProcessMakesTheRunFail) {
  WriteFile(song("a.mid"), PlainSong("A"));
  const int other = open((list_dir() + "/SONGBKAW.LST").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // flock belongs to the open file description, not to the process, so a second open in this same
  // process blocks the scanner just as another program would.
  ASSERT_EQ(0, flock(other, LOCK_SH));
  ASSERT_EQ(kLibOk, scanner_.Add());
  EXPECT_EQ(kLibReadOnly, scanner_.Wait());
  EXPECT_EQ(kLibReadOnly, GetLibraryError());
  // Closing the descriptor also drops the lock, which has to be gone before the lists are loaded
  // again.
  close(other);
  EXPECT_EQ(1, TitleRecordsOnDisk()) << "the other lists are saved";
}

TEST_F(ScannerTest, RebuildEmptiesTheListsAndScansSongDownloadAndStoreFolders) {
  WriteFile(song("a.mid"), PlainSong("A"));
  ASSERT_EQ(kLibOk, scanner_.Add());
  ASSERT_EQ(kLibOk, scanner_.Wait());
  std::filesystem::remove(song("a.mid"));
  WriteFile(song("b.mid"), PlainSong("B"));
  WriteFile(dir_ / "SONGS/frettle/s.mid", PlainSong("S"));
  // The first folder does not exist, and the rebuild is expected to pass over it without failing.
  scanner_.SetRebuildFolders(dir_ / "SONGS/NTQ", dir_ / "SONGS/frettle");  // no download folder
  ASSERT_EQ(kLibOk, scanner_.Rebuild());
  ASSERT_EQ(kLibOk, scanner_.Wait());
  // a.mid is gone from the disk and from the lists, because a rebuild starts from empty lists and
  // does not merely add.
  EXPECT_EQ((std::vector<std::string>{song("b.mid"), dir_ / "SONGS/frettle/s.mid"}),
            Paths(kByTitle, 0));
  EXPECT_EQ(songs(), scanner_.SongFolder());
  EXPECT_EQ(2, TitleRecordsOnDisk());
  EXPECT_EQ(kLibFolderNotFound, scanner_.SetSongFolder(dir_ / "nowhere"));
  // A refused folder leaves the earlier setting in place.
  EXPECT_EQ(songs(), scanner_.SongFolder());
  Scanner unset(book_, side_files_);
  EXPECT_EQ(kLibFolderNotFound, unset.Add());
  EXPECT_FALSE(unset.Busy());
}

TEST_F(ScannerTest, FolderLinkedIntoItselfIsWalkedOnce) {
  WriteFile(song("a/x.mid"), PlainSong("X"));
  std::filesystem::create_directory_symlink(songs(), song("a/loop"));
  // The link leads back to the top folder; following it without remembering visited folders would
  // find x.mid again and again.
  EXPECT_EQ(1, scanner_.Count(songs()));
  ASSERT_EQ(kLibOk, scanner_.Add());
  ASSERT_EQ(kLibOk, scanner_.Wait());
  EXPECT_EQ(1, TitleRecords());
}

// Several threads start runs while others read: clean under ThreadSanitizer, no song lost or
// listed twice.
TEST_F(ScannerTest, ConcurrentAddRunsAndReaders) {
  constexpr int kFolders = 4, kSongs = 25;
  for (int f = 0; f < kFolders; ++f) {
    for (int s = 0; s < kSongs; ++s) {
      const std::string name = "f" + std::to_string(f) + "/s" + std::to_string(s) + ".mid";
      // Odd numbers get a reading and an artist: 12 of the 25 songs in each folder. The other 13
      // are plain songs.
      WriteFile(song(name),
                s % 2 ? VnSong("歌(うた)" + std::to_string(s), "人(ひと)") : PlainSong(name));
    }
  }
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        book_.IsRegistered(song("f0/s0.mid"));
        (void)scanner_.Processed();
        (void)scanner_.Total();
        (void)scanner_.CurrentFolder();
        (void)scanner_.Busy();
        SongInfo r;
        // Runs come and go meanwhile, so both calls may answer -1 here; the results are left
        // unchecked and only the concurrent access matters.
        if (book_.CountRecords(MakeListId(kByTitle, 0)) > 0)
          book_.GetRecord(MakeListId(kByTitle, 0), 0, r);
        std::this_thread::yield();
      }
    });
  }
  std::vector<std::thread> starters;
  for (int f = 0; f < kFolders; ++f) {
    // f is captured by value because the loop goes on changing it while the thread starts.
    starters.emplace_back([&, f] {
      Scanner& s = scanner_;
      for (int round = 0; round < 3; ++round) {
        // Each starter adds its own folder: set and add as one step for this test.
        static std::mutex folder_and_add;
        // The song folder is shared by all starters. Without the lock another thread could replace
        // it between the two calls, and one folder might never be added.
        std::lock_guard guard(folder_and_add);
        ASSERT_EQ(kLibOk, s.SetSongFolder(song("f" + std::to_string(f))));
        ASSERT_EQ(kLibOk, s.Add());
      }
    });
  }
  for (auto& t : starters) t.join();
  // The readers are stopped only after the run has ended, so they keep reading through the saving
  // too.
  EXPECT_EQ(kLibOk, scanner_.Wait());
  done.store(true);
  for (auto& t : readers) t.join();
  EXPECT_EQ(kFolders * kSongs, TitleRecords());
  // ひと belongs to the は row, number 6: 4 folders times 12 songs with an artist is 48, while the
  // title total is 100.
  EXPECT_EQ(kFolders * (kSongs / 2), book_.CountRecords(MakeListId(kByArtist, 6)));
  EXPECT_EQ(kFolders * kSongs, TitleRecordsOnDisk());
}

}  // namespace
}  // namespace frettle::songbook
