#include <signal.h>

#include "cli/os/interrupt.h"

namespace durchsatz::cli_os {
namespace {

// A shell's exit code for a process that a signal ended: this plus the signal's number.
constexpr int kEndedBySignal = 128;

volatile sig_atomic_t caughtSignal = 0;

void Catch(int signal) { caughtSignal = signal; }

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = Catch;
  sigemptyset(&action.sa_mask);
  // SA_RESTART keeps the transfer of the current block whole; SA_RESETHAND lets a second
  // signal end a process that hangs in the system (a slow fdatasync, say).
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int InterruptExitCode() { return caughtSignal == 0 ? 0 : kEndedBySignal + caughtSignal; }

void StopIfInterrupted() {
  if (caughtSignal != 0) throw Interrupted{};
}

}  // namespace durchsatz::cli_os
