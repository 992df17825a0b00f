/*
 * Tests the mount table parser and the derivation of the library folders without a real disc or
 * home. The parser gets a made-up table, with plain files as devices and a symlink as the label
 * entry, and the folder test steers its results through environment variables that it puts back at
 * the end.
 */
#include "songbook/volumes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "songbook/tests/midi_builder.h"

namespace frettle::songbook {
namespace {

using namespace testing;

TEST(Volumes, CdromVolumesAreTheIso9660AndUdfMountsWithTheirLabels) {
  TempDir dir;
  // The device files must exist, because a device is matched to its label through resolved real
  // paths.
  WriteFile(dir / "dev/sr0", "");
  WriteFile(dir / "dev/sr1", "");
  std::filesystem::create_directories(dir / "by-label");
  // The same space is written as \x20 in the label name and as \040 in the mount table; both must
  // come out as a space.
  std::filesystem::create_symlink(dir / "dev/sr0", dir / "by-label/VMR0001\\x20A");
  const std::string mounts = "/dev/sda1 / ext4 rw,relatime 0 0\n" + (dir / "dev/sr0") +
                             " /media/me/VMR0001\\040A iso9660 ro,nosuid 0 0\n" +
                             (dir / "dev/sr1") +
                             " /media/me/DATA udf ro 0 0\n"
                             "tmpfs /run tmpfs rw 0 0\n";
  const auto volumes = ParseCdromMounts(mounts, dir / "by-label");
  ASSERT_EQ(2u, volumes.size());
  EXPECT_EQ("/media/me/VMR0001 A", volumes[0].root);
  EXPECT_EQ("VMR0001 A", volumes[0].label);
  EXPECT_EQ("/media/me/DATA", volumes[1].root);
  EXPECT_EQ("DATA", volumes[1].label);  // not listed by label: the mount point's name
  EXPECT_FALSE(IsCdromFileSystem(dir.path()));
}

TEST(Volumes, LibraryFoldersLiveInTheUserDataFolderUnlessAnInstallFolderIsSet) {
  const char* old_xdg = getenv("XDG_DATA_HOME");
  // The value is copied before setenv, which may invalidate the pointer from getenv. Afterwards
  // the old pointer only tells whether the variable was set at all.
  const std::string saved_xdg = old_xdg ? old_xdg : "";
  const std::string saved_home = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "/x/data", 1);
  EXPECT_EQ("/x/data/VELMOR/ﾌﾚﾄﾙ", UserDataFolder());
  LibraryFolders f = DeriveLibraryFolders("");
  EXPECT_EQ("/x/data/VELMOR/ﾌﾚﾄﾙ/LIST", f.songbook);
  EXPECT_EQ("/x/data/VELMOR/ﾌﾚﾄﾙ/VIH", f.side_files);
  EXPECT_EQ("/x/data/VELMOR/ﾌﾚﾄﾙ/SONGS/frettle", f.store);
  EXPECT_EQ("/x/data/VELMOR/ﾌﾚﾄﾙ/SONGS/NTQ", f.download);
  // The trailing slash must not be doubled. The list folder stays under the user's data even with
  // an install folder, while the others move.
  f = DeriveLibraryFolders("/opt/inst/");
  EXPECT_EQ("/x/data/VELMOR/ﾌﾚﾄﾙ/LIST", f.songbook);
  EXPECT_EQ("/opt/inst/VIH", f.side_files);
  EXPECT_EQ("/opt/inst/SONGS/NTQ", f.download);
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", "/home/me", 1);
  EXPECT_EQ("/home/me/.local/share/VELMOR/ﾌﾚﾄﾙ", UserDataFolder());
  if (old_xdg)
    setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace frettle::songbook
