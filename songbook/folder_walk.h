#pragma once
// Listing folders the way the songbook walks them: entries sorted by name, "." and ".." left
// out, folders whose name begins with "RECYCLED" skipped, a folder reached twice through links
// walked once.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace frettle::songbook {

// ASCII letters upper-cased, every other byte kept (safe for UTF-8 file names).
std::string AsciiUpper(std::string_view text);

// True when `text` ends with `upper_suffix` (given in upper case), ASCII letters matched
// without regard to case: the extension tests (.MID, .VIH, .AVI).
bool EndsWithNoCase(std::string_view text, std::string_view upper_suffix);

// `folder` + separator + `name`: an empty folder means the current folder.
std::string JoinPath(std::string_view folder, std::string_view name);

// The folder part of a path ("" for a bare name) and the part after the last '/'.
std::string_view FolderOf(std::string_view path);
std::string_view NameOf(std::string_view path);

struct FolderEntry {
  enum Kind { kFile, kFolder };
  std::string name;
  Kind kind;
};

// Identity of a folder on its device, to notice cycles through symbolic links.
struct FolderId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FolderId&) const = default;
};

// Lists `folder` (empty: the current folder): regular files and folders (links followed),
// sorted by name, without "." and "..". Returns false when the folder cannot be listed.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries, FolderId* id);

// Sub-folders with this name are neither counted nor scanned nor searched for side files.
bool IsSkippedFolderName(std::string_view name);

// The folders on the way down from a walk's start; a folder already on it is not entered again.
class FolderTrail {
 public:
  bool Enter(const FolderId& id);  // false: already on the trail
  void Leave() { trail_.pop_back(); }

 private:
  std::vector<FolderId> trail_;
};

}  // namespace frettle::songbook
