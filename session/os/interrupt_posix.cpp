#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "os/stop_signals.h"
#include "session/os/immediate_end.h"
#include "session/os/interrupt.h"

namespace durchsatz::session_os {
namespace {

// A shell's exit code for a process that a signal ended: this plus the signal's number.
constexpr int kEndedBySignal = 128;

constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile sig_atomic_t caughtSignal = 0;
StopToken interruptStop;

// What the handler may touch: fixed storage, filled before it can run.
char immediateEndNotice[PATH_MAX + 128];
std::size_t immediateEndNoticeBytes = 0;

void Remove(const char* path) { unlink(path); }

void EndAtOnce(int signal) {
  RemoveKeptTemporaries(Remove);
  [[maybe_unused]] const ssize_t written =
      write(STDERR_FILENO, immediateEndNotice, immediateEndNoticeBytes);
  _exit(kEndedBySignal + signal);
}

// Only async-signal-safe calls in here. A closed pipe stops the run but never ends the
// process at once: every later write to it would raise the signal again.
void Catch(int signal) {
  if (signal == SIGPIPE) {
    if (caughtSignal == 0) caughtSignal = SIGPIPE;
    interruptStop.Request();
    return;
  }
  if (caughtSignal != 0) EndAtOnce(signal);
  caughtSignal = signal;
  interruptStop.Request();
}

void PrepareNotice(const std::string& testFile) {
  const std::string notice =
      "durchsatz-cli: " + testFile + ": Sofort beendet; die Testdatei bleibt womöglich zurück.\n";
  immediateEndNoticeBytes = std::min(notice.size(), sizeof immediateEndNotice);
  std::memcpy(immediateEndNotice, notice.data(), immediateEndNoticeBytes);
}

}  // namespace

void CatchInterrupts(const std::string& testFile) {
  PrepareNotice(testFile);
  os::CatchSignals(Catch, kStops);
  // The write past the limit then fails with EFBIG, which the run explains.
  signal(SIGXFSZ, SIG_IGN);
}

int InterruptExitCode() { return caughtSignal == 0 ? 0 : kEndedBySignal + caughtSignal; }

const StopToken& InterruptStop() { return interruptStop; }

}  // namespace durchsatz::session_os
