/*
 * Answers questions about a test file's surroundings from Linux system calls and sysfs: its cached
 * share, the machine's memory, and the file system, device, mount point and free space. The
 * functions share no state and can be called in any order. The type, device and mount point are
 * asked of the folder that os::FolderOf gives, not of the file itself. Where those three get no
 * answer they return an empty string, while ReadFreeSpace reports the failure as a status.
 */
#include "session/os/os.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <vector>

#include "os/folder_of.h"
#include "os/os_linux.h"
#include "os/owned_file.h"

namespace durchsatz::session_os {
namespace {

// Some network and FUSE file systems report all but endless space; such a product stays at
// the largest count rather than wrapping round to a negative or small one.
std::int64_t Bytes(unsigned long long units, unsigned long long unitBytes) {
  unsigned long long bytes = 0;
  // Two limits apply: the product may outgrow 64 bits, or fit them unsigned and still be too large
  // for the signed result. 2^51 units of 4096 bytes make 2^63, one more than the largest
  // std::int64_t.
  if (__builtin_mul_overflow(units, unitBytes, &bytes) ||
      bytes > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(bytes);
}

struct FileSystemName {
  unsigned long Magic;
  const char* Name;
};

constexpr FileSystemName kFileSystems[] = {
    {0xEF53, "ext4"},      {0x01021994, "tmpfs"}, {0x858458F6, "ramfs"}, {0x58465342, "xfs"},
    {0x9123683E, "btrfs"}, {0xF2F52010, "f2fs"},  {0x2FC12FC1, "zfs"},   {0x4D44, "vfat"},
    {0x2011BAB0, "exfat"}, {0x5346544E, "ntfs"},  {0x7366746E, "ntfs3"}, {0x6969, "nfs"},
    {0xFE534D42, "smb2"},  {0xFF534D42, "cifs"},  {0x65735546, "fuse"},  {0x794C7630, "overlayfs"},
    {0x9660, "iso9660"},   {0x15013346, "udf"},
};

}  // namespace

std::optional<double> CachedFraction(const std::string& name) {
  // O_NONBLOCK keeps the open from waiting for a writer should the path be a FIFO.
  const os::OwnedFile file(open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.IsOpen()) return std::nullopt;
  struct stat status;
  double fraction = 0;
  if (fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    const auto length = static_cast<std::size_t>(status.st_size);
    // Mapping alone reads no page in, so asking does not change the cache. An empty file never
    // gets here, since mmap refuses a length of zero.
    void* map = mmap(nullptr, length, PROT_READ, MAP_SHARED, file.Get(), 0);
    if (map != MAP_FAILED) {
      const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
      // mincore fills one byte per page, a partial last page included: 10000 bytes in pages of
      // 4096 need 3. With 2 of them resident the share is 2/3.
      std::vector<unsigned char> resident((length + page - 1) / page);
      if (mincore(map, length, resident.data()) == 0) {
        std::size_t cached = 0;
        // Only the lowest bit says whether the page is resident; the others are reserved.
        for (unsigned char flags : resident) cached += flags & 1;
        fraction = static_cast<double>(cached) / static_cast<double>(resident.size());
      }
      munmap(map, length);
    }
  }
  return fraction;
}

std::int64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for what it does not know. Widening before the multiplication keeps the
  // product from overflowing a 32-bit long.
  return pages > 0 && page > 0 ? std::int64_t{pages} * page : 0;
}

std::string FileSystemType(const std::string& name) {
  struct statfs info;
  if (statfs(os::FolderOf(name).c_str(), &info) != 0) return "";
  for (const FileSystemName& known : kFileSystems) {
    if (known.Magic == static_cast<unsigned long>(info.f_type)) return known.Name;
  }
  // A type outside the table is still named, by its number in hex.
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(info.f_type));
  return hex;
}

std::string DeviceName(const std::string& name) {
  struct stat status;
  if (stat(os::FolderOf(name).c_str(), &status) != 0) return "";
  // The link's last component is the kernel's name for the device: 8:1 may lead to a path ending
  // in sda1, which gives /dev/sda1. File systems without a block device, such as tmpfs, have no
  // link and yield "".
  const std::string link = "/sys/dev/block/" + std::to_string(major(status.st_dev)) + ":" +
                           std::to_string(minor(status.st_dev));
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(link, error);
  return error ? "" : "/dev/" + target.filename().string();
}

std::string MountPoint(const std::string& name) {
  std::error_code error;
  // Symbolic links are resolved first, so that each parent is the real folder above. With /home
  // mounted separately, /home/a/b climbs to /home and stops there, as / lies on another device.
  std::filesystem::path folder = std::filesystem::canonical(os::FolderOf(name), error);
  struct stat status;
  if (error || stat(folder.c_str(), &status) != 0) return "";
  // The mount point is the last folder upwards that still lies on the same device.
  while (folder.has_relative_path()) {
    struct stat above;
    if (stat(folder.parent_path().c_str(), &above) != 0 || above.st_dev != status.st_dev) break;
    folder = folder.parent_path();
  }
  return folder.string();
}

os::IoStatus ReadFreeSpace(const std::string& folder, FreeSpace& space) {
  struct statvfs status {};
  if (statvfs(folder.c_str(), &status) != 0) {
    // Saved at once, before another call can overwrite errno.
    const int error = errno;
    os::IoStatus failure = os::StatusOfFailedCall(error);
    if (error == ENOENT || error == ENOTDIR) failure.Code = io::kPathNotFound;
    return failure;
  }
  // f_bavail leaves out the blocks reserved for root, and both counts are in units of f_frsize,
  // not f_bsize.
  space.AvailableBytes = Bytes(status.f_bavail, status.f_frsize);
  space.TotalBytes = Bytes(status.f_blocks, status.f_frsize);
  return {};
}

}  // namespace durchsatz::session_os
