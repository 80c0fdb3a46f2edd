#pragma once

#include <string>

#include "bench/run.h"
#include "session/verify_report.h"
#include "transfers/transfer_run.h"

namespace durchsatz {

// What a front end shows while the session's tests run: the two status lines of the window's
// and the queued run, the lines between the runs and the time-based phases' progress and
// results. The session words and composes; what it wants shown goes here, so it prints nothing
// itself.
class SessionDisplay : public Display {
 public:
  // The run `number` of `total` begins.
  virtual void StartRun(int number, int total) = 0;
  // The run's two status lines are final.
  virtual void Finish() = 0;
  // True when the display redraws its lines in place, as on a terminal.
  virtual bool Live() const = 0;
  // The lines that follow a verifying run's two result lines.
  virtual void ShowVerifyLines(const VerifyRecord& record) = 0;
  // The system's best engine was refused; `queueDepth` requests run in threads instead.
  virtual void ShowEngineFallback(const EngineChoice& engine, int queueDepth) = 0;
  // A time-based run's progress, standing where its next result will.
  virtual void ShowProgress(const std::string& text) = 0;
  // The share of the running phase, or of the test file's lay-out, done (0 to 1), given just
  // before its ShowProgress, for a bar beside the text.
  virtual void ShowShare(double) {}
  virtual void ClearProgress() = 0;
  // A line of a time-based run's results.
  virtual void ShowResultLine(const std::string& line) = 0;
};

}  // namespace durchsatz
