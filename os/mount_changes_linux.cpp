#include <fcntl.h>

#include "os/mount_changes.h"

namespace durchsatz::os {

// The kernel clears the condition for this open file in the poll that reports it, so the
// watcher never needs to read the table through it.
OwnedFile OpenMountChanges() {
  return OwnedFile(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
}

}  // namespace durchsatz::os
