#include <exception>
#include <string>

#include "bench/failure_report.h"
#include "cli/console_display.h"
#include "cli/history_call.h"
#include "history/store.h"
#include "os/standard_streams.h"
#include "session/call.h"
#include "session/os/console.h"
#include "session/os/interrupt.h"
#include "session/plan/options.h"

namespace durchsatz {
namespace {

void Say(session_os::TextOutput& errors, const std::string& text) {
  errors.Write("durchsatz-cli: " + text + "\n");
}

// Output that did not arrive is a failure too, or a script reads a result that is not there.
// A pipe whose reader has gone keeps the code scripts knew from the signal, also where only
// the last output met it, after the run.
int CheckedOutput(session_os::StandardOutputs& outputs, int exitCode) {
  const bool outputLost = !outputs.Out->Flush();
  const bool readerGone = session_os::InterruptExitCode() == session_os::kReaderGoneExitCode;
  if (outputLost && !readerGone) Say(*outputs.Err, "Die Ausgabe ließ sich nicht schreiben.");
  const bool errorsLost = !outputs.Err->Flush();
  if (exitCode != kCallSucceeded) return exitCode;
  if (readerGone) return session_os::kReaderGoneExitCode;
  return outputLost || errorsLost ? kCallFailed : kCallSucceeded;
}

int Main(int argc, char** argv, session_os::StandardOutputs& outputs) {
  const CommandLine call = ParseOptions(argc, argv);
  if (call.Help) {
    outputs.Out->Write(HelpText());
    return kCallSucceeded;
  }
  if (call.Version) {
    outputs.Out->Write("durchsatz-cli " DURCHSATZ_VERSION "\n");
    return kCallSucceeded;
  }
  if (!call.Error.empty()) {
    Say(*outputs.Err, call.Error);
    outputs.Err->Write("Weitere Informationen mit „durchsatz-cli --help“.\n");
    return kCallBadUsage;
  }
  const history::History history = history::History::OfThisUser();
  if (call.History.What != HistoryRequest::Action::None)
    return RunHistoryCall(call, history, outputs);
  const session_os::LiveLines live = call.Plan.Json ? session_os::LiveLines::None : outputs.Live;
  ConsoleDisplay display(call.Plan.Path, call.Plan.SizeText, *outputs.Out, *outputs.Err, live);
  // A history that cannot take the run says so in one line; the run's outcome stands.
  const RunKeeper keep = [&](const std::string& runJson, bool stopped) {
    if (std::string failure = history.Keep(runJson, call.Plan.Path, stopped); !failure.empty()) {
      display.ShowFailure(failure);
    }
  };
  return RunCall(call.Plan, display, call.History.KeepRun ? keep : RunKeeper());
}

}  // namespace
}  // namespace durchsatz

int main(int argc, char** argv) {
  durchsatz::os::OpenMissingStandardStreams();
  durchsatz::session_os::StandardOutputs outputs = durchsatz::session_os::OpenStandardOutputs();
  try {
    return durchsatz::CheckedOutput(outputs, durchsatz::Main(argc, argv, outputs));
  } catch (const std::exception& failure) {
    durchsatz::Say(*outputs.Err, durchsatz::DescribeFailure(failure).Message);
    return durchsatz::kCallFailed;
  }
}
