#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "session/os/immediate_end.h"
#include "session/os/interrupt.h"

namespace durchsatz::session_os {
namespace {

// Set from the thread on which Windows calls the handler, before the token.
std::atomic<int> exitCode{0};

constexpr int kInterruptedByUser = 130;  // as after SIGINT elsewhere
constexpr int kTerminated = 143;         // as after SIGTERM: Ctrl-Break, the console closed
constexpr DWORD kCloseGraceMilliseconds = 4500;

// Filled before the handler can run, read by it.
char immediateEndNotice[MAX_PATH * 4 + 128];
DWORD immediateEndNoticeBytes = 0;

StopToken interruptStop;

// Windows ends the process once the handler returns from these, whatever it answers.
bool EndsTheProcess(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

void Remove(const char* path) { DeleteFileA(path); }

// The run holds the main thread, perhaps in a slow flush: the process ends here, the
// outputs' temporaries removed, the test file named.
void EndAtOnce(int code) {
  RemoveKeptTemporaries(Remove);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), immediateEndNotice, immediateEndNoticeBytes, &written,
            nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
}

// The first request stops the run at its next block; a second ends the process at once. A
// closed console grants about five seconds: the handler holds the process that long, so the
// run can remove its test file and exit itself.
BOOL WINAPI Catch(DWORD event) {
  const int code = event == CTRL_C_EVENT ? kInterruptedByUser : kTerminated;
  int none = 0;
  if (!exitCode.compare_exchange_strong(none, code)) EndAtOnce(code);
  interruptStop.Request();
  if (EndsTheProcess(event)) Sleep(kCloseGraceMilliseconds);
  return TRUE;
}

void PrepareNotice(const std::string& testFile) {
  const std::string notice =
      "durchsatz-cli: " + testFile + ": Sofort beendet; die Testdatei bleibt womöglich zurück.\n";
  const std::size_t bytes = std::min(notice.size(), sizeof immediateEndNotice);
  std::memcpy(immediateEndNotice, notice.data(), bytes);
  immediateEndNoticeBytes = static_cast<DWORD>(bytes);
}

}  // namespace

void CatchInterrupts(const std::string& testFile) {
  PrepareNotice(testFile);
  SetConsoleCtrlHandler(Catch, TRUE);
}

int InterruptExitCode() { return exitCode.load(); }

const StopToken& InterruptStop() { return interruptStop; }

}  // namespace durchsatz::session_os
