/*
 * Lists the files and subfolders of one folder in a repeatable order, and splits, joins and
 * compares the paths involved. ListFolder follows symbolic links, so a folder can turn up again
 * beneath itself; the device and inode it reports can be given to FolderTrail::Enter, which
 * refuses a folder already on the trail. An empty folder path stands for the current directory.
 */
#include "songbook/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace frettle::songbook {

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The suffix must already be upper case, since the text alone is folded: "song.mid" matches ".MID"
// but not ".mid".
bool EndsWithNoCase(std::string_view text, std::string_view upper_suffix) {
  if (text.size() < upper_suffix.size()) return false;
  const std::size_t base = text.size() - upper_suffix.size();
  for (std::size_t i = 0; i < upper_suffix.size(); ++i) {
    char c = text[base + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper_suffix[i]) return false;
  }
  return true;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out;
  if (folder.empty()) {
    out = "./";
  } else {
    out = folder;
    if (out.back() != '/') out += '/';
  }
  out += name;
  return out;
}

// The root keeps its slash, so "/a.mid" gives "/", while a bare name gives an empty view. The
// result points into the caller's path.
std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string_view NameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// On failure the entries are left empty and the id is untouched.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries, FolderId* id) {
  entries.clear();
  const char* open_name = folder.empty() ? "." : folder.c_str();
  DIR* dir = opendir(open_name);
  if (!dir) return false;
  const int fd = dirfd(dir);
  if (id) {
    struct stat st {};
    if (fstat(fd, &st) == 0) *id = {st.st_dev, st.st_ino};
  }
  while (const dirent* d = readdir(dir)) {
    const char* name = d->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    unsigned char type = d->d_type;
    // Some file systems report no type, and a link must be judged by its target, so both cases
    // need a stat.
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat st {};
      if (fstatat(fd, name, &st, 0) != 0) continue;  // dangling link
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_REG) {
      entries.push_back({name, FolderEntry::kFile});
    } else if (type == DT_DIR) {
      entries.push_back({name, FolderEntry::kFolder});
    }
  }
  // This also closes fd, which belongs to the stream.
  closedir(dir);
  // readdir promises no order; names are sorted by byte value.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

// Matches by prefix and case, so "RECYCLED2" is skipped too but "recycled" is not.
bool IsSkippedFolderName(std::string_view name) {
  return name.starts_with("RECYCLED");
}

bool FolderTrail::Enter(const FolderId& id) {
  if (std::find(trail_.begin(), trail_.end(), id) != trail_.end()) return false;
  trail_.push_back(id);
  return true;
}

}  // namespace frettle::songbook
