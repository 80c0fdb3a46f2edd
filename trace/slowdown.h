#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/run.h"

namespace durchsatz {

// Where a phase's rate fell for good, and the mean rates (blocks per second) before and after.
struct Slowdown {
  std::int64_t Position;  // blocks done when it fell
  double RateBefore;
  double RateAfter;
};

// How many blocks one smoothed rate spans: short enough to place a fall within a few percent
// of a phase, long enough that one slow block, or a queue's completions arriving in a bunch,
// does not make a rate of its own.
std::int64_t SmoothingBlocks(std::int64_t blocks);

// The rate over the window that ends at each block, for blocks from the window's size on.
std::vector<double> SmoothedRates(const std::vector<double>& seconds, std::int64_t window);

// A drive whose cache runs full: the smoothed rate falls below half the median smoothed rate of
// the phase's first tenth and stays there to the end, for at least a hundredth of the blocks,
// two windows and a second. A stall of the write-back in between or a slow last block recovers
// or is too short, and so is not a slowdown. `seconds` holds each block's completion time.
std::optional<Slowdown> FindSlowdown(const std::vector<double>& seconds);

// "Schreibrate fällt nach 14.800 MByte von 2.950 auf 480 MByte/s"
std::string SlowdownLine(Phase phase, const Slowdown& slowdown);

}  // namespace durchsatz
