/*
 * Counts and walks folders for .MID files, and files new songs in the songbook's title and artist
 * lists on one background thread. A starting call counts its folders first, then queues (folder,
 * target) pairs, which either extend the running thread's work or start a new thread. The thread
 * takes pairs until the queue is empty or a stop is asked for, then saves unless the program is
 * exiting. starter_ serialises starting and joining, queue_lock_ guards the queue and accepting_,
 * and the songbook's own lock covers list access but not the reading of song files.
 */
#include "songbook/scanner.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "songbook/folder_walk.h"
#include "songbook/volumes.h"

namespace frettle::songbook {
namespace {

std::atomic<Scanner::FileHook> g_file_hook{nullptr};

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The highest priority of the normal class, where the system allows it. A real-time class is
// not asked for: a scan is I/O and parsing work that must not starve the user interface.
void RaiseThreadPriority() {
  const id_t tid = static_cast<id_t>(gettid());
  // getpriority() may return -1 as a valid nice value, so errno, cleared first, is what tells a
  // failure. A lower nice value means a higher priority: 0 becomes -2. A refusal by setpriority()
  // is ignored and the scan runs as it was.
  errno = 0;
  const int nice_now = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) setpriority(PRIO_PROCESS, tid, nice_now - 2);
}

// Records of a volume are dropped by its root with a trailing separator, so that /media/cd does
// not also drop /media/cd1.
std::string RootPrefix(const std::string& root) {
  return !root.empty() && root.back() == '/' ? root : root + '/';
}

}  // namespace

struct Scanner::Walk {
  int target = kTargetSongbook;
  std::uint32_t error = kLibOk;  // reported at the run's end; the walk goes on after it
  FolderTrail trail;
};

Scanner::Scanner(Songbook& songbook, SideFileIndex& side_files)
    : songbook_(songbook), side_files_(side_files) {}

Scanner::~Scanner() {
  Shutdown();
}

void Scanner::SetFileHookForTesting(FileHook hook) {
  g_file_hook.store(hook);
}

std::uint32_t Scanner::SetSongFolder(const std::string& folder) {
  if (!IsFolder(folder)) {
    SetLibraryError(kLibFolderNotFound);
    return kLibFolderNotFound;
  }
  std::lock_guard guard(settings_);
  song_folder_ = folder;
  return kLibOk;
}

std::string Scanner::SongFolder() {
  std::lock_guard guard(settings_);
  return song_folder_;
}

void Scanner::SetCdromDrives(std::vector<std::string> roots) {
  std::lock_guard guard(settings_);
  cdrom_drives_.clear();
  for (auto& r : roots) {
    if (!r.empty()) cdrom_drives_.push_back(std::move(r));
  }
}

std::vector<std::string> Scanner::CdromDrives() {
  std::lock_guard guard(settings_);
  return cdrom_drives_;
}

void Scanner::SetRebuildFolders(std::string download, std::string store) {
  std::lock_guard guard(settings_);
  download_folder_ = std::move(download);
  store_folder_ = std::move(store);
}

std::string Scanner::CurrentFolder() {
  std::lock_guard guard(progress_lock_);
  return current_folder_;
}

void Scanner::SetCurrentFolder(const std::string& folder) {
  std::lock_guard guard(progress_lock_);
  current_folder_ = folder;
}

int Scanner::Count(const std::string& folder) {
  FolderTrail trail;
  const int n = CountFolder(folder, trail);
  // Adds rather than stores, so that a CD-ROM scan of several drives sums them: 30 and 12 files
  // give 42. The starting operations set the counter to zero first.
  counted_.fetch_add(n);
  return n;
}

int Scanner::CountFolder(const std::string& folder, FolderTrail& trail) {
  std::vector<FolderEntry> entries;
  FolderId id;
  if (!ListFolder(folder, entries, &id) || !trail.Enter(id)) return 0;
  int n = 0;
  for (const auto& e : entries) {
    if (e.kind == FolderEntry::kFolder) {
      if (!IsSkippedFolderName(e.name)) n += CountFolder(JoinPath(folder, e.name), trail);
    } else if (EndsWithNoCase(e.name, ".MID")) {
      ++n;
    }
  }
  trail.Leave();
  return n;
}

std::uint32_t Scanner::Add() {
  std::lock_guard guard(starter_);
  return AddLocked();
}

