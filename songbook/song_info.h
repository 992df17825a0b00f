#pragma once
// A song's library information, read straight from the bytes of its .MID file and of its
// optional .VIH side file, without building the song model.
//
// Texts are Shift-JIS byte strings as the files carry them; `path` is kept as given.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "songbook/library_error.h"

namespace frettle::songbook {

enum SongFlag : std::uint32_t {
  kSongVideo = 0x01,    // a .AVI file of the song's name lies beside it
  kSongPicture = 0x02,  // a .BM? file of the song's name lies beside it
  kSongVn = 0x04,       // any VN marker was seen
  kSongLyrics = 0x08,   // a VNKM chunk, or the VN version event's lyrics bit
  kSongCdrom = 0x10,    // the song lies on a mounted CD-ROM (iso9660 or udf) volume
  kSongQm = 0x20,       // the song announces the maker's extended sound set
};

struct SongInfo {
  // Brief form.
  std::string title;
  std::string artist;
  std::string path;
  std::uint32_t genres = 0;  // bit i: genre i of GenreNames()
  std::uint32_t flags = 0;   // SongFlag bits
  // Full form only.
  std::string date;
  std::string country;
  std::string language;
  std::string genreText;
  std::string beat;
  std::string instrument;
  std::string vocal;
  std::string composer;
  std::string lyricist;
  std::string arranger;
  std::string programmer;
};

constexpr int kGenreCount = 26;
// The genre names; the index is the bit number in SongInfo::genres, so the order is fixed.
const std::array<std::string_view, kGenreCount>& GenreNames();

// The process-wide index of side files (.VIH) under the side-file folder, by upper-cased name.
class SideFileIndex {
 public:
  // Empty folder: the current folder.
  void SetFolder(std::string folder);
  std::string Folder();

  // Marks the index as not built and empties it, so that side files added since are found.
  void Reset();

  // Under the index lock: builds the index when needed and returns the path of the side file
  // named `upper_name` (name and extension, upper case), or "" when there is none.
  std::string Find(std::string_view upper_name);

  // How many times the index was built (for tests of the reset rule).
  int BuildCount();

 private:
  void Build(const std::string& folder);

  SongbookLock lock_;
  std::string folder_;
  bool built_ = false;
  int builds_ = 0;
  std::unordered_map<std::string, std::string> paths_;  // upper-cased name -> path as found
};

SideFileIndex& TheSideFileIndex();

// What a scan already knows about the folder a song lies in, so that a reading needs neither
// list the folder nor ask for its volume again.
struct FolderFacts {
  const std::vector<std::string>* sorted_file_names = nullptr;  // the folder's files
  bool on_cdrom = false;
};

// Reads the brief form. Used for one reading and then destroyed; never shared between threads.
class SongInfoReader {
 public:
  explicit SongInfoReader(SideFileIndex& side_files = TheSideFileIndex());
  virtual ~SongInfoReader() = default;
  SongInfoReader(const SongInfoReader&) = delete;
  SongInfoReader& operator=(const SongInfoReader&) = delete;

  // Fills `info` from the .MID file at `path` and its side file. On failure returns false; the
  // fields gathered before the failure stay. Error() (and the library error code) tell why.
  bool Read(const std::string& path, SongInfo& info, const FolderFacts* facts = nullptr);
  std::uint32_t Error() const { return error_; }

 protected:
  explicit SongInfoReader(bool full, SideFileIndex& side_files);

 private:
  bool ReadFile(const std::string& path, SongInfo& info);
  bool WalkChunks(SongInfo& info, bool name_pass);
  // Each pass returns false on a malformed event (the error is then set).
  bool InformationPass(std::string_view body, SongInfo& info);
  bool SoundSetPass(std::string_view body, SongInfo& info);
  bool NamePass(std::string_view body, SongInfo& info);
  bool Passed(int cursor_result);
  void TakeLnFields(std::string_view text, SongInfo& info);
  void TakeHdFields(std::string_view text, SongInfo& info);
  void TakeGenres(std::string_view field, SongInfo& info);
  void Fail(std::uint32_t code);

  const bool full_;
  SideFileIndex& side_files_;
  const std::array<std::string_view, kGenreCount>& genres_;
  bool side_file_ = false;
  std::vector<char> content_;
  std::uint32_t error_ = kLibOk;
};

// Reads the full form: the same reading, filling all sixteen fields.
class SongDetailReader : public SongInfoReader {
 public:
  explicit SongDetailReader(SideFileIndex& side_files = TheSideFileIndex())
      : SongInfoReader(true, side_files) {}
};

// One reading each; result true on success, else the library error code is set.
bool ReadSongInfo(const std::string& path, SongInfo& info);
bool ReadSongDetail(const std::string& path, SongInfo& info);

// Side-file index reset of the process-wide index.
void ResetSideFileIndex();

// Shift-JIS aware upper case of ASCII letters (second bytes of double-byte characters kept).
std::string SjisUpper(std::string_view text);

}  // namespace frettle::songbook
