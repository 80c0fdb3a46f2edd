#include <gtest/gtest.h>

#include <string>

#include "os/drive_identity.h"
#include "tests/support/temp_folder.h"

namespace durchsatz::os {
namespace {

// Asked without any access rights, the volume answers for whoever runs the program; what
// the system tells of the drive behind it depends on the system (Wine tells little).
TEST(DriveIdentity, NamesTheVolumeOfAFolderAndOfAFileNotYetThere) {
  const testing::TempFolder folder;
  for (const std::string& path : {folder.Path().string(), folder / "new.dat"}) {
    SCOPED_TRACE(path);
    const DriveIdentity drive = IdentifyDrive(path);
    EXPECT_TRUE(drive.Device.starts_with("\\\\.\\") || drive.Device.starts_with("\\\\?\\Volume"))
        << drive.Device;
    EXPECT_GE(drive.SizeBytes, 0);
  }
}

TEST(DriveIdentity, ADriveThatIsNotThereHasNoIdentity) {
  const DriveIdentity drive = IdentifyDrive("Q:\\nirgends\\test.dat");
  EXPECT_EQ(drive.Device, "");
  EXPECT_EQ(drive.Model, "");
}

}  // namespace
}  // namespace durchsatz::os
