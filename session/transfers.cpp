/*
 * Derives from the options whether a run needs the transfer path and whether its test file may
 * have to be split, and fills the options' share of a TransferPlan.
 */
#include "session/transfers.h"

#include "os/os.h"

namespace durchsatz {

bool WantsTransfers(const TestPlan& options) {
  const bool traced =
      !options.TracePath.empty() || !options.PlotPath.empty() || options.IntervalGiven;
  return options.QueueDepth > 1 || traced || options.RandomData;
}

bool MayNeedSeveralFiles(const TestPlan& options) {
  const std::optional<std::int64_t> largest = os::LargestFileBytes(options.Path);
  // Counts whole blocks: room for 4.5 blocks counts as 4, so a Size of 5 may need a second file.
  return !largest || *largest / kBlockBytes < options.Size;
}

TransferPlan PlanOf(const TestPlan& options) {
  TransferPlan plan;
  plan.LargestFileBytes = os::LargestFileBytes(options.Path);
  plan.OverwriteAllowed = options.Overwrite;
  plan.Existing = options.Existing;
  plan.Path = options.Path;
  plan.Blocks = options.Size;
  plan.QueueDepth = options.QueueDepth;
  plan.Sync = options.Sync;
  plan.Direct = options.Direct;
  return plan;
}

}  // namespace durchsatz
