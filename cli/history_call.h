#pragma once

#include "history/store.h"
#include "session/os/console.h"
#include "session/plan/options.h"

namespace durchsatz {

// A call of the kept runs instead of a test: the list (with --json the records), two runs
// compared, or one forgotten. Prints to standard output and, for what went wrong, standard
// error; returns the exit code (2 for a run that is not there).
int RunHistoryCall(const CommandLine& call, const history::History& history,
                   session_os::StandardOutputs& outputs);

}  // namespace durchsatz
