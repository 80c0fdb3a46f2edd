/*
 * Turns stop signals into a byte on a pipe that an event loop can watch, and keeps the first
 * signal's number for the exit code.
 */
#include "os/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace durchsatz::os {
namespace {

constexpr int kEndedBySignal = 128;
constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t caughtSignal = 0;
int pipeEnds[2] = {-1, -1};

// Only async-signal-safe calls in here.
void Catch(int signal) {
  if (caughtSignal != 0) _exit(kEndedBySignal + signal);
  caughtSignal = signal;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
}

}  // namespace

void CatchSignals(void (*handler)(int), std::span<const int> numbers) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int signal : numbers) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (const int signal : numbers) sigaction(signal, &action, nullptr);
}

int StopSignalsDescriptor() {
  if (pipeEnds[0] >= 0) return pipeEnds[0];
  // The pipe comes before the handlers, since Catch writes to it; non-blocking, so that this write
  // cannot hang. On failure no handler is installed.
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  CatchSignals(Catch, kStops);
  return pipeEnds[0];
}

// SIGINT, number 2, gives 130.
int StopSignalExitCode() { return caughtSignal == 0 ? 0 : kEndedBySignal + caughtSignal; }

}  // namespace durchsatz::os
