/*
 * Finds mounted discs by file system type and works out the library's folders. The mount table is
 * split into fields first and unescaped afterwards, then each disc gets a label by comparing
 * resolved device paths, with the mount point's name as fallback. The folder functions only build
 * paths from the environment and the install folder and create nothing.
 */
#include "songbook/volumes.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/statfs.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "songbook/folder_walk.h"

namespace frettle::songbook {
namespace {

// File system types as statfs reports them in f_type.
constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;

// Mount tables escape space, tab, newline and backslash as \ooo.
std::string UnescapeMountField(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The first digit stops at 3 so that the value fits in a byte (\377 is 255). An incomplete or
    // different sequence is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a space.
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// udev writes unsafe bytes of a label as \xNN.
std::string UnescapeUdevName(std::string_view name) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(name[i + 2]) >= 0 &&
        hex(name[i + 3]) >= 0) {
      // \x20 gives 2 * 16 + 0 = 32, a space.
      out += static_cast<char>(hex(name[i + 2]) * 16 + hex(name[i + 3]));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

// Follows symlinks to the final absolute path; gives "" when the path does not exist or cannot be
// resolved.
std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

std::string LabelOf(const std::string& device, const std::string& mount_point,
                    const std::string& by_label_folder) {
  const std::string real_device = RealPath(device);
  std::vector<FolderEntry> entries;
  // An unresolved device must be ruled out first: a dangling label link also resolves to "", and
  // the two would compare equal.
  if (!real_device.empty() && ListFolder(by_label_folder, entries, nullptr)) {
    for (const auto& e : entries) {
      // Label entries are links to device nodes, so both sides are compared by their real paths.
      if (RealPath(JoinPath(by_label_folder, e.name)) == real_device)
        return UnescapeUdevName(e.name);
    }
  }
  std::string_view name = NameOf(mount_point);
  return std::string(name);
}

}  // namespace

bool IsCdromFileSystem(const std::string& path) {
  struct statfs fs {};
  // An empty path means the current folder. A path that cannot be examined counts as not being on
  // a disc.
  if (statfs(path.empty() ? "." : path.c_str(), &fs) != 0) return false;
  const long type = static_cast<long>(fs.f_type);
  return type == kIso9660Magic || type == kUdfMagic;
}

std::vector<CdromVolume> ParseCdromMounts(std::string_view mounts_text,
                                          const std::string& by_label_folder) {
  std::vector<CdromVolume> volumes;
  std::istringstream lines{std::string(mounts_text)};
  std::string line;
  while (std::getline(lines, line)) {
    // Splitting at blanks works because blanks inside a field are still escaped here. Unescaping
    // the line first would cut "/media/me/VMR0001 A" in two.
    std::istringstream fields(line);
    std::string device, mount_point, type;
    if (!(fields >> device >> mount_point >> type)) continue;
    if (type != "iso9660" && type != "udf") continue;
    CdromVolume v;
    v.root = UnescapeMountField(mount_point);
    v.label = LabelOf(UnescapeMountField(device), v.root, by_label_folder);
    volumes.push_back(std::move(v));
  }
  return volumes;
}

std::vector<CdromVolume> ListCdromVolumes() {
  std::ifstream in("/proc/self/mounts");
  std::stringstream text;
  // If the table cannot be opened, the text stays empty and no volumes are returned.
  text << in.rdbuf();
  return ParseCdromMounts(text.str());
}

std::string UserDataFolder() {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative or empty value is ignored. Without a usable HOME the base becomes "./.local/share".
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && home[0] ? home : ".") + "/.local/share";
  }
  return JoinPath(JoinPath(base, "VELMOR"), "ﾌﾚﾄﾙ");
}

LibraryFolders DeriveLibraryFolders(std::string_view install_folder) {
  const std::string data = UserDataFolder();
  // Only the three folders below depend on the install folder; the lists stay in the user's data
  // folder.
  const std::string install = install_folder.empty() ? data : std::string(install_folder);
  LibraryFolders f;
  f.songbook = JoinPath(data, "LIST");
  f.side_files = JoinPath(install, "VIH");
  f.store = JoinPath(JoinPath(install, "SONGS"), "frettle");
  f.download = JoinPath(JoinPath(install, "SONGS"), "NTQ");
  return f;
}

}  // namespace frettle::songbook
