#include <windows.h>

#include <atomic>

#include "cli/os/interrupt.h"

namespace durchsatz::cli_os {
namespace {

// Set from the thread on which Windows calls the handler; read by the run between blocks.
std::atomic<int> exitCode{0};

constexpr int kInterruptedByUser = 130;  // as after SIGINT elsewhere
constexpr int kTerminated = 143;         // as after SIGTERM
constexpr DWORD kCloseGraceMilliseconds = 4500;

// Windows ends the process once the handler returns from these, whatever it answers.
bool EndsTheProcess(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

// The first request stops the run at its next block; a second ends the process as Windows
// would, in case it hangs in a slow flush. A closed console grants about five seconds: the
// handler holds the process that long, so the run can remove its test file and exit itself.
BOOL WINAPI Catch(DWORD event) {
  const int code = event == CTRL_C_EVENT ? kInterruptedByUser : kTerminated;
  int none = 0;
  const bool first = exitCode.compare_exchange_strong(none, code);
  if (EndsTheProcess(event)) Sleep(kCloseGraceMilliseconds);
  return first ? TRUE : FALSE;
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(Catch, TRUE); }

int InterruptExitCode() { return exitCode.load(); }

void StopIfInterrupted() {
  if (exitCode.load() != 0) throw Interrupted{};
}

}  // namespace durchsatz::cli_os
