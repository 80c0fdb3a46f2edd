#pragma once

#include <cstdint>
#include <string>

#include "session/plan/test_plan.h"

namespace durchsatz {

// What only the options together can tell: a file smaller than a block, buffers beyond
// memory, options that the time-based phases do not take: the usage error, empty when there
// is none. Sets what the profile takes where the call says nothing: its size, its passes and
// the bypass of the cache.
std::string CheckAccessOptions(TestPlan& plan);

// Whether every worker's block per request in flight stays within kMaxBufferBytes.
bool BuffersFit(int threads, int queueDepth, std::int64_t blockBytes);

// Whether the call runs time-based phases rather than the run once over the file in 1 MiB
// blocks.
bool WantsTimedPhases(const TestPlan& plan);

}  // namespace durchsatz
