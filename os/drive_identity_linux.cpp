#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "os/drive_identity.h"
#include "os/folder_of.h"

namespace durchsatz::os {
namespace {

namespace fs = std::filesystem;

// The first line of a small attribute file, without the padding SCSI pads its names with.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

std::string FirstAttribute(const fs::path& folder, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (std::string value = Attribute(folder / name); !value.empty()) return value;
  }
  return "";
}

// A vendor that is a bus's number ("0x1af4" of virtio) names no maker a reader knows.
std::string VendorName(const fs::path& device) {
  std::string vendor = Attribute(device / "vendor");
  return vendor.starts_with("0x") ? "" : vendor;
}

// udev's record of a device: lines such as "E:ID_SERIAL_SHORT=4C530001"; empty without one.
std::string UdevProperty(const DeviceTables& tables, const std::string& numbers,
                         const std::string& name) {
  std::ifstream in(fs::path(tables.UdevData) / ("b" + numbers));
  const std::string prefix = "E:" + name + "=";
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(prefix)) return line.substr(prefix.size());
  }
  return "";
}

// The one device a mapped device lies on (an encrypted partition, a plain logical volume);
// several or none tell no single drive.
fs::path OnlyLowerDevice(const fs::path& disk) {
  std::error_code error;
  fs::path lower;
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(disk / "slaves", error)) {
    lower = fs::canonical(entry.path(), error);
    ++count;
  }
  return count == 1 && !error ? lower : fs::path();
}

void DescribeDisk(const fs::path& disk, const DeviceTables& tables, DriveIdentity& drive,
                  int depth) {
  drive.Disk = "/dev/" + disk.filename().string();
  std::error_code error;
  if (fs::exists(disk / "loop", error)) {
    drive.Kind = "loop";
    drive.LoopBackingFile = Attribute(disk / "loop" / "backing_file");
  } else if (fs::exists(disk / "dm", error)) {
    drive.Kind = "device-mapper";
    drive.MapperName = Attribute(disk / "dm" / "name");
    const fs::path lower = OnlyLowerDevice(disk);
    if (!lower.empty() && depth < 8) {
      // What the mapping lies on is the drive; its own size stays the mapped device's.
      const fs::path lowerDisk =
          fs::exists(lower / "partition", error) ? lower.parent_path() : lower;
      DriveIdentity below;
      DescribeDisk(lowerDisk, tables, below, depth + 1);
      drive.Disk = below.Disk;
      drive.Model = below.Model;
      drive.Vendor = below.Vendor;
      drive.Firmware = below.Firmware;
      drive.Serial = below.Serial;
      drive.SizeBytes = below.SizeBytes;
      return;
    }
  } else {
    drive.Kind = "disk";
  }
  const fs::path device = disk / "device";
  drive.Model = FirstAttribute(device, {"model", "name"});
  drive.Vendor = VendorName(device);
  drive.Firmware = FirstAttribute(device, {"firmware_rev", "rev", "fwrev"});
  drive.Serial = FirstAttribute(disk, {"serial", "device/serial"});
  if (drive.Serial.empty()) {
    drive.Serial = UdevProperty(tables, Attribute(disk / "dev"), "ID_SERIAL_SHORT");
  }
  const std::string sectors = Attribute(disk / "size");
  if (!sectors.empty() && sectors.find_first_not_of("0123456789") == std::string::npos) {
    drive.SizeBytes = std::stoll(sectors) * 512;  // the kernel counts 512-byte sectors always
  }
}

}  // namespace

DriveIdentity IdentifyBlockDevice(unsigned major, unsigned minor, const DeviceTables& tables) {
  DriveIdentity drive;
  const std::string numbers = std::to_string(major) + ":" + std::to_string(minor);
  std::error_code error;
  const fs::path node = fs::canonical(fs::path(tables.Sysfs) / "dev" / "block" / numbers, error);
  if (error) return drive;  // no block device: tmpfs, a FUSE or network file system
  drive.Device = "/dev/" + node.filename().string();
  const bool partition = fs::exists(node / "partition", error);
  DescribeDisk(partition ? node.parent_path() : node, tables, drive, 0);
  return drive;
}

DriveIdentity IdentifyDrive(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 && stat(FolderOf(path).c_str(), &status) != 0) return {};
  return IdentifyBlockDevice(major(status.st_dev), minor(status.st_dev), DeviceTables{});
}

}  // namespace durchsatz::os
