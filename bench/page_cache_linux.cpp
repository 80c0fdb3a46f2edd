#include <fcntl.h>

#include "bench/os_linux.h"
#include "bench/page_cache.h"

namespace durchsatz {

// Dirty pages cannot be dropped, so they go to the medium first.
std::int32_t ForgetCachedPages(os::FileHandle file, bool& readMustBypass) {
  readMustBypass = false;
  if (const std::int32_t code = os::SyncFile(file)) return code;
  const int error = posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
  return error == 0 ? 0 : os::CodeOfFailedCall(error);
}

}  // namespace durchsatz
