/*
 * Writes small song files and side files, reads them back and checks the fields, flags and error
 * code that result. A title comes from the side file first, then from the VN lines of the song,
 * then from its name events, and last from the file name. Read() picks the brief or the detailed
 * reader and leaves the outcome in info_, ok_ and error_. The same info_ serves several readings
 * in one test, so the tests also rely on a reading to clear what the one before it left.
 */
#include "songbook/song_info.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text.h"
#include "songbook/tests/midi_builder.h"

namespace frettle::songbook {
namespace {

using namespace testing;

// Each test has its own side-file folder, so that no reading lists the process's folder.
class SongInfoTest : public ::testing::Test {
 protected:
  SongInfoTest() { index_.SetFolder(dir_ / "VIH"); }

  // The error is copied out of the reader because the reader lives only inside its branch.
  bool Read(const std::string& path, bool full = false) {
    if (full) {
      SongDetailReader reader(index_);
      ok_ = reader.Read(path, info_);
      error_ = reader.Error();
    } else {
      SongInfoReader reader(index_);
      ok_ = reader.Read(path, info_);
      error_ = reader.Error();
    }
    return ok_;
  }
  // Writes a format-0 song whose track holds `events` and reads it.
  bool ReadSong(const Events& events, bool full = false) {
    // Each call overwrites the same file, so a test can read several songs in turn; their fallback
    // title is then SONG.MID.
    WriteFile(dir_ / "song.mid", Smf0(events));
    return Read(dir_ / "song.mid", full);
  }

