/*
 * Brings a file's data onto the medium and drops its cached pages, whole or stretch by stretch.
 */
#include <fcntl.h>

#include <cerrno>

#include "os/os_linux.h"
#include "transfers/page_cache.h"

namespace durchsatz {

// Dirty pages cannot be dropped, so they go to the medium first.
os::IoStatus ForgetCachedPages(os::FileHandle file, bool& readMustBypass) {
  readMustBypass = false;
  if (const os::IoStatus synced = os::SyncFile(file); synced.Code != 0) return synced;
  // A length of 0 reaches to the end of the file. The call returns its error number instead of
  // setting errno.
  const int error = posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
  return error == 0 ? os::IoStatus{} : os::StatusOfFailedCall(error);
}

bool WritesBackInStretches() { return true; }

os::IoStatus WriteBackStretch(os::FileHandle file, std::int64_t offset, std::int64_t ahead,
                              std::int64_t bytes) {
  // The first call only starts writing; the second waits for its stretch.
  if (sync_file_range(file, ahead, bytes, SYNC_FILE_RANGE_WRITE) != 0 ||
      sync_file_range(
          file, offset, bytes,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
    return os::StatusOfFailedCall(errno);
  }
  return {};
}

}  // namespace durchsatz
