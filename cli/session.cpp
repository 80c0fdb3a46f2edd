#include "cli/session.h"

#include "bench/failures.h"
#include "bench/os.h"
#include "bench/run.h"
#include "bench/texts.h"
#include "cli/interrupt.h"
#include "cli/pattern_run.h"
#include "cli/transfers.h"

namespace durchsatz {
namespace {

double SteadyDays() { return os::MonotonicDays(); }

// The queued run with the same callbacks as the window's; the engine it got goes to the JSON,
// and a fallback is said once per call.
void RunQueued(ConsoleDisplay& display, const CliOptions& options, const RunOptions& run,
               SessionOutcome& outcome, PatternRun* pattern) {
  TransferPlan plan = PlanOf(options);
  if (pattern != nullptr) pattern->HookInto(plan);
  plan.Created = run.Created;
  plan.BeforeRead = run.BeforeRead;
  plan.Measured = run.Measured;
  plan.EngineChosen = [&](const EngineChoice& engine) {
    if (!engine.FallbackReason.empty() && outcome.Engine != engine.Name) {
      SayEngineFallback(engine, options.QueueDepth);
    }
    outcome.Engine = engine.Name;
  };
  RunTransfers(display, plan, SteadyDays);
}

// Runs one test on the steady clock; the lines are those the window's status lines show.
RunRecord RunOnce(ConsoleDisplay& display, const CliOptions& options, bool& fileIsOurs,
                  SessionOutcome& outcome) {
  RunRecord record;
  RunOptions run;
  run.Sync = options.Sync;
  run.Direct = options.Direct;
  run.Created = [&] { fileIsOurs = true; };
  run.BeforeRead = [&](const std::string& path) {
    record.CachedBeforeRead = os::CachedFraction(path);
  };
  run.Measured = [&](const PhaseResult& result) {
    PhaseFigures& phase = result.Ended == Phase::Write ? record.Write : record.Read;
    phase.Seconds = result.ElapsedDays * kSecondsPerDay;
    phase.Rate = result.Rate;
  };
  if (WantsTransfers(options)) {
    std::optional<PatternRun> pattern;
    if (options.RandomData) pattern.emplace(options);
    RunQueued(display, options, run, outcome, pattern ? &*pattern : nullptr);
    if (pattern) record.Verified = pattern->Verified();
  } else {
    run.Created = [&] {
      fileIsOurs = true;
      outcome.Engine = "sync";
    };
    RunTest(display, run, SteadyDays);
  }
  fileIsOurs = false;  // the run deleted it
  return record;
}

// Taken at once, before anything else can make a file call that fails.
FailureRecord Describe(const Exception& failure) {
  FailureRecord record{failure.ClassName(), std::nullopt, ErrorBoxText(failure.Message()), ""};
  if (const auto* io = dynamic_cast<const EInOutError*>(&failure)) {
    record.IoCode = io->IoCode;
    record.Reason = os::FailureReason();
  }
  return record;
}

void RemoveLeftover(const std::string& path, SessionOutcome& outcome) {
  const std::int32_t code = os::RemoveFile(path);
  if (code == 0) {
    outcome.FileRemoved = true;
  } else if (code != 2) {  // gone already, as after a failure behind the run's own delete
    const std::string reason = os::FailureReason();
    outcome.RemoveFailed = reason.empty() ? IoErrorText(code) : reason;
  }
}

}  // namespace

SessionOutcome RunSession(const CliOptions& options, ConsoleDisplay& display) {
  SessionOutcome outcome;
  bool fileIsOurs = false;
  try {
    for (int i = 1; i <= options.Runs; ++i) {
      StopIfInterrupted();
      display.StartRun(i, options.Runs);
      outcome.Runs.push_back(RunOnce(display, options, fileIsOurs, outcome));
      if (!options.Json) {
        display.Finish();
        if (outcome.Runs.back().Verified) PrintVerifyLines(*outcome.Runs.back().Verified);
      }
    }
  } catch (const Exception& failure) {
    outcome.Failure = Describe(failure);
  } catch (const Interrupted&) {
  }
  outcome.InterruptExitCode = InterruptExitCode();
  const bool ended = outcome.Failure || outcome.InterruptExitCode != 0;
  if (ended && display.Live()) display.Finish();
  if (ended && fileIsOurs) RemoveLeftover(options.Path, outcome);
  return outcome;
}

}  // namespace durchsatz
