#pragma once

#include <cstdint>
#include <string>

namespace durchsatz::os {

// What the system tells any user about the drive that holds a path, without special rights.
// Each text is empty where the system does not say; a drive behind a loop device or the
// device mapper has no model of its own, so those name what they lie over instead.
struct DriveIdentity {
  std::string Device;  // the device the file system is on: "/dev/nvme0n1p2", "\\.\C:"
  std::string Disk;    // the whole drive it belongs to: "/dev/nvme0n1", "\\.\PhysicalDrive0"
  std::string Kind;    // "disk", "loop", "device-mapper", or empty where unknown
  std::string Model;
  std::string Vendor;
  std::string Firmware;
  std::string Serial;
  std::int64_t SizeBytes = 0;   // of the whole drive; 0 where unknown
  std::string LoopBackingFile;  // the file a loop device reads and writes
  std::string MapperName;       // the device mapper's name: "vg0-home", "luks-…"
};

// The drive of the file system that holds `path` (a file or a folder, which need not exist
// yet: its folder is asked).
DriveIdentity IdentifyDrive(const std::string& path);

#ifndef _WIN32
// Where the Linux kernel and udev publish what they know: the roots are given so that a test
// can lay out a drive of its own.
struct DeviceTables {
  std::string Sysfs = "/sys";
  std::string UdevData = "/run/udev/data";
};
// The drive of the block device with these numbers, as the tables describe it.
DriveIdentity IdentifyBlockDevice(unsigned major, unsigned minor, const DeviceTables& tables);
#endif

}  // namespace durchsatz::os
