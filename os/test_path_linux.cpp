#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "os/file_system_linux.h"
#include "os/folder_of.h"
#include "os/test_path.h"

namespace durchsatz::os {
namespace {

// Where the name itself is not there: the folders on its way decide. Walks outwards to the
// first that exists; the folders passed on the way are missing, or a file stands in their way.
TestPathCheck CheckWay(const std::string& path) {
  std::string missing;
  for (std::string folder = FolderOf(path);;) {
    struct stat status;
    if (stat(folder.c_str(), &status) == 0) {
      if (!S_ISDIR(status.st_mode)) return {TestPathKind::FileOnTheWay, folder};
      if (missing.empty()) return {};
      return {TestPathKind::MissingFolder, missing};
    }
    if (errno != ENOENT && errno != ENOTDIR) return {};
    if (errno == ENOENT) missing = folder;
    const std::string outer = FolderOf(folder);
    if (outer == folder) return {};
    folder = outer;
  }
}

TestPathKind KindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return TestPathKind::Folder;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return TestPathKind::Device;
  if (S_ISFIFO(mode)) return TestPathKind::Fifo;
  if (S_ISSOCK(mode)) return TestPathKind::Socket;
  return TestPathKind::Usable;
}

}  // namespace

TestPathCheck CheckTestPath(const std::string& path) {
  if (path.empty()) return {TestPathKind::Empty, ""};
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return {};
    if (const TestPathCheck way = CheckWay(path); way.Kind != TestPathKind::Usable) return way;
  } else {
    // A link to what no test can use is refused as that; any other as a link.
    const bool link = S_ISLNK(status.st_mode);
    if (link && stat(path.c_str(), &status) != 0) {
      if (errno != ENOENT) return {};  // a loop of links: the open names it
      status.st_mode = S_IFLNK;
    }
    if (const TestPathKind kind = KindOfMode(status.st_mode); kind != TestPathKind::Usable) {
      return {kind, ""};
    }
    if (link) return {TestPathKind::Link, ""};
  }
  if (OnPseudoFileSystem(path)) return {TestPathKind::KernelFileSystem, ""};
  if (OnDeviceFileSystem(path)) return {TestPathKind::InDeviceFolder, ""};
  return {};
}

}  // namespace durchsatz::os
