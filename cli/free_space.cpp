/*
 * Derives the size of a run from the free space around the test file. The space is read for the
 * file's folder, reduced by a reserve and rounded down to whole blocks. Failures come back as a
 * record, and the options are then left untouched.
 */
#include "cli/free_space.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "bench/failures.h"
#include "bench/run.h"

namespace durchsatz {
namespace {

constexpr std::int32_t kTooLittleSpace = 101;  // the code of a write that found the disk full

// A bare file name has no parent path; "." stands for the current folder.
std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// The cap takes over once the file system exceeds 100 GiB.
std::int64_t ReserveBytes(const FreeSpace& space) {
  return std::min(space.TotalBytes / 100, kFreeSpaceReserveCapBytes);
}

FailureRecord IoFailure(std::int32_t code, std::string reason) {
  return {"EInOutError", code, ErrorBoxText(IoErrorText(code)), std::move(reason)};
}

}  // namespace

std::int64_t BlocksOfFreeSpace(const FreeSpace& space) {
  // Less space than the reserve counts as none, not as a negative size.
  const std::int64_t usable = std::max<std::int64_t>(space.AvailableBytes - ReserveBytes(space), 0);
  // The upper bound keeps the cast to 32 bits in TakeFreeSpace from losing digits.
  return std::min<std::int64_t>(usable / kBlockBytes, std::numeric_limits<std::int32_t>::max());
}

std::optional<FailureRecord> TakeFreeSpace(CliOptions& options) {
  FreeSpace space;
  std::string reason;
  if (const std::int32_t code = ReadFreeSpace(FolderOf(options.Path), space, reason)) {
    return IoFailure(code, reason);
  }
  const std::int64_t blocks = BlocksOfFreeSpace(space);
  if (blocks < 1) {
    return IoFailure(kTooLittleSpace, "frei sind " + std::to_string(space.AvailableBytes) +
                                          " Bytes, davon bleiben " +
                                          std::to_string(ReserveBytes(space)) +
                                          " als Reserve; ein Block braucht 1048576");
  }
  options.Size = static_cast<std::int32_t>(blocks);
  options.SizeText = std::to_string(blocks);
  return std::nullopt;
}

}  // namespace durchsatz
