/*
 * Stores block times per run and phase: the current run fills write_ and read_, and starting the
 * next moves what they hold into done_.
 */
#include "trace/rate_trace.h"

namespace durchsatz {

void RateTrace::StartRun(int run, std::int64_t plannedBlocks) {
  // Must come before run_ changes, or the old times would be filed under the new number.
  KeepCurrentRun();
  run_ = run;
  write_ = BlockTimes(plannedBlocks);
  read_ = BlockTimes(plannedBlocks);
}

void RateTrace::KeepCurrentRun() {
  if (write_.Count() > 0) done_.push_back({run_, Phase::Write, write_.Seconds()});
  if (read_.Count() > 0) done_.push_back({run_, Phase::Read, read_.Seconds()});
  write_ = BlockTimes();
  read_ = BlockTimes();
}

std::vector<PhaseTrace> RateTrace::Phases() const {
  // Works on a copy and leaves the current run's times in place, so it can be called repeatedly
  // while a run goes on.
  std::vector<PhaseTrace> phases = done_;
  if (write_.Count() > 0) phases.push_back({run_, Phase::Write, write_.Seconds()});
  if (read_.Count() > 0) phases.push_back({run_, Phase::Read, read_.Seconds()});
  return phases;
}

}  // namespace durchsatz
