/*
 * Checks how a device number or a path is traced to the physical drive behind it, and which facts
 * about that drive are reported. The first test lays out a made-up sysfs and udev tree through
 * FakeTables and asks IdentifyBlockDevice for device numbers in it, so it needs neither root nor
 * real hardware. The others ask IdentifyDrive about real mounts, a loop device and a tmpfs, and
 * depend on the machine allowing them.
 */
#include "os/drive_identity.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/loop_device.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz::os {
namespace {

namespace fs = std::filesystem;

// A sysfs and udev of a test's own: the device folders as the kernel lays them out, and the
// links of /sys/dev/block that lead to them.
class FakeTables {
 public:
  // These two roots stand in for the machine's own tables, so the lookup sees only what a test has
  // written.
  DeviceTables Tables() const { return {root_ / "sys", root_ / "udev"}; }
  void Write(const std::string& name, const std::string& text) const {
    const fs::path file = root_.Path() / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  // The device path must begin with sys/, which is cut off to make the link relative: 8:0 in
  // sys/dev/block points to ../../devices/pci0/ and so on down to sda. The link dangles until
  // Write creates the device folder along with its dev file.
  void Link(const std::string& numbers, const std::string& device) const {
    const fs::path folder = root_.Path() / "sys/dev/block";
    fs::create_directories(folder);
    fs::create_symlink("../.." / fs::path(device).lexically_relative("sys"), folder / numbers);
    Write(device + "/dev", numbers);
  }

 private:
  testing::TempFolder root_;
};

TEST(DriveIdentity, ReadsTheDiskBehindEachKindOfDevice) {
  FakeTables fake;
  const std::string sata = "sys/devices/pci0/ata1/host0/target0/0:0:0:0/block/sda";
  fake.Link("8:0", sata);
  fake.Link("8:1", sata + "/sda1");
  fake.Write(sata + "/sda1/partition", "1");
  fake.Write(sata + "/size", "1953525168");
  // The blanks that pad model and vendor to a fixed width must be gone from the result.
  fake.Write(sata + "/device/model", "Samsung SSD 870   ");
  fake.Write(sata + "/device/vendor", "ATA     ");
  fake.Write(sata + "/device/rev", "2B6Q");
  // This disk has no serial file in sysfs, so its serial can only come from the udev entry, which
  // is filed under the whole disk's number and not the partition's.
  fake.Write("udev/b8:0", "S:disk/by-id/ata-x\nE:ID_SERIAL_SHORT=S5SUNG0N\nE:ID_BUS=ata");
  const std::string nvme = "sys/devices/pci0/nvme/nvme0/nvme0n1";
  fake.Link("259:0", nvme);
  fake.Link("259:2", nvme + "/nvme0n1p2");
  fake.Write(nvme + "/nvme0n1p2/partition", "2");
  fake.Write(nvme + "/size", "1000215216");
  fake.Write(nvme + "/device/model", "WD_BLACK SN850X 1000GB");
  fake.Write(nvme + "/device/serial", "22470X800123");
  fake.Write(nvme + "/device/firmware_rev", "620311WD");
  const std::string virtio = "sys/devices/pci0/virtio1/block/vda";
  fake.Link("254:0", virtio);
  fake.Write(virtio + "/size", "41943040");
  fake.Write(virtio + "/serial", "1048612663");
  // A bare hexadecimal id is no name to show, so the vendor is expected to stay empty.
  fake.Write(virtio + "/device/vendor", "0x1af4");
  const std::string loop = "sys/devices/virtual/block/loop3";
  fake.Link("7:3", loop);
  fake.Write(loop + "/size", "81920");
  fake.Write(loop + "/loop/backing_file", "/srv/stick.img");
  const std::string mapped = "sys/devices/virtual/block/dm-0";
  fake.Link("253:0", mapped);
  fake.Write(mapped + "/size", "1000000");
  fake.Write(mapped + "/dm/name", "luks-home");
  // The slaves link leads from the mapped device to a partition, and from there to the disk that
  // holds it. Model, serial and size are therefore expected from the NVMe disk, not the 1000000
  // sectors of dm-0 itself; only the mapper name is its own.
  fs::create_directories(fake.Tables().Sysfs + "/devices/virtual/block/dm-0/slaves");
  fs::create_symlink("../../../../pci0/nvme/nvme0/nvme0n1/nvme0n1p2",
                     fake.Tables().Sysfs + "/devices/virtual/block/dm-0/slaves/nvme0n1p2");

  struct Case {
    unsigned major, minor;
    DriveIdentity drive;
  };
  // Sizes in sysfs count sectors of 512 bytes whatever the drive uses: 81920 for the loop device
  // makes 41943040 bytes, or 40 MiB.
  const Case cases[] = {
      {8,
       1,
       {"/dev/sda1", "/dev/sda", "disk", "Samsung SSD 870", "ATA", "2B6Q", "S5SUNG0N",
        1953525168LL * 512, "", ""}},
      {259,
       2,
       {"/dev/nvme0n1p2", "/dev/nvme0n1", "disk", "WD_BLACK SN850X 1000GB", "", "620311WD",
        "22470X800123", 1000215216LL * 512, "", ""}},
      {254,
       0,
       {"/dev/vda", "/dev/vda", "disk", "", "", "", "1048612663", 41943040LL * 512, "", ""}},
      {7,
       3,
       {"/dev/loop3", "/dev/loop3", "loop", "", "", "", "", 81920LL * 512, "/srv/stick.img", ""}},
      {253,
       0,
       {"/dev/dm-0", "/dev/nvme0n1", "device-mapper", "WD_BLACK SN850X 1000GB", "", "620311WD",
        "22470X800123", 1000215216LL * 512, "", "luks-home"}},
      {0, 42, {}},  // no block device: tmpfs, FUSE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + ":" + std::to_string(c.minor));
    const DriveIdentity drive = IdentifyBlockDevice(c.major, c.minor, fake.Tables());
    EXPECT_EQ(drive.Device, c.drive.Device);
    EXPECT_EQ(drive.Disk, c.drive.Disk);
    EXPECT_EQ(drive.Kind, c.drive.Kind);
    EXPECT_EQ(drive.Model, c.drive.Model);
    EXPECT_EQ(drive.Vendor, c.drive.Vendor);
    EXPECT_EQ(drive.Firmware, c.drive.Firmware);
    EXPECT_EQ(drive.Serial, c.drive.Serial);
    EXPECT_EQ(drive.SizeBytes, c.drive.SizeBytes);
    EXPECT_EQ(drive.LoopBackingFile, c.drive.LoopBackingFile);
    EXPECT_EQ(drive.MapperName, c.drive.MapperName);
  }
}

// A real loop device with a file system on it: no model to tell, but its size and its file.
TEST(DriveIdentity, NamesTheLoopDeviceAFileSystemIsMountedFrom) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  const testing::TempFolder folder;
  const std::string image = folder / "drive.img";
  ASSERT_EQ(std::system(("truncate -s 24M " + image + " && mkfs.ext4 -q -F " + image).c_str()), 0);
  const testing::LoopDevice loop(image);
  ASSERT_EQ(loop.Error(), "");
  const std::string mountPoint = folder / "mnt";
  fs::create_directory(mountPoint);
  ASSERT_EQ(mount(loop.Path().c_str(), mountPoint.c_str(), "ext4", 0, nullptr), 0);
  // The file does not exist, so the answer has to come from the folder it would be in. An ASSERT
  // between mount and umount would return with the image still mounted, so the results are checked
  // only afterwards.
  const DriveIdentity drive = IdentifyDrive(mountPoint + "/not-yet-there.dat");
  umount(mountPoint.c_str());
  EXPECT_EQ(drive.Device, loop.Path());
  EXPECT_EQ(drive.Kind, "loop");
  EXPECT_EQ(drive.Model, "");
  EXPECT_EQ(drive.SizeBytes, 24 << 20);
  EXPECT_EQ(drive.LoopBackingFile, image);
}

TEST(DriveIdentity, AMemoryFileSystemHasNoDrive) {
  const testing::Tmpfs tmpfs("1m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  // A tmpfs has a size limit of its own, here 1 MiB, but it must not be passed off as the size of
  // a drive.
  const DriveIdentity drive = IdentifyDrive(tmpfs / "test.dat");
  EXPECT_EQ(drive.Device, "");
  EXPECT_EQ(drive.SizeBytes, 0);
}

}  // namespace
}  // namespace durchsatz::os
