#pragma once
// Where the songbook's folders live on this system, and which mounted volumes are CD-ROMs.

#include <string>
#include <string_view>
#include <vector>

namespace frettle::songbook {

// True when `path` (a file or folder) lies on an iso9660 or udf volume.
bool IsCdromFileSystem(const std::string& path);

struct CdromVolume {
  std::string root;   // mount point, as the kernel reports it
  std::string label;  // volume name; "" when it cannot be found
};

// The iso9660 and udf volumes in a mount table (the text of /proc/self/mounts), in table order.
// Labels are taken from /dev/disk/by-label when the device is listed there, else from the
// mount point's last part.
std::vector<CdromVolume> ParseCdromMounts(
    std::string_view mounts_text, const std::string& by_label_folder = "/dev/disk/by-label");

// The mounted CD-ROM volumes of this system.
std::vector<CdromVolume> ListCdromVolumes();

// The user's data folder for the program: $XDG_DATA_HOME (or ~/.local/share) + "/VELMOR/ﾌﾚﾄﾙ"
// (UTF-8), the folder the GUI's application data location resolves to.
std::string UserDataFolder();

// The library folders derived from the install folder ("InstFolder"; empty: the data folder).
struct LibraryFolders {
  std::string songbook;    // the 22 list files ("LIST"; always under the data folder)
  std::string side_files;  // .VIH side files ("VIH")
  std::string store;       // song store, the default song folder ("SONGS/frettle")
  std::string download;    // where downloads arrive ("SONGS/NTQ")
};
LibraryFolders DeriveLibraryFolders(std::string_view install_folder);

}  // namespace frettle::songbook
