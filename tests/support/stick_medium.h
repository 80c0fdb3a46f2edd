#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fuse_medium.h"

namespace durchsatz::testing {

// What the stick (tests/support/stick_fs.cpp) is like.
struct StickShape {
  unsigned CapacityMib = 0;     // what it reports
  std::uint64_t FileLimit = 0;  // bytes one file may hold, as FAT32's 4 GiB - 1
  unsigned HoldsMib = 0;        // what it really keeps; 0: all it reports
  unsigned RateMbps = 0;        // writes paced to this; 0: as fast as FUSE goes
};

// A USB stick of our own mounted on a temporary folder for the life of the object: its files
// stop growing at a limit, it reports free space as a stick does and, holding less than it
// reports, it is a counterfeit. Needs root and /dev/fuse.
class StickMedium : public FuseMedium {
 public:
  explicit StickMedium(const StickShape& shape) : FuseMedium(DURCHSATZ_STICK_FS, Options(shape)) {}

 private:
  static std::vector<std::string> Options(const StickShape& shape) {
    return {"--capacity=" + std::to_string(shape.CapacityMib),
            "--file-limit=" + std::to_string(shape.FileLimit),
            "--holds=" + std::to_string(shape.HoldsMib),
            "--rate=" + std::to_string(shape.RateMbps)};
  }
};

}  // namespace durchsatz::testing
