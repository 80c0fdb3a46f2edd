#pragma once

#include <optional>

#include "session/plan/test_plan.h"
#include "session/verify_report.h"
#include "transfers/sector_check.h"
#include "transfers/sector_pattern.h"
#include "transfers/transfer_run.h"

namespace durchsatz {

// The sector pattern of one run with --data random, and with --verify its check: a fresh
// seed for every run, so that no run can pass on what an earlier one left on the medium.
class PatternRun {
 public:
  explicit PatternRun(const TestPlan& options);
  PatternRun(const PatternRun&) = delete;
  PatternRun& operator=(const PatternRun&) = delete;

  // The plan fills each block with the pattern and, verifying, checks each block read from
  // the medium.
  void HookInto(TransferPlan& plan);
  // What the read found; std::nullopt without --verify.
  std::optional<VerifyRecord> Verified() const;

 private:
  SectorPattern pattern_;
  std::optional<SectorCheck> check_;
  bool cacheBypassed_ = false;
};

}  // namespace durchsatz
