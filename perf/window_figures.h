#pragma once

#include <string>

#include "bench/run.h"

namespace durchsatz::perf {

// The display work a run does before every block (the progress text, both lines repainted),
// timed block by block on a shown window; prints the median and p90 in µs.
void PrintDisplayCost(Display& window, int iterations);

// The rate a result line shows in MByte/s, or -1 when it shows none.
double RateOf(const std::string& line);

}  // namespace durchsatz::perf
