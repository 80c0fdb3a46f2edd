/*
 * Decides whether the options need the transfer run, fills its plan from them, and reports on
 * stderr when its requests run in threads instead.
 */
#include "cli/transfers.h"

#include <cstdio>

namespace durchsatz {

bool WantsTransfers(const CliOptions& options) {
  const bool traced =
      !options.TracePath.empty() || !options.PlotPath.empty() || options.IntervalGiven;
  return options.QueueDepth > 1 || traced || options.RandomData;
}

// Callbacks and RandomData are not carried over; the plan keeps its defaults there.
TransferPlan PlanOf(const CliOptions& options) {
  TransferPlan plan;
  plan.Path = options.Path;
  plan.Blocks = options.Size;
  plan.QueueDepth = options.QueueDepth;
  plan.Sync = options.Sync;
  plan.Direct = options.Direct;
  return plan;
}

void SayEngineFallback(const EngineChoice& engine, int queueDepth) {
  std::fprintf(stderr, "durchsatz-cli: %s; die %d Anfragen laufen stattdessen in %d Threads.\n",
               engine.FallbackReason.c_str(), queueDepth, queueDepth);
}

}  // namespace durchsatz
