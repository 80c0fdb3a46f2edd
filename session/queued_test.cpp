/*
 * Runs one pass of writing and reading and gathers its figures into a RunRecord. It wires the
 * caller's hooks, the rate trace and, for random data, a PatternRun into a TransferPlan;
 * RunTransfers then reports back through those callbacks.
 */
#include "session/queued_test.h"

#include "session/os/os.h"
#include "session/pattern_run.h"
#include "session/transfers.h"

namespace durchsatz {

std::optional<RunRecord> RunQueuedTest(Display& display, const TestPlan& options, RateTrace& trace,
                                       const QueuedTestHooks& hooks,
                                       const std::function<double()>& timeStamp) {
  RunRecord record;
  TransferPlan plan = PlanOf(options);
  // The callbacks set here hold references to locals and parameters, so the plan must not outlive
  // this function.
  plan.Hooks.Completed = [&](Phase phase, std::int64_t blocksDone, double seconds) {
    trace.Completed(phase, blocksDone, seconds);
    if (hooks.Completed) hooks.Completed(phase, blocksDone, seconds);
  };
  std::optional<PatternRun> pattern;
  if (options.RandomData) {
    pattern.emplace(options);
    pattern->HookInto(plan);
  }
  plan.Created = hooks.Created;
  plan.FileCreated = hooks.FileCreated;
  plan.BeforeRead = [&](const std::string& path) {
    record.CachedBeforeRead = session_os::CachedFraction(path);
  };
  plan.Measured = [&](const PhaseResult& result) {
    PhaseFigures& phase = result.Ended == Phase::Write ? record.Write : record.Read;
    phase.Seconds = result.ElapsedDays * kSecondsPerDay;
    phase.Rate = result.Rate;
  };
  plan.EngineChosen = hooks.EngineChosen;
  plan.Stop = hooks.Stop;
  // When RunTransfers fails, the figures gathered so far are dropped.
  if (!RunTransfers(display, plan, timeStamp)) return std::nullopt;
  if (pattern) record.Verified = pattern->Verified();
  // The share is copied only now, as BeforeRead fills it while the transfers run.
  if (record.Verified) record.Verified->CachedAfterDrop = record.CachedBeforeRead;
  return record;
}

}  // namespace durchsatz
