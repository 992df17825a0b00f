#pragma once
// The scanner keeps the songbook current: one scan thread, fed by a queue of folders, walks them
// for .MID files, reads each new song's information and files it under the kana rows of its
// title and artist. Songs of CD-ROM volumes go to the CD-ROM lists, which are never saved; the
// songbook lists are saved when the thread ends.
//
// Runs are started from one thread (the user interface); the progress values may be read from
// any thread while a scan runs.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "songbook/folder_walk.h"
#include "songbook/songbook.h"

namespace frettle::songbook {

class Scanner {
 public:
  explicit Scanner(Songbook& songbook = TheSongbook(),
                   SideFileIndex& side_files = TheSideFileIndex());
  // Ends a running scan without letting it save (as at program exit).
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // The folder "add" scans; it must exist (else kLibFolderNotFound and no change).
  std::uint32_t SetSongFolder(const std::string& folder);
  std::string SongFolder();
  // Mount points of the CD-ROM volumes a CD-ROM scan walks.
  void SetCdromDrives(std::vector<std::string> roots);
  std::vector<std::string> CdromDrives();
  // The download and song store folders a rebuild scans after the song folder.
  void SetRebuildFolders(std::string download, std::string store);

  // Scans the song folder into the songbook lists: starts a run, or extends the running one.
  // kLibFolderNotFound when no song folder was set.
  std::uint32_t Add();
  // Scans every CD-ROM drive into the CD-ROM lists, after dropping what they held of it.
  std::uint32_t CdromScan();
  // Makes the songbook anew: empties all lists (refused while busy), then scans the song folder,
  // the CD-ROM drives, the download folder and the song store folder.
  std::uint32_t Rebuild();
  // Adds the number of .MID files under `folder` to Counted(); returns that number.
  int Count(const std::string& folder);

  // The progress dialog's stop button: the run ends after the file it is at, and saves.
  void Stop() { stop_.store(true); }
  bool Busy() const { return busy_.load(); }
  int Total() const { return total_.load(); }          // files expected for the whole run
  int Counted() const { return counted_.load(); }      // files counted by the last count
  int Processed() const { return processed_.load(); }  // .MID files met so far in this run
  std::string CurrentFolder();

  // Waits for a running scan to end; returns the error code of the last run (0: success).
  std::uint32_t Wait();
  std::uint32_t LastRunError() const { return last_error_.load(); }

  // Program exit: a running scan is ended without saving. It is never stopped inside a list
  // file write: the thread finishes the file it may be at. Shutdown() also waits for the thread.
  void RequestExit();
  void Shutdown();

  // Test hook: called in the scan thread for every .MID file it meets, before looking at it.
  using FileHook = void (*)(const std::string& path);
  static void SetFileHookForTesting(FileHook hook);

 private:
  struct Walk;
  std::uint32_t AddLocked();
  std::uint32_t CdromScanLocked();
  std::uint32_t StartOrExtend(const std::vector<std::pair<std::string, int>>& pairs);
  int CountFolder(const std::string& folder, FolderTrail& trail);
  void Run();
  bool WalkFolder(const std::string& folder, Walk& walk);
  void SetCurrentFolder(const std::string& folder);

  Songbook& songbook_;
  SideFileIndex& side_files_;

  std::mutex starter_;  // serialises the starting operations and joining
  std::thread thread_;

  std::mutex settings_;
  std::string song_folder_;
  std::vector<std::string> cdrom_drives_;
  std::string download_folder_, store_folder_;

  SongbookLock queue_lock_;
  std::deque<std::pair<std::string, int>> queue_;
  bool accepting_ = false;  // a thread runs and will still take pairs off the queue

  SongbookLock progress_lock_;
  std::string current_folder_;

  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> abort_{false};  // exit: do not save
  std::atomic<int> total_{0};
  std::atomic<int> counted_{0};
  std::atomic<int> processed_{0};
  std::atomic<std::uint32_t> last_error_{kLibOk};
};

Scanner& TheScanner();

}  // namespace frettle::songbook
