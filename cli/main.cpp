#include <cstdio>
#include <exception>
#include <string>

#include "bench/failure_report.h"
#include "cli/console_display.h"
#include "os/standard_streams.h"
#include "session/call.h"
#include "session/os/interrupt.h"
#include "session/os/os.h"
#include "session/plan/options.h"

namespace durchsatz {
namespace {

void Say(const std::string& text) { std::fprintf(stderr, "durchsatz-cli: %s\n", text.c_str()); }

// Output that did not arrive is a failure too, or a script reads a result that is not there.
// A pipe whose reader has gone keeps the code scripts knew from the signal, also where only
// the last output met it, after the run.
int CheckedOutput(int exitCode) {
  const bool outputLost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const bool readerGone = session_os::InterruptExitCode() == session_os::kReaderGoneExitCode;
  if (outputLost && !readerGone) Say("Die Ausgabe ließ sich nicht schreiben.");
  const bool errorsLost = std::fflush(stderr) != 0 || std::ferror(stderr) != 0;
  if (exitCode != kCallSucceeded) return exitCode;
  if (readerGone) return session_os::kReaderGoneExitCode;
  return outputLost || errorsLost ? kCallFailed : kCallSucceeded;
}

int Main(int argc, char** argv) {
  session_os::UseUtf8Console();
  const CommandLine call = ParseOptions(argc, argv);
  if (call.Help) {
    std::fputs(HelpText().c_str(), stdout);
    return kCallSucceeded;
  }
  if (call.Version) {
    std::printf("durchsatz-cli %s\n", DURCHSATZ_VERSION);
    return kCallSucceeded;
  }
  if (!call.Error.empty()) {
    Say(call.Error);
    std::fputs("Weitere Informationen mit „durchsatz-cli --help“.\n", stderr);
    return kCallBadUsage;
  }
  const bool live = !call.Plan.Json && session_os::OutputIsLiveTerminal();
  ConsoleDisplay display(call.Plan.Path, call.Plan.SizeText, stdout, live);
  return RunCall(call.Plan, display);
}

}  // namespace
}  // namespace durchsatz

int main(int argc, char** argv) {
  durchsatz::os::OpenMissingStandardStreams();
  try {
    return durchsatz::CheckedOutput(durchsatz::Main(argc, argv));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "durchsatz-cli: %s\n",
                 durchsatz::DescribeFailure(failure).Message.c_str());
    return durchsatz::kCallFailed;
  }
}
