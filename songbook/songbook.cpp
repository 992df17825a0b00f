/*
 * Keeps the song lists and answers requests for them by list id. Requests for records and changes
 * pass the busy test first, then take lock_, then reach their lists through List(); Folder() and
 * the registration queries skip the busy test. An id decodes to a kind and a row, which pick the
 * matching slot in both targets. List() and the methods ending in Locked take no lock themselves,
 * so their caller must already hold it.
 */
#include "songbook/songbook.h"

#include <sys/stat.h>

#include "songbook/folder_walk.h"

namespace frettle::songbook {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  // An empty path stands for the current folder; st_mode is looked at only after stat has
  // succeeded.
  return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::uint32_t Refuse(std::uint32_t code) {
  SetLibraryError(code);
  return code;
}

// The common refusal of the record readers: a running scan, or an id that names no list.
bool ReadableList(bool busy, std::uint32_t list_id, int& kind, int& row) {
  // Busy is answered before the id is decoded; kind and row are usable only when the result is
  // true.
  if (busy) {
    Refuse(kLibBusy);
    return false;
  }
  if (!DecodeListId(list_id, kind, row)) {
    Refuse(kLibBadListId);
    return false;
  }
  return true;
}

}  // namespace

Songbook::Songbook() {
  for (int target = 0; target < 2; ++target) {
    for (int kind = kByTitle; kind <= kByArtist; ++kind) {
      for (int row = 0; row < kRowCount; ++row)
        List(target, kind, row).SetName(MakeListId(kind, row), "");
    }
  }
}

// Kinds count from 1 and rows from 0: List(kTargetCdrom, kByArtist, 6) is lists_[1][1][6]. The
// indexing checks no bounds, so kind and row must already be valid.
SongList& Songbook::List(int target, int kind, int row_index) {
  return lists_[static_cast<std::size_t>(target)][static_cast<std::size_t>(kind - 1)]
               [static_cast<std::size_t>(row_index)];
}

std::uint32_t Songbook::OpenFolder(const std::string& folder) {
  if (Busy()) return Refuse(kLibBusy);
  if (!IsFolder(folder)) return Refuse(kLibFolderNotFound);
  std::lock_guard guard(lock_);
  folder_ = folder;
  // All are named first, so that none keeps a path into the previous folder.
  for (int row = 0; row < kRowCount; ++row) {
    for (int kind = kByTitle; kind <= kByArtist; ++kind) {
      List(kTargetSongbook, kind, row)
          .SetName(MakeListId(kind, row), JoinPath(folder, ListFileName(kind, row)));
      List(kTargetCdrom, kind, row).SetName(MakeListId(kind, row), "");
      List(kTargetCdrom, kind, row).Clear();
    }
  }
  std::uint32_t result = kLibOk;
  // Both loop conditions test the result, so a failed Load ends the outer loop too; the failed
  // list is still closed.
  for (int row = 0; row < kRowCount && result == kLibOk; ++row) {
    for (int kind = kByTitle; kind <= kByArtist && result == kLibOk; ++kind) {
      SongList& list = List(kTargetSongbook, kind, row);
      result = list.Load();
      list.Close();
    }
  }
  if (result != kLibOk) SetLibraryError(result);
  return result;
}

std::string Songbook::Folder() {
  std::lock_guard guard(lock_);
  return folder_;
}

int Songbook::CountRecords(std::uint32_t list_id) {
  int kind = 0, row = 0;
  if (!ReadableList(Busy(), list_id, kind, row)) return -1;
  std::lock_guard guard(lock_);
  return List(kTargetCdrom, kind, row).Count() + List(kTargetSongbook, kind, row).Count();
}

int Songbook::GetRecord(std::uint32_t list_id, int index, SongInfo& info) {
  int kind = 0, row = 0;
  if (!ReadableList(Busy(), list_id, kind, row)) return -1;
  std::lock_guard guard(lock_);
  const SongList& cdrom = List(kTargetCdrom, kind, row);
  // An index past the CD-ROM records carries on in the songbook list: with 3 CD-ROM records, index
  // 4 is songbook record 1.
  const bool found = index < cdrom.Count()
                         ? cdrom.Record(index, info)
                         : List(kTargetSongbook, kind, row).Record(index - cdrom.Count(), info);
  if (!found) {
    Refuse(kLibBadListId);
    return -1;
  }
  return 0;
}

// A path does not tell which row its song was filed under, so the title lists are asked row by
// row.
bool Songbook::IsRegisteredLocked(int target, const std::string& path) {
  for (int row = 0; row < kRowCount; ++row) {
    if (List(target, kByTitle, row).ContainsPath(path)) return true;
  }
  return false;
}

bool Songbook::IsRegistered(const std::string& path) {
  std::lock_guard guard(lock_);
  return IsRegisteredLocked(kTargetSongbook, path);
}

bool Songbook::IsRegisteredCdrom(const std::string& path) {
  std::lock_guard guard(lock_);
  return IsRegisteredLocked(kTargetCdrom, path);
}

std::uint32_t Songbook::ClearAll() {
  if (Busy()) return Refuse(kLibBusy);
  std::lock_guard guard(lock_);
  for (auto& target : lists_) {
    for (auto& kind : target) {
      for (auto& list : kind) list.Clear();
    }
  }
  return kLibOk;
}

std::uint32_t Songbook::SaveAllLocked(const std::function<bool()>& keep_going) {
  std::uint32_t result = kLibOk;
  for (int row = 0; row < kRowCount; ++row) {
    for (int kind = kByTitle; kind <= kByArtist; ++kind) {
      if (!keep_going()) return result;
      SongList& list = List(kTargetSongbook, kind, row);
      const std::uint32_t code = list.Save();
      list.Close();
      // Only the first failure is kept; a list that fails does not stop the saving of those after
      // it.
      if (code != kLibOk && result == kLibOk) result = code;
    }
  }
  return result;
}

Songbook& TheSongbook() {
  static Songbook songbook;
  return songbook;
}

}  // namespace frettle::songbook
