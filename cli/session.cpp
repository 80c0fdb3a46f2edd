#include "cli/session.h"

#include <algorithm>

#include "bench/failure_report.h"
#include "bench/failures.h"
#include "bench/run.h"
#include "os/os.h"
#include "session/os/interrupt.h"
#include "session/os/os.h"
#include "session/pattern_run.h"
#include "session/transfers.h"
#include "transfers/file_pieces.h"

namespace durchsatz {
namespace {

double SteadyDays() { return os::MonotonicDays(); }

// The queued run with the same callbacks as the window's; the engine it got goes to the JSON,
// and a fallback is said once per call. False when a stop ended it.
bool RunQueued(ConsoleDisplay& display, const TestPlan& options, const RunOptions& run,
               SessionOutcome& outcome, RateTrace& trace, PatternRun* pattern, MadeFiles& made) {
  TransferPlan plan = PlanOf(options);
  plan.FileCreated = [&](const MadeFile& file) {
    made.Add(file);
    outcome.Files = std::max(outcome.Files, made.Count());
  };
  // A run that only needs the transfer run for its several files keeps no times, as the
  // window's run would not.
  if (WantsTransfers(options)) {
    plan.Hooks.Completed = [&trace](Phase phase, std::int64_t blocksDone, double seconds) {
      trace.Completed(phase, blocksDone, seconds);
    };
  }
  if (pattern != nullptr) pattern->HookInto(plan);
  plan.Created = run.Created;
  plan.BeforeRead = run.BeforeRead;
  plan.Measured = run.Measured;
  plan.Stop = run.Stop;
  plan.EngineChosen = [&](const EngineChoice& engine) {
    if (!engine.FallbackReason.empty() && outcome.Engine != engine.Name) {
      SayEngineFallback(engine, options.QueueDepth);
    }
    outcome.Engine = engine.Name;
  };
  return RunTransfers(display, plan, SteadyDays);
}

// Runs one test on the steady clock; the lines are those the window's status lines show.
// Ctrl-C and its kin end it early, its files left in `made`, and it returns std::nullopt.
std::optional<RunRecord> RunOnce(ConsoleDisplay& display, const TestPlan& options, MadeFiles& made,
                                 SessionOutcome& outcome, RateTrace& trace) {
  RunRecord record;
  RunOptions run;
  run.Stop = &session_os::InterruptStop();
  run.Sync = options.Sync;
  run.Direct = options.Direct;
  run.Existing = options.Existing;
  run.BeforeRead = [&](const std::string& path) {
    record.CachedBeforeRead = session_os::CachedFraction(path);
  };
  run.Measured = [&](const PhaseResult& result) {
    PhaseFigures& phase = result.Ended == Phase::Write ? record.Write : record.Read;
    phase.Seconds = result.ElapsedDays * kSecondsPerDay;
    phase.Rate = result.Rate;
  };
  bool completed = false;
  if (WantsTransfers(options) || MayNeedSeveralFiles(options)) {
    std::optional<PatternRun> pattern;
    if (options.RandomData) pattern.emplace(options);
    completed =
        RunQueued(display, options, run, outcome, trace, pattern ? &*pattern : nullptr, made);
    if (pattern) record.Verified = pattern->Verified();
    if (record.Verified) record.Verified->CachedAfterDrop = record.CachedBeforeRead;
  } else {
    run.Created = [&](const MadeFile& file) {
      made.Add(file);
      outcome.Files = std::max(outcome.Files, 1);
      outcome.Engine = "sync";
    };
    completed = RunTest(display, run, SteadyDays);
  }
  if (!completed) return std::nullopt;
  made = MadeFiles();  // the run deleted them
  return record;
}

}  // namespace

SessionOutcome RunSession(const TestPlan& options, ConsoleDisplay& display) {
  SessionOutcome outcome;
  MadeFiles made;
  RateTrace trace;
  try {
    const StopToken& stop = session_os::InterruptStop();
    for (int i = 1; i <= options.Runs && !stop.Requested(); ++i) {
      display.StartRun(i, options.Runs);
      trace.StartRun(i, WantsTransfers(options) ? options.Size : 0);
      std::optional<RunRecord> record = RunOnce(display, options, made, outcome, trace);
      if (!record) break;
      outcome.Runs.push_back(std::move(*record));
      if (!options.Json) {
        display.Finish();
        if (outcome.Runs.back().Verified) PrintVerifyLines(*outcome.Runs.back().Verified);
      }
    }
  } catch (const Exception& failure) {
    outcome.Failure = DescribeFailure(failure);
  }
  outcome.Traces = trace.Phases();
  outcome.InterruptExitCode = session_os::InterruptExitCode();
  const bool ended = outcome.Failure || outcome.InterruptExitCode != 0;
  if (ended && display.Live()) display.Finish();
  if (ended) outcome.Left = RemoveLeftovers(made);
  return outcome;
}

}  // namespace durchsatz
