#include "os/file_system_linux.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <string>

#include "os/folder_of.h"

namespace durchsatz::os {
namespace {

constexpr unsigned long kConfigFsMagic = 0x62656570;
constexpr unsigned long kMqueueMagic = 0x19800202;

// Files of the kernel's pseudo file systems look regular, yet writing to them changes kernel
// settings (/proc/sys), memory (/proc/self/mem) or firmware variables (efivarfs), and
// deleting one can remove a firmware variable. None of them is storage worth measuring.
bool IsPseudoFileSystem(const char* path) {
  struct statfs info;
  if (statfs(path, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case EFIVARFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case kConfigFsMagic:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case kMqueueMagic:
      return true;
    default:
      return false;
  }
}

bool DeviceOf(const char* path, dev_t& device) {
  struct stat status;
  if (stat(path, &status) != 0) return false;
  device = status.st_dev;
  return true;
}

// devtmpfs tells statfs it is a tmpfs, so only its mount type shows it. A container's /dev
// is often a plain tmpfs: there the file system that holds /dev counts, where /dev has one of
// its own (/dev/shm, mounted on it, has another and stays usable).
bool IsDeviceFileSystem(const std::string& path) {
  struct statfs info;
  if (statfs(path.c_str(), &info) != 0) return false;
  if (static_cast<unsigned long>(info.f_type) == DEVPTS_SUPER_MAGIC) return true;
  if (MountType(path) == "devtmpfs") return true;
  dev_t here, devices, root;
  return DeviceOf(path.c_str(), here) && DeviceOf("/dev", devices) && DeviceOf("/", root) &&
         devices != root && here == devices;
}

}  // namespace

std::string MountType(const std::string& folder) {
  struct stat status;
  if (stat(folder.c_str(), &status) != 0) return "";
  const std::string device =
      std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, field;
    fields >> id >> parent >> numbers;
    if (numbers != device) continue;
    while (fields >> field && field != "-") {
    }
    fields >> field;
    return field;
  }
  return "";
}

// The path itself counts too: a link elsewhere may lead into /proc or /sys.
bool OnPseudoFileSystem(const std::string& name) {
  return IsPseudoFileSystem(FolderOf(name).c_str()) || IsPseudoFileSystem(name.c_str());
}

bool OnDeviceFileSystem(const std::string& name) {
  return IsDeviceFileSystem(FolderOf(name)) || IsDeviceFileSystem(name);
}

}  // namespace durchsatz::os
