#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/run.h"

namespace durchsatz {

// Where a phase's rate fell for good, and the rates (blocks per second) of the level before
// and of the level after.
struct Slowdown {
  std::int64_t Position;  // blocks done when it fell
  double RateBefore;
  double RateAfter;
};

// The first fall a reader of the curve sees: the phase's curve of blocks over time is cut into
// stretches of one level each, and the rate falls by at least a quarter from one stretch to
// the next, below the rate since the phase's start, and stays down to the end of the phase or
// for a fifth of its blocks, and for at least a second. Blocks that complete together (a
// queue's bunch) are measured as one step, so the answer does not depend on the queue's depth.
// `seconds` holds each block's completion time. Linear in the blocks for a curve of a few
// levels, and never worse than fifty passes over them.
std::optional<Slowdown> FindSlowdown(const std::vector<double>& seconds);

// "Schreibrate fällt nach 14.800 MByte von 2.950 auf 480 MByte/s"
std::string SlowdownLine(Phase phase, const Slowdown& slowdown);

}  // namespace durchsatz
