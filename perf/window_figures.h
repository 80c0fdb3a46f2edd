#pragma once

#include <string>

#include "bench/run.h"

namespace durchsatz::perf {

// The display work a run does before every block (the progress text, both lines repainted),
// timed block by block on a shown window; prints the median and p90 in µs.
void PrintDisplayCost(Display& window, int iterations);

// The same display work inside a read of the cached file at `path` (at least `blocks` MiB),
// block by block as a run does it, after one pass that only reads; prints the medians in µs
// of the display, of a block read alone, and of a block read after its display. A display
// server that sleeps while a block is read must be woken for every block, which costs more
// than the same display in a tight loop.
void PrintDisplayCostWhileReading(Display& window, const std::string& path, int blocks);

// The rate a result line shows in MByte/s, or -1 when it shows none.
double RateOf(const std::string& line);

}  // namespace durchsatz::perf