std::uint32_t Scanner::AddLocked() {
  stop_.store(false);
  counted_.store(0);
  SetLibraryError(kLibOk);
  const std::string folder = SongFolder();
  if (folder.empty()) {  // never set: not the process's current folder, which may be anything
    SetLibraryError(kLibFolderNotFound);
    return kLibFolderNotFound;
  }
  // Counted before the pair is queued, because StartOrExtend() takes its total from counted_.
  Count(folder);
  return StartOrExtend({{folder, kTargetSongbook}});
}

std::uint32_t Scanner::CdromScan() {
  std::lock_guard guard(starter_);
  return CdromScanLocked();
}

std::uint32_t Scanner::CdromScanLocked() {
  const std::vector<std::string> drives = CdromDrives();
  if (drives.empty()) return kLibOk;
  stop_.store(false);
  counted_.store(0);
  for (const auto& d : drives) Count(d);
  {
    // The lock is held across all rows, so that whoever takes it next finds the drives' old songs
    // all gone, unless a removal failed.
    std::lock_guard guard(songbook_.Lock());
    for (int kind = kByTitle; kind <= kByArtist; ++kind) {
      for (int row = 0; row < kRowCount; ++row) {
        for (const auto& d : drives) {
          if (const std::uint32_t code =
                  songbook_.List(kTargetCdrom, kind, row).RemoveByPrefix(RootPrefix(d));
              code != kLibOk) {
            return code;
          }
        }
      }
    }
  }
  std::vector<std::pair<std::string, int>> pairs;
  for (const auto& d : drives) pairs.emplace_back(d, kTargetCdrom);
  return StartOrExtend(pairs);
}

std::uint32_t Scanner::Rebuild() {
  std::lock_guard guard(starter_);
  side_files_.Reset();
  if (const std::uint32_t code = songbook_.ClearAll(); code != kLibOk) return code;
  if (const std::uint32_t code = AddLocked(); code != kLibOk) return code;
  if (const std::uint32_t code = CdromScanLocked(); code != kLibOk) return code;
  std::string download, store;
  {
    std::lock_guard settings(settings_);
    download = download_folder_;
    store = store_folder_;
  }
  const std::string song_folder = SongFolder();
  std::uint32_t result = kLibOk;
  // AddLocked() scans whatever song_folder_ names, so each extra folder is set there in turn and
  // the former one put back afterwards. A folder that is unset or does not exist is passed over,
  // and a failed start does not keep the next folder from being tried.
  for (const std::string& folder : {download, store}) {
    if (folder.empty() || SetSongFolder(folder) != kLibOk) continue;
    if (const std::uint32_t code = AddLocked(); code != kLibOk) result = code;
  }
  {
    std::lock_guard settings(settings_);
    song_folder_ = song_folder;
  }
  return result;
}

// The decision whether a running thread still takes the new pairs is made under the queue lock,
// together with the thread's own decision to leave its loop, so that no pair is left behind by
// a run that was just ending.
std::uint32_t Scanner::StartOrExtend(const std::vector<std::pair<std::string, int>>& pairs) {
  bool extend = false;
  {
    std::lock_guard guard(queue_lock_);
    for (const auto& p : pairs) queue_.push_back(p);
    extend = accepting_;
    accepting_ = true;
  }
  if (extend) {
    // A run with 40 files expected that is given a folder of 10 now expects 50; its processed
    // count goes on.
    total_.fetch_add(counted_.load());
    return kLibOk;
  }
  // Needed even when that thread is done: assigning to a joinable std::thread terminates the
  // program.
  if (thread_.joinable()) thread_.join();  // a run that has left its loop: at most its saving
  // Counters and busy flags are set before the thread starts; set later, they could wipe out its
  // first counts or mark a run that has already ended as busy.
  total_.store(counted_.load());
  processed_.store(0);
  abort_.store(false);
  SetCurrentFolder("");
  busy_.store(true);
  songbook_.SetBusy(true);
  try {
    thread_ = std::thread(&Scanner::Run, this);
  } catch (const std::system_error&) {
    {
      std::lock_guard guard(queue_lock_);
      accepting_ = false;
    }
    songbook_.SetBusy(false);
    busy_.store(false);
    SetLibraryError(kLibThread);
    return kLibThread;
  }
  return kLibOk;
}

