/*
 * Words the end of a run for the user: what became of the files it made, and why it failed.
 * RemoveLeftovers deletes the files and records the outcome, which LeftoverLines turns into
 * sentences; FailureText and FailureLine word the failure itself.
 */
#include "session/run_end.h"

#include "bench/failures.h"
#include "bench/shown_path.h"
#include "os/io_codes.h"
#include "os/os.h"
#include "session/report.h"

namespace durchsatz {

Leftovers RemoveLeftovers(MadeFiles& made) {
  const Removal removal = made.RemoveAll();
  Leftovers left;
  left.Removed = removal.Removed;
  left.LeftAlone = removal.LeftAlone;
  left.FolderDetached = removal.FolderDetached;
  // Code 0 means nothing failed, and RemoveFailed stays unset. Otherwise the system's own reason
  // is preferred, with the general text for the code only where the system gives none.
  if (removal.Failure.Code != 0) {
    const std::string reason = os::ReasonText(removal.Failure.SystemError);
    left.RemoveFailed = reason.empty() ? IoErrorText(removal.Failure.Code) : reason;
  }
  return left;
}

std::string FailureText(const TestPlan& plan, const FailureReport& failure,
                        std::string_view bypassRefused) {
  // With direct access asked for, an unsupported operation is taken to mean the bypass, so the
  // caller's sentence replaces the general one and the system's reason is left out.
  if (plan.Direct && failure.IoCode == io::kNotSupported) return std::string(bypassRefused);
  return WithReason(failure.BoxText(), failure.Reason);
}

std::string FailureLine(const TestPlan& plan, const FailureReport& failure,
                        std::string_view bypassRefused) {
  return ShownPath(plan.Path) + ": " + FailureText(plan, failure, bypassRefused);
}

std::vector<std::string> LeftoverLines(const RunEnd& end, const std::string& aboutFile) {
  const Leftovers& left = end.Left;
  std::vector<std::string> lines;
  if (left.Removed == 1) {
    lines.push_back(aboutFile + "Die angelegte Testdatei wurde wieder gelöscht.");
  } else if (left.Removed > 1) {
    lines.push_back(aboutFile + "Die " + std::to_string(left.Removed) +
                    " angelegten Testdateien wurden wieder gelöscht.");
  }
  // A detached folder is tested first, since both cases carry a failed removal and only one
  // sentence should appear.
  if (left.RemoveFailed && left.FolderDetached) {
    lines.push_back(aboutFile + "Die Testdatei liegt noch auf dem ausgehängten Datenträger (" +
                    *left.RemoveFailed + ").");
  } else if (left.RemoveFailed) {
    lines.push_back(aboutFile + "Die Testdatei ließ sich nicht löschen: " + *left.RemoveFailed);
  }
  // A failure that already said so is not said twice.
  const bool saidLeftAlone = end.Failure && end.Failure->IoCode == io::kNotOurFile;
  if (left.LeftAlone > 0 && !saidLeftAlone) {
    lines.push_back(aboutFile + ErrorBoxText(IoErrorText(io::kNotOurFile)));
  }
  return lines;
}

}  // namespace durchsatz
