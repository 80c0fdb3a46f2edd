#include <sys/statvfs.h>

#include <cerrno>

#include "bench/os.h"
#include "bench/os_linux.h"
#include "cli/free_space.h"

namespace durchsatz {

std::int32_t ReadFreeSpace(const std::string& folder, FreeSpace& space, std::string& reason) {
  struct statvfs status {};
  if (statvfs(folder.c_str(), &status) != 0) {
    const int error = errno;
    const std::int32_t code = os::CodeOfFailedCall(error);
    reason = os::FailureReason();
    // A folder that is not there is a path not found, as the create would have said.
    return error == ENOENT || error == ENOTDIR ? 3 : code;
  }
  space.AvailableBytes = static_cast<std::int64_t>(status.f_bavail) * status.f_frsize;
  space.TotalBytes = static_cast<std::int64_t>(status.f_blocks) * status.f_frsize;
  return 0;
}

}  // namespace durchsatz
