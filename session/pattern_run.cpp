#include "session/pattern_run.h"

namespace durchsatz {

// As many ready blocks as requests in flight, so that the queue stays full.
PatternRun::PatternRun(const TestPlan& options)
    : pattern_(NewRunSeed(), options.Size, BestPath(), options.QueueDepth) {
  if (options.Verify) check_.emplace(pattern_);
}

void PatternRun::HookInto(TransferPlan& plan) {
  plan.Hooks.Fill = [this](std::int64_t block, std::span<std::byte>) {
    return pattern_.Prepare(block);
  };
  plan.Hooks.OwnBlocks = pattern_.ReadyBlocks();
  plan.Hooks.FillAhead = true;  // Prepare runs on any one thread at a time
  if (!check_) return;
  plan.Hooks.Check = [this](std::int64_t block, std::span<const std::byte> data) {
    check_->Check(block, data);
  };
  plan.Hooks.CheckAside = true;  // SectorCheck takes blocks in any order, from any thread
  plan.ReadFromMedium = true;
  plan.MediumReached = [this](bool readBypassesCache) { cacheBypassed_ = readBypassesCache; };
}

std::optional<VerifyRecord> PatternRun::Verified() const {
  if (!check_) return std::nullopt;
  return VerifyRecord{check_->Tally(), cacheBypassed_, std::nullopt};
}

}  // namespace durchsatz
