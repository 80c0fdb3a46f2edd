#pragma once

#include "os/owned_file.h"

namespace durchsatz::os {

// The process's mount table, opened for an event loop to watch for an exceptional condition
// (POLLPRI): the kernel raises it once whenever a file system is mounted or unmounted. Owns
// nothing where the table cannot be opened.
OwnedFile OpenMountChanges();

}  // namespace durchsatz::os
