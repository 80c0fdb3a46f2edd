#include "session/test_series.h"

#include <algorithm>

#include "bench/failure_report.h"
#include "bench/failures.h"
#include "bench/phase_span.h"
#include "bench/run.h"
#include "os/os.h"
#include "session/one_test.h"
#include "session/os/interrupt.h"
#include "session/os/os.h"
#include "session/transfers.h"
#include "transfers/file_pieces.h"

namespace durchsatz {
namespace {

double SteadyDays() { return os::MonotonicDays(); }

// What the command line's runs are given: their own trace, the steady clock, Ctrl-C's stop.
struct SeriesHooks {
  const SessionHooks& Given;
  RateTrace& Trace;
  const StopToken& Stop;
  bool AllQueued;  // a front end follows each block
};

// The queued run with the same callbacks as the window's; the engine it got goes to the JSON,
// and a fallback is said once per call. std::nullopt when a stop ended it.
std::optional<RunRecord> RunQueued(SessionDisplay& display, const TestPlan& options,
                                   SessionOutcome& outcome, const SeriesHooks& series,
                                   MadeFiles& made) {
  QueuedTestHooks hooks;
  hooks.Stop = &series.Stop;
  hooks.Completed = series.Given.Completed;
  hooks.Stepped = series.Given.Stepped;
  hooks.FileCreated = [&](const MadeFile& file) {
    made.Add(file);
    outcome.Files = std::max(outcome.Files, made.Count());
  };
  hooks.EngineChosen = [&](const EngineChoice& engine) {
    if (!engine.FallbackReason.empty() && outcome.Engine != engine.Name) {
      display.ShowEngineFallback(engine, options.QueueDepth);
    }
    outcome.Engine = engine.Name;
  };
  // A run that only needs the transfer run for its several files keeps no times, as the
  // window's run would not.
  RateTrace* times = WantsTransfers(options) || series.AllQueued ? &series.Trace : nullptr;
  return RunQueuedTest(display, options, times, hooks,
                       series.Given.Clock ? series.Given.Clock : SteadyTime);
}

// The window's run creates one file and moves its blocks itself.
std::function<void(const MadeFile&)> TakeOver(MadeFiles& made, SessionOutcome& outcome) {
  return [&made, &outcome](const MadeFile& file) {
    made.Add(file);
    outcome.Files = std::max(outcome.Files, 1);
    outcome.Engine = "sync";
  };
}

// Runs one test on the steady clock; the lines are those the window's status lines show.
// Ctrl-C and its kin end it early, its files left in `made`, and it returns std::nullopt.
std::optional<RunRecord> RunOnce(SessionDisplay& display, const TestPlan& options, MadeFiles& made,
                                 SessionOutcome& outcome, const SeriesHooks& series) {
  const bool queued = series.AllQueued || WantsTransfers(options) || MayNeedSeveralFiles(options);
  std::optional<RunRecord> record =
      queued
          ? RunQueued(display, options, outcome, series, made)
          : RunSpecifiedTest(display, options, TakeOver(made, outcome), &series.Stop, SteadyDays);
  if (!record) return std::nullopt;
  made = MadeFiles();  // the run deleted them
  return record;
}

}  // namespace

SessionOutcome RunSession(const TestPlan& options, SessionDisplay& display) {
  return RunSession(options, display, SessionHooks{});
}

SessionOutcome RunSession(const TestPlan& options, SessionDisplay& display,
                          const SessionHooks& hooks) {
  SessionOutcome outcome;
  MadeFiles made;
  RateTrace ownTrace;
  RateTrace& trace = hooks.Trace != nullptr ? *hooks.Trace : ownTrace;
  const StopToken& stop = hooks.Stop != nullptr ? *hooks.Stop : session_os::InterruptStop();
  const SeriesHooks series{hooks, trace, stop, hooks.Completed != nullptr};
  RunToEnd(outcome, made, [&] {
    for (int i = 1; i <= options.Runs && !stop.Requested(); ++i) {
      display.StartRun(i, options.Runs);
      trace.StartRun(i, WantsTransfers(options) || series.AllQueued ? options.Size : 0);
      std::optional<RunRecord> record = RunOnce(display, options, made, outcome, series);
      if (!record) break;
      outcome.Runs.push_back(std::move(*record));
      if (!options.Json) {
        display.Finish();
        if (outcome.Runs.back().Verified) display.ShowVerifyLines(*outcome.Runs.back().Verified);
      }
    }
  });
  outcome.Traces = trace.Phases();
  outcome.InterruptExitCode = session_os::InterruptExitCode();
  const bool ended = outcome.Failure || outcome.InterruptExitCode != 0;
  if (ended && display.Live()) display.Finish();
  return outcome;
}

}  // namespace durchsatz
