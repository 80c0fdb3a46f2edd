#pragma once

#include <cstdint>
#include <string>

#include "session/test_plan.h"

namespace durchsatz {

// The bounds of --block and --threads.
inline constexpr std::int64_t kMinBlockBytes = 512;
inline constexpr std::int64_t kMaxBlockBytes = std::int64_t{64} << 20;
inline constexpr int kMaxThreads = 64;

// What only the options together can tell: a file smaller than a block, buffers beyond
// memory, options that the time-based phases do not take: the usage error, empty when there
// is none. Sets the profile's size.
std::string CheckAccessOptions(TestPlan& plan);

// Whether the call runs time-based phases rather than the run once over the file in 1 MiB
// blocks.
bool WantsTimedPhases(const TestPlan& plan);

}  // namespace durchsatz
