#pragma once

#include <cstdint>

#include "os/os.h"

namespace durchsatz {

// Puts the open file's data on the medium and has the system forget its cached pages where
// it can, so that the next read comes from the medium. readMustBypass tells whether that
// read must still go past the cache for it. 0 or the system's error number.
os::IoStatus ForgetCachedPages(os::FileHandle file, bool& readMustBypass);

}  // namespace durchsatz
