#include <windows.h>

#include <string>

#include "os/folder_of.h"
#include "os/os_win32.h"
#include "os/test_path.h"

namespace durchsatz::os {
namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

// Where the name itself is not there: the folders on its way decide. Walks outwards to the
// first that exists; the folders passed on the way are missing, or a file stands in their way.
// "Q:\" on a drive that does not exist is a missing folder as well.
TestPathCheck CheckWay(const std::string& path) {
  std::string missing;
  for (std::string folder = FolderOf(path);;) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != kNoAttributes) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {TestPathKind::FileOnTheWay, folder};
      }
      if (missing.empty()) return {};
      return {TestPathKind::MissingFolder, missing};
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
        error != ERROR_INVALID_DRIVE) {
      return {};
    }
    missing = folder;
    const std::string outer = FolderOf(folder);
    if (outer == folder) return {TestPathKind::MissingFolder, missing};
    folder = outer;
  }
}

}  // namespace

TestPathCheck CheckTestPath(const std::string& path) {
  if (path.empty()) return {TestPathKind::Empty, ""};
  // Asked by name only: opening a device to look at it could already act on it.
  if (IsDeviceNamespacePath(path) || IsReservedDeviceName(path)) {
    return {TestPathKind::Device, ""};
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == kNoAttributes) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return CheckWay(path);
    if (error == ERROR_INVALID_NAME) return {TestPathKind::InvalidName, ""};
    return {};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {TestPathKind::Folder, ""};
  if (IsLink(path)) return {TestPathKind::Link, ""};
  return {};
}

}  // namespace durchsatz::os
