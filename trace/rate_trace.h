#pragma once

#include <cstdint>
#include <vector>

#include "bench/run.h"
#include "trace/block_times.h"

namespace durchsatz {

// The completion times of one phase of one run, for the trace, the picture and the slowdown.
struct PhaseTrace {
  int Run;  // 1 for the first test of the call
  Phase Traced;
  std::vector<double> Seconds;  // each block's completion, from the phase's start
};

// Keeps the blocks' times of every run while it runs; what a failed or stopped run measured
// until then stays as well.
class RateTrace {
 public:
  void StartRun(int run, std::int64_t plannedBlocks);
  // A block of `phase` has completed: cheap enough for the timed span.
  void Completed(Phase phase, std::int64_t blocksDone, double seconds) {
    (phase == Phase::Write ? write_ : read_).Record(blocksDone, seconds);
  }
  // The phases of every run so far; a phase that recorded no block is left out.
  std::vector<PhaseTrace> Phases() const;

 private:
  void KeepCurrentRun();

  std::vector<PhaseTrace> done_;
  int run_ = 0;
  BlockTimes write_;
  BlockTimes read_;
};

}  // namespace durchsatz
