#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace durchsatz::toolbox {

// A mounted file system as the drive list shows it.
struct Drive {
  std::string MountPoint;
  std::string Label;   // the file system's name, "" when it has none
  std::string Device;  // "/dev/sda2", "tmpfs"
  std::string Type;    // "ext4", "vfat", "tmpfs"
  std::int64_t TotalBytes = 0;
  std::int64_t FreeBytes = 0;  // to this user
  bool Memory = false;         // its rates are memory's, not a medium's
};

// The file systems on block devices and removable media, each once; a pseudo or memory file
// system only when `chosenPath` lies on it. Sorted by mount point.
std::vector<Drive> ListDrives(const std::string& chosenPath);

// The drive holding `path`: the longest mount point that contains it.
std::optional<std::size_t> DriveOf(const std::vector<Drive>& drives, const std::string& path);

// The mount point (Windows: the drive's root) of the file system that holds `path`, found
// without asking the file systems themselves, which a busy or hung one would answer late;
// empty when there is none.
std::string MountPointOf(const std::string& path);

// "/media/stick – STICK (vfat, 15,9 GByte, 12,0 GByte frei)"
std::string DriveText(const Drive& drive);

// Where a new test file on the drive goes: its top folder when that takes files, else the
// user's own folder when it lies on the drive, else the top folder all the same (the run then
// says why it cannot write there).
std::string TestFilePath(const Drive& drive, const std::string& homeFolder);

// Whether `path` lies on a memory file system, named beside the path field.
bool OnMemory(const std::string& path);
inline constexpr const char* kMemoryNote = "Arbeitsspeicher, kein Datenträger";

inline constexpr const char* kTestFileName = "durchsatz-test.dat";

}  // namespace durchsatz::toolbox
