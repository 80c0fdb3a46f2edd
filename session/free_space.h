#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bench/failure_report.h"
#include "session/os/os.h"
#include "session/plan/test_plan.h"

namespace durchsatz {

// The blocks a "frei" run writes: the free space less the reserve, in whole blocks, at most
// the largest size; 0 when not even one block fits.
std::int64_t BlocksOfFreeSpace(const session_os::FreeSpace& space);

// Sets the size of a "frei" call from the free space of the test file's folder as it is now;
// a folder that cannot be asked or too little space ends the call as a failed run would,
// before anything is written.
std::optional<FailureReport> TakeFreeSpace(TestPlan& options);

}  // namespace durchsatz
