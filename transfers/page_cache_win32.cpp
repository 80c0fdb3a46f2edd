#include "transfers/page_cache.h"

namespace durchsatz {

// Windows offers no call that drops one file's cached pages; a read without buffering
// reaches the medium all the same, once the data is there.
os::IoStatus ForgetCachedPages(os::FileHandle file, bool& readMustBypass) {
  readMustBypass = true;
  return os::SyncFile(file);
}

// Windows flushes a file only as a whole.
bool WritesBackInStretches() { return false; }

os::IoStatus WriteBackStretch(os::FileHandle, std::int64_t, std::int64_t, std::int64_t) {
  return {};
}

}  // namespace durchsatz
