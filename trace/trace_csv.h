#pragma once

#include <string>
#include <vector>

#include "trace/rate_trace.h"

namespace durchsatz {

// The trace file: a header row, then one row per interval of `length` seconds of each phase:
// run, phase (write, read), start and end in seconds from the phase's start, MByte done at
// the end, MByte/s within. Comma-separated, decimal points, whatever the user's language.
std::string TraceCsv(const std::vector<PhaseTrace>& phases, double length);

}  // namespace durchsatz
