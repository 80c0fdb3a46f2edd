#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/failure_report.h"
#include "bench/stop_token.h"
#include "os/os.h"
#include "session/plan/test_plan.h"
#include "session/report.h"
#include "session/run_end.h"
#include "session/timed_report.h"
#include "trace/rate_trace.h"
#include "transfers/transfer_run.h"

namespace durchsatz::toolbox {

// How far a run has come, handed to the window a few times a second.
struct RunProgress {
  Phase Running = Phase::Write;
  // Where no block completes: the flush after the write (Done counts the blocks flushed), or
  // the deletion after the read.
  std::optional<RunStep> Step;
  std::int64_t Done = 0;             // blocks of the running phase or step
  std::int64_t Planned = 0;          // blocks of each phase
  bool Checking = false;             // the read checks every sector
  std::string Suffix;                // " · 32 % · noch 0:01:12", empty in a step's first seconds
  std::vector<double> WriteSeconds;  // each block's completion so far, for the live curve
  std::vector<double> ReadSeconds;
  int Run = 1;  // of Runs, where the run is repeated
  int Runs = 1;
  // Time-based phases: the session's words for what runs ("RND4K Q1T1 Lesen: 1,2 von 5,0 s")
  // and its share done in percent; empty for the run once over the file.
  std::string Timed;
  int TimedPercent = 0;
};

// How a run of the extended window ended.
struct RunOutcome : RunEnd {
  TestPlan Options;  // as run: "frei" resolved to the blocks it wrote
  os::LocalDateTime Started{};
  std::optional<RunRecord> Record;      // set when the run completed, its last run where repeated
  std::vector<RunRecord> Runs;          // every completed run
  std::vector<TimedPhaseRecord> Timed;  // the time-based phases measured
  bool Stopped = false;

  bool Completed() const { return Record || (!Timed.empty() && !Stopped && !Failure); }
};

// The progress goes out at most this often, and at once when a phase or step begins or a phase
// has done its last block; the window draws its curve from it.
inline constexpr double kProgressSeconds = 0.25;

// One test as the command line runs it with the same options: the queued transfers, the
// pattern and its check, each block's time, each of options.Runs runs; or the time-based
// phases that the options ask for, as the session runs them. Runs on the caller's thread and
// reports through `progress` from there, counting the blocks the run has completed. `stop` is read
// at each completed block and between the stretches of the flush before a verifying read; a stopped
// or failed run removes the files it created. `seconds` is the steady clock of the progress and of
// the run.
RunOutcome RunToolboxTest(TestPlan options, const std::function<void(RunProgress)>& progress,
                          const StopToken& stop, const std::function<double()>& seconds);

}  // namespace durchsatz::toolbox
