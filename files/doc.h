#pragma once
// The document: owns the song and the per-song settings that the chord view needs (guitar
// set-up, capo, key, lyric set-up, rehearsal marks), and loads song files into it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/editor.h"
#include "engine/song_owner.h"
#include "engine/song_reader.h"

namespace frettle {

// The loading-progress display (a small window in the GUI; the command-line tool prints it only
// when asked). The document opens at most one at a time.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  // A new display, range 0 ... 100 at position 0.
  virtual void Open() = 0;
  // `text` is string `stringId` of the string table (UTF-8).
  virtual void SetText(int stringId, std::string_view text) = 0;
  // Never an empty range: hi > lo.
  virtual void SetRange(std::uint32_t lo, std::uint32_t hi) = 0;
  virtual void SetPos(std::uint32_t pos) = 0;
  virtual void Close() = 0;
};

// Hands a (re)loaded song to playback, which reinitialises the playback core for it. The
// playback library implements it with seqSetSong; without one, nothing happens.
class SongPlaybackLink {
 public:
  virtual ~SongPlaybackLink() = default;
  virtual void SetSong(CEditor& song) = 0;
};

struct RehearsalMark {
  std::string name;   // "Intro", "A", "A'" …
  std::uint32_t tick;
};

// The settings derived from the master block after every load (defaults after a failed one).
struct SongSettings {
  bool guitarPresent = false;
  std::uint8_t guitarFlag = 1;        // 0: the song's chord form is fixed
  std::uint8_t guitarPart = 10;       // part number of the guitar (fingering events)
  std::uint8_t instrument = 0;        // instrument kind (0 guitar, 2 ukulele)
  std::uint8_t capo = 0;
  std::uint8_t strings[32] = {64, 59, 55, 50, 45, 40};  // open-string notes after the capo
  std::uint8_t stringCount = 6;
  std::uint8_t keyCapo = 0;
  int keyIndex = 7;                   // semitones from F (major) or D# minor (minor); 7 = C
  int minor = 0;                      // the key signature's second byte
  int lyricSetup[2] = {0, -1};        // melody channels (0-15, -1 none)
  std::vector<RehearsalMark> marks;
};

class CK7WDoc : public SongOwner {
 public:
  CK7WDoc();
  ~CK7WDoc() override;
  CK7WDoc(const CK7WDoc&) = delete;
  CK7WDoc& operator=(const CK7WDoc&) = delete;

  CEditor& GetSong() { return *song_; }
  const CEditor& GetSong() const { return *song_; }
  const SongSettings& Settings() const { return settings_; }
  // Full path of the file last read (as given for a file loaded from memory).
  const std::string& GetPath() const { return path_; }
  // Results of the last format check (kind 0 before any).
  const _EDT_FILE& GetFileInfo() const { return file_; }

  void SetProgressDisplay(ProgressDisplay* display) { progress_ = display; }
  void SetPlaybackLink(SongPlaybackLink* link) { playback_ = link; }

  // Reads the file at `path` into the song. False (after message 904, the song left empty and
  // the settings at their defaults) when it cannot be read or loaded.
  bool Load(const std::string& path);
  // The same for a file already in memory.
  bool Load(const std::uint8_t* bytes, std::size_t size, const std::string& path);

  // Derives the per-song settings from the song's master block (Load does this).
  void DeriveSettings();

  // SongOwner: the song's progress calls.
  void ShowProgress() override;
  void SetProgressText(int stringId) override;
  void SetProgressRange(std::uint32_t lo, std::uint32_t hi) override;
  void SetProgressPos(std::uint32_t pos) override;
  void EndProgress() override;
  void SetModifiedFlag(bool modified) override { modified_ = modified; }
  bool IsModified() const { return modified_; }

 private:
  bool LoadImage(const std::string& path);
  bool Finish(bool loaded);

  std::unique_ptr<CEditor> song_;
  std::vector<std::uint8_t> image_;  // the file while it is being loaded
  std::string path_;
  _EDT_FILE file_;
  SongSettings settings_;
  ProgressDisplay* progress_ = nullptr;
  bool progressOpen_ = false;
  SongPlaybackLink* playback_ = nullptr;
  bool modified_ = false;
};

// The two lyric set-up values of a "$Lyrc" cue point text (Shift-JIS bytes); false when the
// text is no lyric set-up or its second field is missing.
bool ParseLyricSetup(std::string_view text, int values[2]);

// Name of a rehearsal mark byte: section (low nibble) followed by primes (high nibble).
std::string RehearsalMarkName(std::uint8_t mark);

}  // namespace frettle
