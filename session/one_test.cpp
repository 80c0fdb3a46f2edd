/*
 * Runs one test and gathers its figures in a RunRecord, either through RunTest with a few options
 * or through RunTransfers with a full TransferPlan. Both ways first hang callbacks on the run that
 * write into a local record, then start the run, and hand the record out only if the run reports
 * success. A false result becomes std::nullopt, so the figures gathered up to then are dropped.
 */
#include "session/one_test.h"

#include <optional>

#include "bench/duration.h"
#include "session/os/os.h"
#include "session/pattern_run.h"
#include "session/transfers.h"

namespace durchsatz {
namespace {

// The record learns each phase's figures and the cache's share as the run measures them.
template <typename Plan>
void RecordInto(RunRecord& record, Plan& plan) {
  // The callbacks hold the record by reference, so it must outlive the run; both callers keep it
  // as a local until the run has returned.
  plan.BeforeRead = [&record](const std::string& path) {
    record.CachedBeforeRead = session_os::CachedFraction(path);
  };
  plan.Measured = [&record](const PhaseResult& result) {
    // Whatever phase is not Write lands in the Read figures.
    PhaseFigures& phase = result.Ended == Phase::Write ? record.Write : record.Read;
    phase.Elapsed = Duration::FromDays(result.ElapsedDays);
    phase.Rate = result.Rate;
  };
}

}  // namespace

std::optional<RunRecord> RunSpecifiedTest(Display& display, const TestPlan& options,
                                          const std::function<void(const MadeFile& file)>& created,
                                          const StopToken* stop,
                                          const std::function<double()>& timeStamp) {
  RunRecord record;
  RunOptions run;
  run.Stop = stop;
  run.Sync = options.Sync;
  run.Direct = options.Direct;
  run.Existing = options.Existing;
  RecordInto(record, run);
  run.Created = created;
  if (!RunTest(display, run, timeStamp)) return std::nullopt;
  return record;
}

std::optional<RunRecord> RunQueuedTest(Display& display, const TestPlan& options, RateTrace* trace,
                                       const QueuedTestHooks& hooks,
                                       const PhaseSpan::Clock& clock) {
  RunRecord record;
  TransferPlan plan = PlanOf(options);
  if (trace != nullptr || hooks.Completed) {
    // One slot serves two listeners, the trace first; with neither present it stays unset. `hooks`
    // is held by reference, which the caller keeps alive through the call.
    plan.Hooks.Completed = [trace, &hooks](Phase phase, std::int64_t blocksDone, double seconds) {
      if (trace != nullptr) trace->Completed(phase, blocksDone, seconds);
      if (hooks.Completed) hooks.Completed(phase, blocksDone, seconds);
    };
  }
  std::optional<PatternRun> pattern;
  if (options.RandomData) {
    pattern.emplace(options);
    pattern->HookInto(plan);
  }
  plan.Created = hooks.Created;
  plan.FileCreated = hooks.FileCreated;
  RecordInto(record, plan);
  plan.EngineChosen = hooks.EngineChosen;
  plan.Stepped = hooks.Stepped;
  plan.Stop = hooks.Stop;
  if (!RunTransfers(display, plan, clock)) return std::nullopt;
  if (pattern) record.Verified = pattern->Verified();
  // The share taken just before the read doubles as what the cache still held after the drop, so
  // the file is not asked again.
  if (record.Verified) record.Verified->CachedAfterDrop = record.CachedBeforeRead;
  return record;
}

}  // namespace durchsatz
