// The drive letters under Wine: C: is the prefix's drive_c folder, Z: the Linux root.
#include "toolbox/drives.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace durchsatz::toolbox {
namespace {

namespace fs = std::filesystem;

TEST(DrivesWin32, DriveLettersWithTheirFileSystemAndSpace) {
  // DriveOf answers with an index into this list, so the list has to stay unchanged for as long as
  // that index is used.
  const std::vector<Drive> drives = ListDrives("");
  const auto c = DriveOf(drives, "C:\\Windows\\win.ini");
  ASSERT_TRUE(c);
  const Drive& drive = drives[*c];
  EXPECT_EQ(drive.MountPoint, "C:\\");
  EXPECT_FALSE(drive.Type.empty());
  EXPECT_FALSE(drive.Device.empty());
  EXPECT_FALSE(drive.Memory);
  const fs::space_info space = fs::space("C:\\");
  EXPECT_EQ(drive.TotalBytes, static_cast<std::int64_t>(space.capacity));
  // Other programs may write to the disk between the two queries, so the free bytes may differ by
  // a hundredth of the capacity: 1 GB on a disk of 100 GB. The capacity itself has to match
  // exactly.
  EXPECT_NEAR(static_cast<double>(drive.FreeBytes), static_cast<double>(space.available),
              static_cast<double>(space.capacity) / 100);
  EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) {
    return a.MountPoint < b.MountPoint;
  }));
  for (const Drive& each : drives) {
    SCOPED_TRACE(each.MountPoint);
    // A letter, the colon and the backslash, as in C:\.
    EXPECT_EQ(each.MountPoint.size(), 3u);
    EXPECT_LE(each.FreeBytes, each.TotalBytes);
  }
}

TEST(DrivesWin32, PathsFindTheirDriveLetterHoweverWritten) {
  const std::vector<Drive> drives = ListDrives("");
  const auto c = DriveOf(drives, "C:\\");
  ASSERT_TRUE(c);
  struct Case {
    const char* path;
    bool onC;
  };
  // Small letters, forward slashes and a step up through .. still lead to C:. The server path has
  // no drive letter at all.
  const Case cases[] = {
      {"C:\\users\\public\\test.dat", true}, {"c:/users/public/test.dat", true},
      {"C:\\Daten\\..\\neu.dat", true},      {"\\\\server\\share\\test.dat", false},
      {"Z:\\tmp\\test.dat", false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.path);
    // A path without a drive gives an empty result, which also differs from c, since c was
    // asserted to hold an index.
    EXPECT_EQ(DriveOf(drives, each.path) == c, each.onC);
  }
  EXPECT_FALSE(OnMemory("C:\\test.dat"));
}

// Wine lets the user write to C:\; the probe that found out leaves nothing there.
TEST(DrivesWin32, TestFileInTheTopFolderWhenItTakesFilesAndNoProbeLeftBehind) {
  const std::vector<Drive> drives = ListDrives("");
  const auto c = DriveOf(drives, "C:\\");
  ASSERT_TRUE(c);
  // Counts the entries before the call; one file left over would make the second count higher by
  // one.
  const auto before = std::distance(fs::directory_iterator("C:\\"), fs::directory_iterator());
  EXPECT_EQ(TestFilePath(drives[*c], "C:\\users\\public"), std::string("C:\\") + kTestFileName);
  EXPECT_EQ(std::distance(fs::directory_iterator("C:\\"), fs::directory_iterator()), before);
}

}  // namespace
}  // namespace durchsatz::toolbox
