#pragma once

#include <span>

namespace durchsatz::os {

// Installs `handler` for each of the signal `numbers`. One handler runs at a time (each blocks the
// others), so that a second stop always finds the first one's mark; SA_RESTART keeps the transfer
// of the current block whole. No signal is reset to its default on the way: the handler ends the
// process itself on a second stop.
void CatchSignals(void (*handler)(int), std::span<const int> numbers);

// SIGINT, SIGTERM and SIGHUP for a program that serves an event loop, as the extended window
// does: the first of them makes the returned descriptor readable, so that the loop can end a
// run the way closing the window does, removing its file; a second one ends the process at
// once. -1 where the system would not give a pipe. Installed once; later calls return the
// same descriptor.
int StopSignalsDescriptor();

// 0 while no such signal came; else what a shell shows for a process it ended: 128 + the
// signal's number.
int StopSignalExitCode();

}  // namespace durchsatz::os
