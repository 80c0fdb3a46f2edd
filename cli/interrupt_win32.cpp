#include <windows.h>

#include <atomic>

#include "cli/interrupt.h"

namespace durchsatz {
namespace {

// Set from the thread on which Windows calls the handler; read by the run between blocks.
std::atomic<int> exitCode{0};

constexpr int kInterruptedByUser = 130;  // as after SIGINT elsewhere
constexpr int kTerminated = 143;         // as after SIGTERM

// The first request stops the run at its next block; a second ends the process as Windows
// would, in case it hangs in a slow flush.
BOOL WINAPI Catch(DWORD event) {
  const int code = event == CTRL_C_EVENT ? kInterruptedByUser : kTerminated;
  int none = 0;
  return exitCode.compare_exchange_strong(none, code) ? TRUE : FALSE;
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(Catch, TRUE); }

int InterruptExitCode() { return exitCode.load(); }

void StopIfInterrupted() {
  if (exitCode.load() != 0) throw Interrupted{};
}

}  // namespace durchsatz