  TempDir dir_;
  SideFileIndex index_;
  SongInfo info_;
  bool ok_ = false;
  std::uint32_t error_ = 0;
};

TEST_F(SongInfoTest, PlainSongIsTitledByItsUpperCasedFileName) {
  WriteFile(dir_ / "ABC.mid", Smf0(Events().NoteOn(0, 0, 60).End(480)));
  ASSERT_TRUE(Read(dir_ / "ABC.mid"));
  // With no name event in the track, the file name including its extension becomes the title. The
  // path keeps its own case.
  EXPECT_EQ("ABC.MID", info_.title);
  EXPECT_EQ(dir_ / "ABC.mid", info_.path);
  EXPECT_EQ("", info_.artist);
  EXPECT_EQ(0u, info_.genres);
  EXPECT_EQ(0u, info_.flags);
  EXPECT_EQ(kLibOk, GetLibraryError());
}

TEST_F(SongInfoTest, FileNameTitleIsShiftJisAndKeepsItsKanji) {
  WriteFile(dir_ / "星abc.mid", Smf0(Events().End()));
  ASSERT_TRUE(Read(dir_ / "星abc.mid"));
  // Upper-casing touches only the letters: 星 is carried over whole, although the name is UTF-8 on
  // disk and Shift-JIS in the title.
  EXPECT_EQ(Utf8ToSjis("星ABC.MID"), info_.title);
}

TEST_F(SongInfoTest, NotAMidPathFailsWithFormatErrorAndReadsNothing) {
  WriteFile(dir_ / "song.txt", Smf0(Events().TrackName(0, "Title")));
  // The content is a valid song; the extension alone causes the refusal. The path is filled in all
  // the same.
  EXPECT_FALSE(Read(dir_ / "song.txt"));
  EXPECT_EQ(kLibFormat, error_);
  EXPECT_EQ(kLibFormat, GetLibraryError());
  EXPECT_EQ("", info_.title);
  EXPECT_EQ(dir_ / "song.txt", info_.path);
}

TEST_F(SongInfoTest, GenreFieldIsMatchedWholeOrBySlashPieces) {
  struct Case {
    const char* field;
    std::uint32_t genres;
  } cases[] = {
      {"J.POP", 1u << 12},      {"j.pop", 1u << 12}, {"J.POP/ROCK", 1u << 12 | 1u << 18},
      {"J.POP/rock", 1u << 12}, {"POP", 0},          {"BALLROOM", 1u},
      {"OTHERS/", 1u << 25},    {"/C&W", 1u << 5},   {"ROCK'N ROLL-R&B", 1u << 19},
  };
  // The whole field is compared without regard to case, so "j.pop" matches. Slash pieces must
  // match exactly: "J.POP/ROCK" gives bits 12 and 18, but "J.POP/rock" only bit 12. "POP" shows
  // that part of a name is not enough, and empty pieces are ignored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ASSERT_TRUE(ReadSong(Events().Text(0, std::string("VNhd:d:c:") + c.field + ":4/4"), true));
    EXPECT_EQ(c.genres, info_.genres);
    // The genre text is kept only when at least one genre was recognised.
    EXPECT_EQ(c.genres ? c.field : "", info_.genreText);
    EXPECT_EQ(kSongVn, info_.flags);
  }
}

TEST_F(SongInfoTest, FieldsOfBothLinesGoWhereTheyBelongAndTheLanguageLineWins) {
  const Events e = Events()
                       .Text(0, "VNhd:1999/01/02:JPN:J.POP:4/4:GUITAR:MALE:hc:hl:ha:HD ARTIST:hp")
                       .Text(0, "VNln:JAPANESE:LN TITLE:lc:ll:la:LN ARTIST:lp");
  ASSERT_TRUE(ReadSong(e, true));
  EXPECT_EQ("LN TITLE", info_.title);
  EXPECT_EQ("LN ARTIST", info_.artist);
  EXPECT_EQ("1999/01/02", info_.date);
  EXPECT_EQ("JPN", info_.country);
  EXPECT_EQ("JAPANESE", info_.language);
  EXPECT_EQ("J.POP", info_.genreText);
  EXPECT_EQ("4/4", info_.beat);
  EXPECT_EQ("GUITAR", info_.instrument);
  EXPECT_EQ("MALE", info_.vocal);
  // The VNhd line comes first in the track and has its own composer, yet the VNln value is taken:
  // the kind of line decides, not the order. Date, country and beat exist only in VNhd.
  EXPECT_EQ("lc", info_.composer);
  EXPECT_EQ("ll", info_.lyricist);
  EXPECT_EQ("la", info_.arranger);
  EXPECT_EQ("lp", info_.programmer);

  // The brief form keeps only its five fields.
  ASSERT_TRUE(ReadSong(e, false));
  EXPECT_EQ("LN TITLE", info_.title);
  EXPECT_EQ("LN ARTIST", info_.artist);
  EXPECT_EQ(1u << 12, info_.genres);
  // The detailed reading before this left "lc" in the same info_, so an empty composer also shows
  // that a reading starts from cleared fields.
  EXPECT_EQ("", info_.composer);
  EXPECT_EQ("", info_.genreText);
}

// The first line is built with an explicit length of 17 because it contains a zero byte; without
// the length the string would end after "Ti".
TEST_F(SongInfoTest, ShortLinesKeepTheirFirstFieldsAndFieldTextIsCleaned) {
  // Zero bytes become spaces, trailing white space goes; a missing field leaves room for later
  // lines; the first line giving a field wins.
  const Events e = Events()
                       .Text(0, std::string("VNln:JP:Ti\0tle  \t", 17))
                       .Text(0, "VNln:EN:Other:c:l:a:Second Artist")
                       .Text(0, "VNln:FR:Third:c:l:a:Third Artist");
  ASSERT_TRUE(ReadSong(e, true));
  EXPECT_EQ("Ti tle", info_.title);
  EXPECT_EQ("JP", info_.language);
  EXPECT_EQ("c", info_.composer);
  // The first line stops after the title, the second supplies the artist, and the third finds the
  // place taken.
  EXPECT_EQ("Second Artist", info_.artist);
}

TEST_F(SongInfoTest, SideFileWinsOverTheMidFileAndIsFoundWhateverItsCase) {
  // A side file is a bare VNIH chunk with no MIDI header before it. It is matched by name without
  // extension, in a subfolder and in other letter case.
  WriteFile(dir_ / "VIH/sub/song.vih", Chunk("VNIH", Events().Text(0, "VNln:JP:SIDE TITLE").str()));
  WriteFile(dir_ / "songs/Song.MID", Smf0(Events().Text(0, "VNln:JP:MID TITLE:c:l:a:MID ARTIST")));
  ASSERT_TRUE(Read(dir_ / "songs/Song.MID"));
  EXPECT_EQ("SIDE TITLE", info_.title);
  // The side file has no artist field, so the song's own line fills that gap.
  EXPECT_EQ("MID ARTIST", info_.artist);
  EXPECT_EQ(kSongVn, info_.flags);
}

TEST_F(SongInfoTest, SideFileIndexSeesNewSideFilesOnlyAfterAReset) {
  std::filesystem::create_directories(dir_ / "VIH/RECYCLED");
  WriteFile(dir_ / "VIH/RECYCLED/a.vih", Chunk("VNIH", Events().Text(0, "VNln:JP:BIN").str()));
  WriteFile(dir_ / "a.mid", Smf0(Events().End()));
  ASSERT_TRUE(Read(dir_ / "a.mid"));
  EXPECT_EQ("A.MID", info_.title) << "side files below RECYCLED are not indexed";

  WriteFile(dir_ / "VIH/a.VIH", Chunk("VNIH", Events().Text(0, "VNln:JP:NEW").str()));
  ASSERT_TRUE(Read(dir_ / "a.mid"));
  // The index was built by the first reading and is not refreshed by the second, so the new side
  // file stays unseen and BuildCount stays at 1.
  EXPECT_EQ("A.MID", info_.title);
  EXPECT_EQ(1, index_.BuildCount());
  index_.Reset();
  ASSERT_TRUE(Read(dir_ / "a.mid"));
  EXPECT_EQ("NEW", info_.title);
  EXPECT_EQ(2, index_.BuildCount());
}

TEST_F(SongInfoTest, FailingSideFileEndsTheReadingBeforeTheMidFile) {
  WriteFile(dir_ / "VIH/b.vih", "");
  WriteFile(dir_ / "b.mid", Smf0(Events().TrackName(0, "MID")));
  EXPECT_FALSE(Read(dir_ / "b.mid"));
  EXPECT_EQ(kLibFormat, error_);
  // The song itself is sound and has a track name. The empty title shows that it was not consulted
  // after the side file failed.
  EXPECT_EQ("", info_.title);
}

TEST_F(SongInfoTest, OnlyEventsAtTickZeroAreLookedAt) {
  // Delta times add up: the text is at tick 1, and the track name with delta 0 is at tick 1 as
  // well, so neither is used.
  ASSERT_TRUE(ReadSong(Events().Text(1, "VNln:JP:LATE").TrackName(0, "LATE NAME")));
  EXPECT_EQ("SONG.MID", info_.title);
  EXPECT_EQ(0u, info_.flags);
}

TEST_F(SongInfoTest, NameFallbackPrefersTrackNameThenTextThenInstrument) {
  // The events stand in the reverse order of their rank, so the first one in the track cannot win
  // by position. The trailing space of "Name " is removed.
  ASSERT_TRUE(ReadSong(Events().Meta(0, 0x04, "Piano").Text(0, "Some text").TrackName(0, "Name ")));
  EXPECT_EQ("Name", info_.title);
  ASSERT_TRUE(ReadSong(Events().Meta(0, 0x04, "Piano").Text(0, "Some text")));
  EXPECT_EQ("Some text", info_.title);
  ASSERT_TRUE(ReadSong(Events().Meta(0, 0x04, "Piano")));
  EXPECT_EQ("Piano", info_.title);
}

TEST_F(SongInfoTest, SoundSetFollowsTheLastSetUpBeforeTheFirstChannelOneNote) {
  const std::string qm = Bytes({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
  const std::string gm = Bytes({0x7E, 0x7F, 0x09, 0x01, 0xF7});
  const std::string gs = Bytes({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
  struct Case {
    const char* name;
    Events events;
    bool qm;
  } cases[] = {
      {"QM then GM before the note", Events().Sysex(0, qm).Sysex(10, gm).NoteOn(10, 0, 60), false},
      {"QM alone", Events().Sysex(0, qm).NoteOn(10, 0, 60), true},
      {"QM after the note's tick", Events().NoteOn(10, 0, 60).Sysex(1, qm), false},
      {"QM at the note's tick", Events().NoteOn(10, 0, 60).Sysex(0, qm), true},
      {"a channel-2 note does not count", Events().NoteOn(0, 1, 60).Sysex(5, qm), true},
      {"maker mark", Events().Meta(0, 0x02, "VELMOR 1999"), true},
      {"maker mark then GS reset", Events().Meta(0, 0x02, "VELMOR").Sysex(0, gs), false},
  };
  // The limit is the tick of the first channel-one note, not its place in the stream. With the
  // note at tick 10, a set-up with delta 0 after it still counts, while one with delta 1 falls on
  // tick 11 and does not. Up to that limit a later set-up replaces an earlier one, and a maker
  // mark is replaced in the same way. Without a channel-one note there is no limit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ReadSong(c.events));
    EXPECT_EQ(c.qm, (info_.flags & kSongQm) != 0);
  }
}

TEST_F(SongInfoTest, LaterChunksOverrideEarlierOnes) {
  const std::string qm = Bytes({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
  const std::string gm = Bytes({0x7E, 0x7F, 0x09, 0x01, 0xF7});
  WriteFile(dir_ / "f1.mid", Header(1, 2) + Chunk("MTrk", Events().Sysex(0, qm).str()) +
                                 Chunk("MTrk", Events().Sysex(0, gm).str()));
  // Both set-ups are at tick 0 of their own chunk, so ticks cannot decide between them; the chunk
  // that comes later in the file does.
  ASSERT_TRUE(Read(dir_ / "f1.mid"));
  EXPECT_EQ(0u, info_.flags & kSongQm);
}

TEST_F(SongInfoTest, VnMarkersSetTheVnAndLyricsFlags) {
  ASSERT_TRUE(ReadSong(Events().Meta(0, 0x7F, VnVersion(0x10))));
  // The version event alone marks the song as VN; the lyrics flag depends on bit 0x10 of the data
  // byte.
  EXPECT_EQ(kSongVn | kSongLyrics, info_.flags);
  ASSERT_TRUE(ReadSong(Events().Meta(0, 0x7F, VnVersion(0x00))));
  EXPECT_EQ(kSongVn, info_.flags);

  WriteFile(dir_ / "vn.mid", Vn(Events().End(), Events().Text(0, "VNln:JP:T"), Events()));
  ASSERT_TRUE(Read(dir_ / "vn.mid"));
  EXPECT_EQ(kSongVn | kSongLyrics, info_.flags);  // the VNKM chunk
  EXPECT_EQ("T", info_.title);
  // An empty VNIH chunk is enough for the VN flag but brings no lyrics flag, which in the file
  // above came from the VNKM chunk.
  WriteFile(dir_ / "vnih.mid", Smf0(Events().End()) + Chunk("VNIH", ""));
  ASSERT_TRUE(Read(dir_ / "vnih.mid"));
  EXPECT_EQ(kSongVn, info_.flags);
}

TEST_F(SongInfoTest, TruncatedLastChunkFailsButKeepsTheTitleReadBefore) {
  std::string file = Smf0(Events().Text(0, "VNln:JP:EARLY")) + Chunk("VNIH", "0123456789");
  // The chunk header announces 10 bytes and only 7 are left. The reading fails, but the title
  // found in the earlier track is not taken back.
  file.resize(file.size() - 3);
  WriteFile(dir_ / "cut.mid", file);
  EXPECT_FALSE(Read(dir_ / "cut.mid"));
  EXPECT_EQ(kLibFormat, error_);
  EXPECT_EQ(kLibFormat, GetLibraryError());
  EXPECT_EQ("EARLY", info_.title);

  // Fewer than eight bytes left for a chunk header; and a plain song whose name comes from the
  // name pass over the chunks before the broken one.
  WriteFile(dir_ / "cut2.mid", Smf0(Events().TrackName(0, "NAMED")) + std::string("MTrk\0\0", 6));
  EXPECT_FALSE(Read(dir_ / "cut2.mid"));
  EXPECT_EQ("NAMED", info_.title);
}

TEST_F(SongInfoTest, MalformedEventsAreFormatErrors) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"status F1", Events().Raw(0, Bytes({0xF1})).str()},
      {"status FE", Events().Raw(0, Bytes({0xFE})).str()},
      {"six-byte delta", Bytes({0x81, 0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 0x01})},
      {"meta length 0xFFFFFFFE", Bytes({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0x7E})},
  };
  // The bad events are two status bytes the reader does not accept, a delta time longer than the
  // four bytes MIDI allows, and a length of 0xFFFFFFFE, which would wrap round if added to a
  // 32-bit position. The chunk itself is intact, so the error must come from the event inside it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_ / "bad.mid", Header(0, 1) + Chunk("MTrk", c.body));
    EXPECT_FALSE(Read(dir_ / "bad.mid"));
    EXPECT_EQ(kLibFormat, error_);
  }
}

TEST_F(SongInfoTest, HarmlessOddBytesAreRead) {
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      // A division of 500 is 01 F4: the header chunk is not read as events.
      {"division 500", Smf0(Events().TrackName(0, "OK"), 500)},
      {"F7 escape",
       Header(0, 1) +
           Chunk("MTrk", Events().Raw(0, Bytes({0xF7, 0x01, 0xF8})).TrackName(0, "OK").str())},
      {"event cut at the chunk end",
       Header(0, 1) +
           Chunk("MTrk", Events().TrackName(0, "OK").Raw(0, Bytes({0xFF, 0x01, 0x20})).str())},
      {"data byte without status",
       Header(0, 1) + Chunk("MTrk", Events().Raw(0, Bytes({0x40})).TrackName(0, "OK").str())},
  };
  // A good track name stands beside the odd bytes, so "OK" proves that reading went on or kept
  // what it had. The cut event announces 0x20 bytes with none left; unlike a cut chunk, this is
  // tolerated.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_ / "odd.mid", c.file);
    EXPECT_TRUE(Read(dir_ / "odd.mid")) << std::hex << error_;
    EXPECT_EQ("OK", info_.title);
  }
}

