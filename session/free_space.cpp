/*
 * Turns the free space of the test file's folder into the size of the run. TakeFreeSpace reads the
 * space, has it converted to whole blocks and writes the result into the plan, or returns a
 * failure report and leaves the plan as it was.
 */
#include "session/free_space.h"

#include <algorithm>
#include <limits>

#include "bench/block_size.h"
#include "bench/failures.h"
#include "os/folder_of.h"
#include "os/os.h"
#include "session/report.h"

namespace durchsatz {
namespace {

// One hundredth of the whole file system, not of what is free, up to the cap.
std::int64_t ReserveBytes(const session_os::FreeSpace& space) {
  return std::min(space.TotalBytes / 100, kFreeSpaceReserveCapBytes);
}

FailureReport IoFailure(std::int32_t code, std::string reason) {
  return DescribeFailure(EInOutError(code, std::move(reason)));
}

}  // namespace

std::int64_t BlocksOfFreeSpace(const session_os::FreeSpace& space) {
  // The reserve can exceed what is available on a nearly full disk; the floor at 0 keeps the block
  // count from going negative.
  const std::int64_t usable = std::max<std::int64_t>(space.AvailableBytes - ReserveBytes(space), 0);
  return std::min<std::int64_t>(usable / kBlockBytes, std::numeric_limits<std::int32_t>::max());
}

std::optional<FailureReport> TakeFreeSpace(TestPlan& options) {
  session_os::FreeSpace space;
  if (const os::IoStatus read = session_os::ReadFreeSpace(os::FolderOf(options.Path), space);
      read.Code != 0) {
    return IoFailure(read.Code, os::ReasonText(read.SystemError));
  }
  const std::int64_t blocks = BlocksOfFreeSpace(space);
  if (blocks < 1) {
    return IoFailure(io::kShortWrite,
                     "frei sind " + ByteCount(static_cast<std::uint64_t>(space.AvailableBytes)) +
                         ", davon bleiben " +
                         ByteCount(static_cast<std::uint64_t>(ReserveBytes(space))) +
                         " als Reserve; ein Block braucht " + ByteCount(kBlockBytes));
  }
  // The narrowing loses nothing, because BlocksOfFreeSpace caps the count at the largest int32.
  options.Size = static_cast<std::int32_t>(blocks);
  options.SizeText = std::to_string(blocks);
  return std::nullopt;
}

}  // namespace durchsatz
