#include <fcntl.h>

#include "os/os_linux.h"
#include "transfers/page_cache.h"

namespace durchsatz {

// Dirty pages cannot be dropped, so they go to the medium first.
os::IoStatus ForgetCachedPages(os::FileHandle file, bool& readMustBypass) {
  readMustBypass = false;
  if (const os::IoStatus synced = os::SyncFile(file); synced.Code != 0) return synced;
  const int error = posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
  return error == 0 ? os::IoStatus{} : os::StatusOfFailedCall(error);
}

}  // namespace durchsatz
