/*
 * Keeps up to four paths in fixed storage, so that a stop handler can remove those files without
 * allocating. Ordinary code claims and frees the slots, and the InUse flag of each tells the
 * handler whether its path may be read.
 */
#include "session/os/immediate_end.h"

#include <atomic>
#include <cstring>
#include <string>

#include "session/os/interrupt.h"

namespace durchsatz::session_os {
namespace {

// Room for the longest path either system opens: PATH_MAX on Linux, more than Windows' 260
// characters in UTF-8.
constexpr std::size_t kPathBytes = 4096;

struct Temporary {
  std::atomic<bool> InUse{false};
  char Path[kPathBytes] = {};
};
Temporary temporaries[4];

}  // namespace

void RemoveOnImmediateEnd(const std::string& path) {
  // The terminating null needs room too: 4095 bytes is the longest path kept, and a longer one is
  // passed over without notice.
  if (path.size() >= kPathBytes) return;
  for (Temporary& temporary : temporaries) {
    if (temporary.InUse.load()) continue;
    std::memcpy(temporary.Path, path.c_str(), path.size() + 1);
    // Set last, so that a handler interrupting the copy skips the slot instead of reading half a
    // path.
    temporary.InUse.store(true);
    return;
  }
}

void ForgetOnImmediateEnd(const std::string& path) {
  for (Temporary& temporary : temporaries) {
    if (temporary.InUse.load() && path == temporary.Path) temporary.InUse.store(false);
  }
}

void RemoveKeptTemporaries(void (*remove)(const char* path)) {
  for (Temporary& temporary : temporaries) {
    if (temporary.InUse.load()) remove(temporary.Path);
  }
}

}  // namespace durchsatz::session_os
