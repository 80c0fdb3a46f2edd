#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "bench/phase_span.h"
#include "bench/run.h"
#include "session/plan/test_plan.h"
#include "session/report.h"
#include "trace/rate_trace.h"
#include "transfers/transfer_run.h"

namespace durchsatz {

// What a caller learns while one queued test runs.
struct QueuedTestHooks {
  // From here on the file at the path is the test's own.
  std::function<void(const MadeFile& file)> Created;
  // Each file the run creates, the named one first and then the further pieces of a test
  // larger than one file may grow on its file system; whoever ends the run removes them.
  std::function<void(const MadeFile& file)> FileCreated;
  std::function<void(const EngineChoice& engine)> EngineChosen;
  // After each completed block, as BlockHooks::Completed: the run's own count of the phase.
  std::function<void(Phase phase, std::int64_t blocksDone, double seconds)> Completed;
  // As TransferPlan::Stepped: the flush before a verifying read, the deletion at the end.
  std::function<void(RunStep step, std::int64_t blocksDone)> Stepped;
  // As TransferPlan::Stop.
  const StopToken* Stop = nullptr;
};

// One test of the window's run as the plan asks for it (no queue, no pattern, one file): its
// phases' figures and the cache's share into the record. `created` learns when the file at the
// path is the test's own; a failure leaves as the run's exception and the caller removes it,
// as after a stop by `stop`, which returns std::nullopt.
std::optional<RunRecord> RunSpecifiedTest(Display& display, const TestPlan& options,
                                          const std::function<void(const MadeFile& file)>& created,
                                          const StopToken* stop,
                                          const std::function<double()>& timeStamp);

// One test of the queued run as the plan asks for it: the sector pattern and its check with
// --data and --verify, each block's time into `trace` where one is given, the phases' figures
// and the cache's share into the record. A failure leaves as the run's exception, the file
// where the run stopped; the caller removes it, as after a stop, which returns std::nullopt.
std::optional<RunRecord> RunQueuedTest(Display& display, const TestPlan& options, RateTrace* trace,
                                       const QueuedTestHooks& hooks, const PhaseSpan::Clock& clock);

}  // namespace durchsatz
