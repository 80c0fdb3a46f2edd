#pragma once

#include <string_view>

#include "cli/options.h"

namespace durchsatz {

// --access, --block, --threads, --seconds, --mix and --profile: "--block 4K" and "--block=4K"
// alike. False when `word` is none of them; a bad value leaves its usage line in Error.
bool TakeAccessOption(CliOptions& options, std::string_view word, int& i, int argc, char** argv);

// What only the options together can tell: a file smaller than a block, buffers beyond
// memory, options that the time-based phases do not take. Sets the profile's size.
void CheckAccessOptions(CliOptions& options);

// Whether the call runs time-based phases rather than the run once over the file in 1 MiB
// blocks.
bool WantsTimedPhases(const CliOptions& options);

// The help's lines for these options.
const char* AccessOptionsHelp();

}  // namespace durchsatz
