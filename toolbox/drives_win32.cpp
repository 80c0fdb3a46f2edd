#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "os/owned_file.h"
#include "os/utf16_win32.h"
#include "os/volume_win32.h"
#include "toolbox/drives.h"

// The drive letters. Names go through the W functions: a volume label may hold any character,
// whatever code page the process runs with.
namespace durchsatz::toolbox {
namespace {

using os::Utf8;

// "C:\Daten\..\neu.dat" as "C:\neu.dat"; forward slashes become backslashes.
std::wstring FullPath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  full.resize(written);
  return full;
}

// "C:\" for a path on drive C, "" for a share or a device path.
std::wstring DriveRoot(const std::string& path) {
  const std::wstring full = FullPath(os::Utf16(path));
  if (full.size() < 2 || full[1] != L':' || !std::iswalpha(full[0])) return L"";
  return std::wstring{static_cast<wchar_t>(std::towupper(full[0])), L':', L'\\'};
}

std::vector<std::wstring> DriveRoots() {
  std::vector<wchar_t> buffer(GetLogicalDriveStringsW(0, nullptr) + 1);
  const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
  std::vector<std::wstring> roots;
  for (const wchar_t* root = buffer.data(); root < buffer.data() + length && *root != L'\0';
       root += wcslen(root) + 1) {
    roots.emplace_back(root);
  }
  return roots;
}

// A network drive may take long to answer or not at all, and a RAM disk measures memory:
// both are offered only when the chosen path lies on them, like pseudo file systems on Linux.
bool OfferedUnasked(UINT type) {
  return type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_CDROM;
}

std::string DeviceOf(const std::wstring& root) {
  wchar_t device[MAX_PATH];
  const std::wstring name = root.substr(0, 2);
  if (QueryDosDeviceW(name.c_str(), device, MAX_PATH) == 0) return Utf8(name);
  return Utf8(device);
}

// std::nullopt for a drive without a medium (an empty card reader) or one that takes no
// files (a pressed CD).
std::optional<Drive> DriveAt(const std::wstring& root, UINT type) {
  const std::optional<os::VolumeFacts> volume = os::ReadVolumeFacts(root);
  if (!volume || (volume->Flags & FILE_READ_ONLY_VOLUME) != 0) return std::nullopt;
  Drive drive{Utf8(root), Utf8(volume->Label),  DeviceOf(root), Utf8(volume->FileSystem), 0,
              0,          type == DRIVE_RAMDISK};
  ULARGE_INTEGER available{}, total{};
  if (GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr)) {
    drive.TotalBytes = static_cast<std::int64_t>(total.QuadPart);
    drive.FreeBytes = static_cast<std::int64_t>(available.QuadPart);
  }
  return drive;
}

// An empty floppy or card reader would otherwise ask the user to insert a medium.
class NoMediumPrompt {
 public:
  NoMediumPrompt() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_); }
  ~NoMediumPrompt() { SetThreadErrorMode(previous_, nullptr); }
  NoMediumPrompt(const NoMediumPrompt&) = delete;
  NoMediumPrompt& operator=(const NoMediumPrompt&) = delete;

 private:
  DWORD previous_ = 0;
};

}  // namespace

std::vector<Drive> ListDrives(const std::string& chosenPath) {
  const NoMediumPrompt quiet;
  const std::wstring chosen = chosenPath.empty() ? L"" : DriveRoot(chosenPath);
  std::vector<Drive> drives;
  for (const std::wstring& root : DriveRoots()) {
    const UINT type = GetDriveTypeW(root.c_str());
    if (!OfferedUnasked(type) && _wcsicmp(root.c_str(), chosen.c_str()) != 0) continue;
    if (auto drive = DriveAt(root, type)) drives.push_back(std::move(*drive));
  }
  std::sort(drives.begin(), drives.end(),
            [](const Drive& a, const Drive& b) { return a.MountPoint < b.MountPoint; });
  return drives;
}

std::optional<std::size_t> DriveOf(const std::vector<Drive>& drives, const std::string& path) {
  const std::wstring root = DriveRoot(path);
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (_wcsicmp(os::Utf16(drives[i].MountPoint).c_str(), root.c_str()) == 0) return i;
  }
  return std::nullopt;
}

std::string MountPointOf(const std::string& path) { return Utf8(DriveRoot(path)); }

bool OnMemory(const std::string& path) {
  const std::wstring root = DriveRoot(path);
  return !root.empty() && GetDriveTypeW(root.c_str()) == DRIVE_RAMDISK;
}

namespace {

// Whether a new file can be made in the folder. The read-only attribute says nothing about
// that on Windows; the folder's access list does, and trying is the one sure way to read it.
bool TakesFiles(const std::wstring& folder) {
  const std::wstring probe =
      folder + L"\\durchsatz-probe-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  // Gone again as the owner closes it, which the delete-on-close asks for.
  const os::OwnedFile file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                       nullptr));
  return file.IsOpen();
}

std::wstring WithoutTrailingSeparator(std::wstring folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

}  // namespace

std::string TestFilePath(const Drive& drive, const std::string& homeFolder) {
  std::wstring folder = WithoutTrailingSeparator(os::Utf16(drive.MountPoint));
  if (!TakesFiles(folder) && !homeFolder.empty() &&
      _wcsicmp(DriveRoot(homeFolder).c_str(), os::Utf16(drive.MountPoint).c_str()) == 0) {
    folder = WithoutTrailingSeparator(FullPath(os::Utf16(homeFolder)));
  }
  return Utf8(folder + L"\\") + kTestFileName;
}

}  // namespace durchsatz::toolbox
