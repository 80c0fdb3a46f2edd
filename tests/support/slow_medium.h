#pragma once

#include <string>
#include <vector>

#include "tests/support/fuse_medium.h"

namespace durchsatz::testing {

// Our own FUSE file system (slow_fs) mounted on a temporary folder for the life of the object:
// files written at full speed up to `slowAfterMib`, then at `slowRate` MB/s (0: never slow).
// A file whose name holds "voll" refuses writes as a full medium does; `size` is what it
// claims of its size: "--endless" (more free bytes than 64 bits hold) or "--size-gib=N";
// `delayMicros` makes every read and write take that long, past the kernel's cache, and files
// named "…defekt…" fail their reads. Needs root and /dev/fuse.
class SlowMedium : public FuseMedium {
 public:
  SlowMedium(unsigned slowAfterMib, unsigned slowRate, const std::string& size = "",
             unsigned delayMicros = 0)
      : FuseMedium(DURCHSATZ_SLOW_FS, Options(slowAfterMib, slowRate, size, delayMicros)) {}

 private:
  static std::vector<std::string> Options(unsigned slowAfterMib, unsigned slowRate,
                                          const std::string& size, unsigned delayMicros) {
    std::vector<std::string> options{"--slow-after=" + std::to_string(slowAfterMib),
                                     "--slow-rate=" + std::to_string(slowRate),
                                     "--delay-us=" + std::to_string(delayMicros)};
    if (!size.empty()) options.push_back(size);
    return options;
  }
};

// The one kind of request that slow_fs makes take `delayMicros` each, past the kernel's cache,
// while the other is answered as fast as FUSE can.
enum class SlowRequests { Reads, Writes };

class LopsidedMedium : public FuseMedium {
 public:
  LopsidedMedium(SlowRequests slow, unsigned delayMicros)
      : FuseMedium(DURCHSATZ_SLOW_FS,
                   {"--slow-after=0", "--slow-rate=0",
                    std::string(slow == SlowRequests::Reads ? "--read" : "--write") +
                        "-delay-us=" + std::to_string(delayMicros)}) {}
};

}  // namespace durchsatz::testing
