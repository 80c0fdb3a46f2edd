/*
 * Checks the drive list against the machine's real mounts, and its wording and file choice against
 * hand-built drives. ListDrives supplies a list and DriveOf an optional index into it, so an index
 * is used only with the list it came from. The memory test mounts a tmpfs and therefore needs
 * root.
 */
#include "toolbox/drives.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz::toolbox {
namespace {

namespace fs = std::filesystem;

TEST(Drives, RealFileSystemsWithTheirSpaceAndNoPseudoOnes) {
  const std::vector<Drive> drives = ListDrives("");
  ASSERT_FALSE(drives.empty());
  const fs::space_info space = fs::space(fs::temp_directory_path());
  const auto temp = DriveOf(drives, fs::temp_directory_path().string());
  ASSERT_TRUE(temp) << "the temporary folder lies on a real medium here";
  EXPECT_NEAR(static_cast<double>(drives[*temp].TotalBytes), static_cast<double>(space.capacity),
              1e6);
  // Other processes may write between the two readings, so free space may differ by one per cent
  // of the capacity.
  EXPECT_NEAR(static_cast<double>(drives[*temp].FreeBytes), static_cast<double>(space.available),
              static_cast<double>(space.capacity) / 100);
  for (const Drive& drive : drives) {
    SCOPED_TRACE(drive.MountPoint);
    EXPECT_EQ(drive.Device.rfind("/dev/", 0), 0u);
    for (const char* pseudo :
         {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "tmpfs", "devtmpfs"}) {
      EXPECT_NE(drive.Type, pseudo);
    }
    EXPECT_GT(drive.TotalBytes, 0);
    EXPECT_LE(drive.FreeBytes, drive.TotalBytes);
    // The count includes the drive itself, so 1 means that a device mounted in several places is
    // listed once.
    EXPECT_EQ(std::count_if(drives.begin(), drives.end(),
                            [&](const Drive& other) { return other.Device == drive.Device; }),
              1);
  }
}

TEST(Drives, MemoryFileSystemOnlyWhenTheChosenPathLiesOnIt) {
  testing::Tmpfs tmpfs("16m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  const std::string path = tmpfs / "neu.dat";
  const std::vector<Drive> drives = ListDrives(path);
  const auto chosen = DriveOf(drives, path);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(drives[*chosen].MountPoint, tmpfs.Path().string());
  EXPECT_TRUE(drives[*chosen].Memory);
  EXPECT_EQ(drives[*chosen].TotalBytes, 16 << 20);
  EXPECT_TRUE(OnMemory(path));
  EXPECT_FALSE(OnMemory(fs::temp_directory_path() / "neu.dat"));
  const std::vector<Drive> others = ListDrives("");
  // Without a chosen path the tmpfs is not listed, and the path falls to the same entry as the
  // root folder. Comparing the optionals also holds when neither finds a drive.
  EXPECT_EQ(DriveOf(others, path), DriveOf(others, "/"));
}

TEST(Drives, TextNamesPlaceLabelTypeAndSpace) {
  struct Case {
    Drive drive;
    std::string text;
  };
  // Sizes are divided by powers of 1024: 17070817280 / 2^30 is 15.898, shown as 15,9, and
  // 536870912 / 2^20 is 512. An empty label drops its dash as well.
  const Case cases[] = {
      {{"/media/stick", "STICK", "/dev/sdb1", "vfat", 17070817280, 12884901888, false},
       "/media/stick – STICK (vfat, 15,9 GByte, 12,0 GByte frei)"},
      {{"/", "", "/dev/vda", "ext4", 536870912, 0, false}, "/ (ext4, 512,0 MByte, 0,0 MByte frei)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DriveText(c.drive), c.text);
  }
}

TEST(Drives, NewTestFileGoesToTheTopFolderOrTheUsersOwn) {
  testing::TempFolder folder;
  fs::create_directory(folder.Path() / "home");
  const Drive writable{folder.Path().string(), "", "/dev/x", "ext4", 1, 1, false};
  EXPECT_EQ(TestFilePath(writable, folder / "home"), folder / "durchsatz-test.dat");
  fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::remove);
  // Root writes anywhere, so only another user sees the top folder refused.
  if (access(folder.Path().c_str(), W_OK) != 0) {
    EXPECT_EQ(TestFilePath(writable, folder / "home"), folder / "home/durchsatz-test.dat");
  }
  // Without write permission on the folder, a user other than root could not remove "home" from it
  // during clean-up.
  fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace durchsatz::toolbox