void Scanner::Run() {
  RaiseThreadPriority();
  SetLibraryError(kLibOk);
  std::uint32_t remembered = kLibOk;
  for (;;) {
    std::pair<std::string, int> pair;
    {
      std::lock_guard guard(queue_lock_);
      if (stop_.load() || queue_.empty()) {
        accepting_ = false;
        break;
      }
      pair = std::move(queue_.front());
      queue_.pop_front();
    }
    SetLibraryError(kLibOk);
    Walk walk;
    walk.target = pair.second;
    WalkFolder(pair.first, walk);
    if (walk.error != kLibOk) remembered = walk.error;
  }
  std::uint32_t saved = kLibOk;
  if (!abort_.load()) {
    std::lock_guard guard(songbook_.Lock());
    saved = songbook_.SaveAllLocked([this] { return !abort_.load(); });
  }
  const std::uint32_t result = remembered != kLibOk ? remembered : saved;
  SetLibraryError(result);
  // Stored before busy_ is cleared, so a thread that sees Busy() turn false reads this run's
  // result from LastRunError().
  last_error_.store(result);
  songbook_.SetBusy(false);
  busy_.store(false);
}

// Returns false when the walk must end (out of memory); other failures are kept in walk.error.
bool Scanner::WalkFolder(const std::string& folder, Walk& walk) {
  SetCurrentFolder(folder);
  std::vector<FolderEntry> entries;
  FolderId id;
  // An unlistable folder or one already on the trail is passed over without an error.
  if (!ListFolder(folder, entries, &id) || !walk.trail.Enter(id)) return true;
  std::vector<std::string> file_names;
  for (const auto& e : entries) {
    if (e.kind == FolderEntry::kFile) file_names.push_back(e.name);
  }
  FolderFacts facts;
  facts.sorted_file_names = &file_names;
  bool volume_known = false;
  bool ok = true;
  for (const auto& e : entries) {
    // Leaves ok true: a stop is no failure. Outer levels see the flag at their next entry and
    // unwind, and Run() then leaves its loop.
    if (stop_.load()) break;
    if (e.kind == FolderEntry::kFolder) {
      if (!IsSkippedFolderName(e.name) && !WalkFolder(JoinPath(folder, e.name), walk)) {
        ok = false;
        break;
      }
      SetCurrentFolder(folder);
      continue;
    }
    if (!EndsWithNoCase(e.name, ".MID")) continue;
    const std::string path = JoinPath(folder, e.name);
    // Counted before the registered check, because the total from CountFolder() also includes
    // songs already in the lists.
    processed_.fetch_add(1);
    if (FileHook hook = g_file_hook.load()) hook(path);
    {
      std::lock_guard guard(songbook_.Lock());
      if (songbook_.IsRegisteredLocked(walk.target, path)) continue;
    }
    if (!volume_known) {
      facts.on_cdrom = IsCdromFileSystem(folder);
      volume_known = true;
    }
    SongInfoReader reader(side_files_);
    SongInfo info;
    if (!reader.Read(path, info, &facts)) {
      const std::uint32_t code = reader.Error();
      if (code == kLibNoMemory) {
        walk.error = code;
        ok = false;
        break;
      }
      if (code != kLibFormat) walk.error = code;  // skipped; reported at the run's end
      // Replaces the code the reader set: a damaged file leaves the error of this walk as it was,
      // kLibOk if none.
      SetLibraryError(walk.error);
      continue;
    }
    const int title_row = KanaRow(info.title);
    const int artist_row = KanaRow(info.artist);
    std::uint32_t code = kLibOk;
    {
      std::lock_guard guard(songbook_.Lock());
      SongList& titles = songbook_.List(walk.target, kByTitle, title_row);
      // Each list is checked on its own: the lock was released while the file was read, and an
      // earlier insert may have filed the song under its title alone.
      if (!titles.ContainsPath(path)) code = titles.Insert(info);
      SongList& artists = songbook_.List(walk.target, kByArtist, artist_row);
      if (code == kLibOk && !artists.ContainsPath(path)) code = artists.Insert(info);
    }
    if (code != kLibOk) {
      walk.error = code;
      ok = false;
      break;
    }
  }
  walk.trail.Leave();
  return ok;
}

std::uint32_t Scanner::Wait() {
  // Taking starter_ keeps two callers from joining the same thread, and makes Wait() last until a
  // starting call in progress, such as a whole Rebuild(), has returned.
  std::lock_guard guard(starter_);
  if (thread_.joinable()) thread_.join();
  return last_error_.load();
}

void Scanner::RequestExit() {
  // abort_ goes first: the thread leaves its loop on stop_ and then looks at abort_, so the other
  // order could let it begin saving.
  abort_.store(true);
  stop_.store(true);
}

void Scanner::Shutdown() {
  RequestExit();
  Wait();
}

Scanner& TheScanner() {
  static Scanner scanner;
  return scanner;
}

}  // namespace frettle::songbook
