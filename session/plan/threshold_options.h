#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/plan/test_plan.h"

namespace durchsatz {

// Reads a rate in MByte/s ("500", "412,5") that --min-write or --min-read demands into `into`.
// The usage error, naming `option`; empty when it was taken.
std::string TakeRateDemand(std::optional<double>& into, std::string_view option,
                           std::string_view text);

// Reads "RND4K Q1T1=8000" into `into`: a row and a number above 0, IOPS or µs. The usage error,
// naming `option`; empty when it was taken. Whether the call measures the row is told later,
// when the call is whole (CheckDemandRows).
std::string TakeRowDemand(std::vector<RowThreshold>& into, std::string_view option,
                          std::string_view text);

// The rows the call's time-based phases or profile measure, in their order; none for the run
// once over the file. The plan must be checked (CheckAccessOptions), so the profile's preset
// and shape are what the run will take.
std::vector<std::string> MeasuredRows(const TestPlan& plan);

// A row demand on a call that measures no rows, or on a row it does not measure: the usage
// error; empty when every demand names a row of the call.
std::string CheckDemandRows(const TestPlan& plan);

}  // namespace durchsatz
