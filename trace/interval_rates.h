#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace durchsatz {

// One stretch of a phase's clock: from Start to End in seconds from the phase's start, with
// the blocks done by its end and the rate within it (blocks per second).
struct Interval {
  double Start;
  double End;
  std::int64_t Done;
  double Rate;
};

// The phase cut into intervals of `length` seconds from its start to its last completed block;
// the last interval is shorter when the phase ends inside it. `seconds` holds the completion
// time of every block in order.
std::vector<Interval> IntervalsOf(const std::vector<double>& seconds, double length);

struct RatePercentiles {
  double P1, P50, P99;
};

// Of the intervals' rates. A last interval shorter than half the length counts only when it is
// the only one: its few blocks would otherwise stand for a whole interval.
std::optional<RatePercentiles> PercentilesOf(const std::vector<Interval>& intervals, double length);

}  // namespace durchsatz
