#pragma once

namespace durchsatz::cli_os {

// Ctrl-C and SIGTERM stop a run at its next block instead of ending the process at once, so
// that the test file it wrote can be removed. A second one ends the process as usual.
void CatchInterrupts();

// 0 while nobody asked to stop; else the exit code that says why (130 for Ctrl-C).
int InterruptExitCode();

// Leaves the run as an exception once a stop was asked for.
struct Interrupted {};
void StopIfInterrupted();

}  // namespace durchsatz::cli_os
