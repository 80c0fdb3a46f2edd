#pragma once

#include <functional>
#include <string>

#include "session/plan/options.h"
#include "session/session_display.h"

namespace durchsatz {

// The codes a call ends with, which scripts read.
constexpr int kCallSucceeded = 0;
constexpr int kCallFailed = 1;
constexpr int kCallBadUsage = 2;
constexpr int kCallMediumDamaged = 3;   // --verify found sectors that did not come back intact
constexpr int kCallBelowThreshold = 4;  // a figure fell short of a threshold the call gave

// What a call shows besides its tests: the report on the output, and on standard error why
// it failed or stopped and what the reader should know about its results.
class CallDisplay : public SessionDisplay {
 public:
  // A line of the report, or the JSON report whole.
  virtual void ShowReportLine(const std::string& line) = 0;
  // Why something failed, was refused or was stopped.
  virtual void ShowFailure(const std::string& text) = 0;
  // A note on how far the results can be trusted.
  virtual void ShowNote(const std::string& note) = 0;
  // The report so far reaches its reader before the lines on standard error that follow.
  virtual void FlushReport() = 0;
};

// Takes the object --json prints of a run that ran, completed, failed or stopped (`stopped`),
// for the front end to keep.
using RunKeeper = std::function<void(const std::string& runJson, bool stopped)>;

// Runs the call `plan` asks for, from the look at its files to the last line of its report,
// and returns the code it ends with. A call refused before its run keeps nothing.
int RunCall(const TestPlan& plan, CallDisplay& display, const RunKeeper& keep = {});

}  // namespace durchsatz
