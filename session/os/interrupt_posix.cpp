#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "session/os/interrupt.h"

namespace durchsatz::session_os {
namespace {

// A shell's exit code for a process that a signal ended: this plus the signal's number.
constexpr int kEndedBySignal = 128;

constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile sig_atomic_t caughtSignal = 0;

// What the handler may touch: fixed storage, filled before it can run.
char immediateEndNotice[PATH_MAX + 128];
std::size_t immediateEndNoticeBytes = 0;

struct Temporary {
  std::atomic<bool> InUse{false};
  char Path[PATH_MAX] = {};
};
Temporary temporaries[4];

void EndAtOnce(int signal) {
  for (Temporary& temporary : temporaries) {
    if (temporary.InUse.load()) unlink(temporary.Path);
  }
  [[maybe_unused]] const ssize_t written =
      write(STDERR_FILENO, immediateEndNotice, immediateEndNoticeBytes);
  _exit(kEndedBySignal + signal);
}

// Only async-signal-safe calls in here. A closed pipe stops the run but never ends the
// process at once: every later write to it would raise the signal again.
void Catch(int signal) {
  if (signal == SIGPIPE) {
    if (caughtSignal == 0) caughtSignal = SIGPIPE;
    return;
  }
  if (caughtSignal != 0) EndAtOnce(signal);
  caughtSignal = signal;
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
  struct sigaction action {};
  action.sa_handler = Catch;
  // One handler at a time, so that a second stop always finds the first one's mark.
  sigemptyset(&action.sa_mask);
  for (const int signal : kStops) sigaddset(&action.sa_mask, signal);
  // SA_RESTART keeps the transfer of the current block whole. No signal is reset to its
  // default on the way: the handler ends the process itself on a second stop, after saying
  // what may stay.
  action.sa_flags = SA_RESTART;
  for (const int signal : kStops) sigaction(signal, &action, nullptr);
  // The write past the limit then fails with EFBIG, which the run explains.
  signal(SIGXFSZ, SIG_IGN);
}

int InterruptExitCode() { return caughtSignal == 0 ? 0 : kEndedBySignal + caughtSignal; }

void StopIfInterrupted() {
  if (caughtSignal != 0) throw Interrupted{};
}

void RemoveOnImmediateEnd(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (Temporary& temporary : temporaries) {
    if (temporary.InUse.load()) continue;
    std::memcpy(temporary.Path, path.c_str(), path.size() + 1);
    temporary.InUse.store(true);
    return;
  }
}

void ForgetOnImmediateEnd(const std::string& path) {
  for (Temporary& temporary : temporaries) {
    if (temporary.InUse.load() && path == temporary.Path) temporary.InUse.store(false);
  }
}

}  // namespace durchsatz::session_os
