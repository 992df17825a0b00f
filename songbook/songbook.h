#pragma once
// The process-wide songbook: 22 lists kept in list files in the songbook folder, and 22 CD-ROM
// lists of the same ids kept only in memory. Wherever a list is shown or counted, the CD-ROM
// list's records come first.
//
// Every operation takes the songbook lock; "busy" (a scan thread runs) is tested before it.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "songbook/library_error.h"
#include "songbook/song_list.h"

namespace frettle::songbook {

enum ScanTarget : int { kTargetSongbook = 0, kTargetCdrom = 1 };

class Songbook {
 public:
  Songbook();

  // Names the 22 lists after files in `folder` and loads them (other, あ … わ, each title list
  // before the artist list of its row); the first failure stops the loading. The CD-ROM lists
  // are emptied in either case. Refused when busy; the folder must exist.
  std::uint32_t OpenFolder(const std::string& folder);
  std::string Folder();

  // CD-ROM list count plus songbook list count; -1 on failure (busy, bad id).
  int CountRecords(std::uint32_t list_id);
  // Record `index` of the combined list; 0, or -1 on failure (busy, bad id, bad index).
  int GetRecord(std::uint32_t list_id, int index, SongInfo& info);
  // Whether one of the 11 title lists (songbook or CD-ROM) holds the path.
  bool IsRegistered(const std::string& path);
  bool IsRegisteredCdrom(const std::string& path);
  // Empties all 44 lists. Refused when busy.
  std::uint32_t ClearAll();

  // ---- for the scanner (callers hold Lock()) ----
  SongbookLock& Lock() { return lock_; }
  SongList& List(int target, int kind, int row_index);
  bool IsRegisteredLocked(int target, const std::string& path);
  // Saves all 22 songbook lists in the loading order, closing each; `keep_going` is asked
  // before each list, so that a save can be cut short between two list files, never inside
  // one. Returns the first failure.
  std::uint32_t SaveAllLocked(const std::function<bool()>& keep_going);

  void SetBusy(bool busy) { busy_.store(busy); }
  bool Busy() const { return busy_.load(); }

 private:
  SongbookLock lock_;
  std::atomic<bool> busy_{false};
  std::string folder_;
  // [target][kind - 1][row]
  std::array<std::array<std::array<SongList, kRowCount>, 2>, 2> lists_;
};

Songbook& TheSongbook();

}  // namespace frettle::songbook
