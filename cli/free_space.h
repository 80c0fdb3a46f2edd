#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/options.h"
#include "cli/report.h"

namespace durchsatz {

// What the file system holding a folder has, as its system reports it.
struct FreeSpace {
  std::int64_t AvailableBytes = 0;  // to this user
  std::int64_t TotalBytes = 0;
};

// 0, or the Windows error number of the failure with the system's own words in `reason`.
std::int32_t ReadFreeSpace(const std::string& folder, FreeSpace& space, std::string& reason);

// Left to other programs: 1 % of the file system, never more than this.
inline constexpr std::int64_t kFreeSpaceReserveCapBytes = std::int64_t{1} << 30;

// The blocks a "frei" run writes: the free space less the reserve, in whole blocks, at most
// the largest size; 0 when not even one block fits.
std::int64_t BlocksOfFreeSpace(const FreeSpace& space);

// Sets the size of a "frei" call from the free space of the test file's folder as it is now;
// a folder that cannot be asked or too little space ends the call as a failed run would,
// before anything is written.
std::optional<FailureRecord> TakeFreeSpace(CliOptions& options);

}  // namespace durchsatz
