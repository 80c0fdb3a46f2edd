#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "transfers/timed_phase.h"

namespace durchsatz {

// What one time-based phase does; the run adds the file, the time and the seed.
struct TimedPhaseShape {
  Access Order = Access::Random;
  std::int64_t BlockBytes = 4096;
  int QueueDepth = 1;
  int Threads = 1;
  int ReadPercent = 100;  // 0 writes only, 100 reads only, between: a mixed phase
};

// "RND4K Q32T1", "SEQ1M Q8T1": how drive reviews name a row.
std::string PhaseName(const TimedPhaseShape& shape);

struct TimedRunPlan {
  std::string Path;
  std::int64_t FileBytes = 0;
  bool Direct = false;
  double Seconds = 5;         // each phase
  bool OncePerBlock = false;  // each phase ends after one request per block, not after Seconds
  double PauseSeconds = 0;    // between phases, so that one phase's backlog does not bleed over
  std::uint64_t Seed = 1;
  std::vector<TimedPhaseShape> Phases;
  std::function<void()> Created;  // the test file exists and is the run's to remove
  // As TimedPhasePlan::Tick, with the phase's index; also called while the file is laid out
  // and between phases (index -1), so that a stop is seen there too.
  std::function<void(int phase, std::int64_t bytesDone, double seconds)> Tick;
  std::function<void(int phase, const TimedPhaseResult& result)> Measured;
  // Before a block is written in any phase; empty: fixed noise.
  std::function<void(std::int64_t block, std::span<std::byte> data)> Fill;
};

// Creates the test file, lays it out at its whole length (not timed: random writes into a
// file that grows would measure the file system's allocation), runs the phases on it one
// after another and deletes it. A failure ends the run with EInOutError; the file is closed
// and stays where the run stopped, for the caller to remove.
void RunTimedPhases(const TimedRunPlan& plan);

}  // namespace durchsatz
