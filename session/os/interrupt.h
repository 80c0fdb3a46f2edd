#pragma once

#include <string>

#include "bench/stop_token.h"

namespace durchsatz::session_os {

// Every way a user or the system ends a run stops it at its next block instead of ending the
// process at once, so that the files it made can be removed: Ctrl-C, SIGTERM and SIGHUP (a
// closed terminal), and on Windows the console's Ctrl-C, Ctrl-Break and close. A write to a
// pipe whose reader has gone fails instead of ending the process (SIGPIPE), and stops the run
// too. A file that outgrows the process's limit (ulimit -f) gets the write's "file too large"
// instead of SIGXFSZ, which the run handles as any file system's limit. A second Ctrl-C,
// SIGTERM or SIGHUP ends the process at once, naming `testFile` (as a message shows it),
// which may then stay.
void CatchInterrupts(const std::string& testFile);

// 0 while nobody asked to stop; else the exit code that says why: 130 for Ctrl-C, 143 for
// SIGTERM, 129 for SIGHUP, 141 for a closed pipe, as the shell shows a process those signals
// ended.
int InterruptExitCode();

inline constexpr int kReaderGoneExitCode = 141;  // 128 + SIGPIPE, also on Windows

// The token that each of those sets, for the runs to read.
const StopToken& InterruptStop();

// A file of ours that the immediate end (the second stop) removes too: an output's temporary
// name, which nothing else would ever clean up. At most a few at a time.
void RemoveOnImmediateEnd(const std::string& path);
void ForgetOnImmediateEnd(const std::string& path);

}  // namespace durchsatz::session_os
