#include "session/os/os.h"

#include <windows.h>

#include "os/os_win32.h"
#include "os/utf16_win32.h"
#include "os/volume_win32.h"

// Paths go to the A functions as they are: the manifest makes UTF-8 the process's code page.
namespace durchsatz::session_os {
namespace {

// The root of the volume that holds the path ("C:\", a mount folder or a share), or "".
std::string VolumeRoot(const std::string& name) {
  char root[MAX_PATH + 1];
  if (!GetVolumePathNameA(name.c_str(), root, sizeof root)) return "";
  return root;
}

}  // namespace

std::optional<double> CachedFraction(const std::string&) {
  // Windows tells no process which pages of a file its cache holds.
  return std::nullopt;
}

std::int64_t PhysicalMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? static_cast<std::int64_t>(status.ullTotalPhys) : 0;
}

std::string FileSystemType(const std::string& name) {
  const std::string root = VolumeRoot(name);
  if (root.empty()) return "";
  const std::optional<os::VolumeFacts> volume = os::ReadVolumeFacts(os::Utf16(root));
  return volume ? os::Utf8(volume->FileSystem) : "";
}

std::string MountPoint(const std::string& name) { return VolumeRoot(name); }

std::string DeviceName(const std::string& name) {
  const std::string root = VolumeRoot(name);
  char volume[MAX_PATH + 1];
  if (root.empty()) return "";
  // A share has no volume name of its own; its root names it.
  if (!GetVolumeNameForVolumeMountPointA(root.c_str(), volume, sizeof volume)) return root;
  return volume;
}

os::IoStatus ReadFreeSpace(const std::string& folder, FreeSpace& space) {
  // A share's root must end in a backslash; any other folder may.
  std::string name = folder;
  if (name.back() != '\\' && name.back() != '/') name += '\\';
  ULARGE_INTEGER available, total;
  if (!GetDiskFreeSpaceExA(name.c_str(), &available, &total, nullptr)) {
    os::IoStatus failure = os::StatusOfFailedCall(GetLastError());
    if (failure.Code == io::kFileNotFound) failure.Code = io::kPathNotFound;
    return failure;
  }
  space.AvailableBytes = static_cast<std::int64_t>(available.QuadPart);
  space.TotalBytes = static_cast<std::int64_t>(total.QuadPart);
  return {};
}

}  // namespace durchsatz::session_os
