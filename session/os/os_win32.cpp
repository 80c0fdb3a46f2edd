#include "session/os/os.h"

#include <windows.h>

#include <cstdlib>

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

namespace {

// What we change on the console, which belongs to whoever started us: it is given back when
// the program ends.
struct SavedConsole {
  UINT CodePage = 0;        // 0 while unchanged
  HANDLE Output = nullptr;  // nullptr while the mode is unchanged
  DWORD Mode = 0;
};
SavedConsole saved;

void RestoreConsole() {
  if (saved.CodePage != 0) SetConsoleOutputCP(saved.CodePage);
  if (saved.Output != nullptr) SetConsoleMode(saved.Output, saved.Mode);
}

void RestoreConsoleAtExit() {
  static const bool registered = std::atexit(RestoreConsole) == 0;
  static_cast<void>(registered);
}

}  // namespace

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

void UseUtf8Console() {
  // The console shows bytes in its own code page, by default the old DOS one.
  const UINT current = GetConsoleOutputCP();
  if (current == 0 || current == CP_UTF8 || saved.CodePage != 0) return;
  if (!SetConsoleOutputCP(CP_UTF8)) return;
  saved.CodePage = current;
  RestoreConsoleAtExit();
}

bool OutputIsLiveTerminal() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) return false;
  if (saved.Output != nullptr) return true;  // switched on before
  // The live lines move the cursor with escape sequences, which a console obeys only when
  // told to (from Windows 10 on); where it can't, the lines come once at the end.
  const DWORD live = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (!SetConsoleMode(out, live)) return false;
  saved.Output = out;
  saved.Mode = mode;
  RestoreConsoleAtExit();
  return true;
}

}  // namespace durchsatz::session_os
