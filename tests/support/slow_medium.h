#pragma once

#include <string>
#include <vector>

#include "tests/support/fuse_medium.h"

namespace durchsatz::testing {

// Our own FUSE file system (slow_fs) mounted on a temporary folder for the life of the object:
// files written at full speed up to `slowAfterMib`, then at `slowRate` MB/s (0: never slow).
// A file whose name holds "voll" refuses writes as a full medium does; `size` is what it
// claims of its size: "--endless" (more free bytes than 64 bits hold) or "--size-gib=N".
// Needs root and /dev/fuse.
class SlowMedium : public FuseMedium {
 public:
  SlowMedium(unsigned slowAfterMib, unsigned slowRate, const std::string& size = "")
      : FuseMedium(DURCHSATZ_SLOW_FS, Options(slowAfterMib, slowRate, size)) {}

 private:
  static std::vector<std::string> Options(unsigned slowAfterMib, unsigned slowRate,
                                          const std::string& size) {
    std::vector<std::string> options{"--slow-after=" + std::to_string(slowAfterMib),
                                     "--slow-rate=" + std::to_string(slowRate)};
    if (!size.empty()) options.push_back(size);
    return options;
  }
};

}  // namespace durchsatz::testing