TEST_F(SongInfoTest, FilesThatCannotBeReadAreReported) {
  WriteFile(dir_ / "empty.mid", "");
  EXPECT_FALSE(Read(dir_ / "empty.mid"));
  EXPECT_EQ(kLibFormat, error_);
  std::filesystem::create_directories(dir_ / "folder.mid");
  // A folder with a .mid name passes the extension test but cannot be read as a file, which is a
  // file error and not a format error.
  EXPECT_FALSE(Read(dir_ / "folder.mid"));
  EXPECT_EQ(kLibFileError, error_);
}

TEST_F(SongInfoTest, VideoAndPictureFilesBesideTheSongSetTheirFlags) {
  WriteFile(dir_ / "s/tune.mid", Smf0(Events().End()));
  WriteFile(dir_ / "s/tune.avi.txt", "x");
  WriteFile(dir_ / "s/tunes.bmp", "x");
  ASSERT_TRUE(Read(dir_ / "s/tune.mid"));
  // The name must agree whole, extension included: neither "tune.avi.txt" nor "tunes.bmp" belongs
  // to tune.mid.
  EXPECT_EQ(0u, info_.flags);
  WriteFile(dir_ / "s/tune.Avi", "x");
  WriteFile(dir_ / "s/tune.BMP", "x");
  ASSERT_TRUE(Read(dir_ / "s/tune.mid"));
  EXPECT_EQ(kSongVideo | kSongPicture, info_.flags);

  // A scan hands over the folder's names instead.
  const std::vector<std::string> names = {"tune.bmx", "tune.mid"};
  // Holds a pointer to names, so the list must outlive the reading; the second value marks the
  // song as coming from a CD-ROM.
  FolderFacts facts{&names, true};
  SongInfoReader reader(index_);
  ASSERT_TRUE(reader.Read(dir_ / "s/tune.mid", info_, &facts));
  // The video file is still on disk, but its flag is missing because only the names handed over
  // are consulted. "tune.bmx" counts as a picture too.
  EXPECT_EQ(kSongPicture | kSongCdrom, info_.flags);
}

TEST_F(SongInfoTest, EveryRealWorldMidiFileIsRead) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FRETTLE_SHARED_DIR "/midi/real")) {
    if (entry.path().extension() != ".mid") continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    // EXPECT lets the loop go on after a failure, and the trace names the file concerned.
    EXPECT_TRUE(Read(entry.path().string())) << std::hex << error_;
    EXPECT_FALSE(info_.title.empty());
    EXPECT_EQ(0u, info_.flags & (kSongVn | kSongLyrics));
  }
  // Guards against a missing set of songs: with an empty folder the loop would check nothing and
  // the test would pass.
  EXPECT_GT(files, 20);
}

}  // namespace
}  // namespace frettle::songbook
