#pragma once

#include <cstdint>

#include "os/os.h"

namespace durchsatz {

// Puts the open file's data on the medium and has the system forget its cached pages where
// it can, so that the next read comes from the medium. readMustBypass tells whether that
// read must still go past the cache for it. 0 or the system's error number.
os::IoStatus ForgetCachedPages(os::FileHandle file, bool& readMustBypass);

// Whether WriteBackStretch does anything here: false where a file is flushed only as a whole.
bool WritesBackInStretches();

// Starts the write-back of the next stretch, [`ahead`, `ahead` + `bytes`), and waits until
// the one before it, [`offset`, `offset` + `bytes`), is on the medium: a flush of many
// gigabytes done in stretches that each take a moment, so that a stop is seen in between while
// the medium stays busy. Where the system has no such call nothing happens, and
// ForgetCachedPages flushes it all.
os::IoStatus WriteBackStretch(os::FileHandle file, std::int64_t offset, std::int64_t ahead,
                              std::int64_t bytes);

}  // namespace durchsatz
