#include "toolbox/toolbox_run.h"

#include <algorithm>

#include "bench/duration.h"
#include "bench/failures.h"
#include "session/free_space.h"
#include "session/one_test.h"
#include "trace/progress_line.h"
#include "transfers/file_pieces.h"

namespace durchsatz::toolbox {
namespace {

// The run's display: the window shows no status lines, only the progress.
class FieldsDisplay final : public Display {
 public:
  explicit FieldsDisplay(const TestPlan& options) : options_(options) {}
  std::string PathText() override { return options_.Path; }
  std::string SizeText() override { return options_.SizeText; }
  void SetSizeText(const std::string&) override {}
  void SetStatusText(Phase, const std::string&) override {}
  void RepaintStatus(Phase) override {}

 private:
  const TestPlan& options_;
};

// Hands the run's own count of completed blocks to the window, at most every
// kProgressSeconds and at once where something new begins or a phase has done its last block,
// with the share, the time left and the curve's times so far.
class ProgressReport {
 public:
  ProgressReport(const TestPlan& options, const RateTrace& trace,
                 const std::function<void(RunProgress)>& progress,
                 const std::function<double()>& seconds)
      : options_(options), trace_(trace), progress_(progress), seconds_(seconds) {}

  // `sincePhaseStart` is on the run's clock, which is `seconds`.
  void Completed(Phase phase, std::int64_t blocksDone, double sincePhaseStart) {
    const double now = seconds_();
    const bool begun = phase != running_ || step_ || !started_;
    if (begun) {
      running_ = phase;
      step_.reset();
      started_ = true;
      line_.Start(options_.Size, now - sincePhaseStart);
    }
    Report(blocksDone, now, begun || blocksDone >= options_.Size);
  }

  // The flush is timed as it goes, for its time left; the deletion says only that it runs.
  void Stepped(RunStep step, std::int64_t blocksDone) {
    const bool begun = step_ != step;
    if (step == RunStep::Deleting) {
      step_ = step;
      if (begun) Send(blocksDone);
      return;
    }
    const double now = seconds_();
    if (begun) {
      step_ = step;
      line_.Start(options_.Size, now);
    }
    Report(blocksDone, now, begun || blocksDone >= options_.Size);
  }

 private:
  void Report(std::int64_t blocksDone, double now, bool atOnce) {
    if (!atOnce && now - sent_ < kProgressSeconds) return;
    sent_ = now;
    const std::int64_t done = std::min<std::int64_t>(blocksDone, options_.Size);
    line_.Update(done, now);
    Send(done);
  }

  void Send(std::int64_t done) {
    RunProgress progress;
    progress.Running = running_;
    progress.Step = step_;
    progress.Planned = options_.Size;
    progress.Done = done;
    progress.Checking = options_.Verify;
    if (step_ != RunStep::Deleting) progress.Suffix = line_.Suffix();
    for (PhaseTrace& traced : trace_.Phases()) {
      (traced.Traced == Phase::Write ? progress.WriteSeconds : progress.ReadSeconds) =
          std::move(traced.Seconds);
    }
    progress_(std::move(progress));
  }

  const TestPlan& options_;
  const RateTrace& trace_;
  const std::function<void(RunProgress)>& progress_;
  const std::function<double()>& seconds_;
  Phase running_ = Phase::Write;
  std::optional<RunStep> step_;
  bool started_ = false;
  double sent_ = -1e300;
  ProgressLine line_;
};

}  // namespace

RunOutcome RunToolboxTest(TestPlan options, const std::function<void(RunProgress)>& progress,
                          const StopToken& stop, const std::function<double()>& seconds) {
  RunOutcome outcome;
  outcome.Started = os::ReadLocalDateTime();
  if (options.SizeIsFreeSpace) outcome.Failure = TakeFreeSpace(options);
  outcome.Options = options;
  if (outcome.Failure) return outcome;
  RateTrace trace;
  trace.StartRun(1, options.Size);
  MadeFiles made;
  QueuedTestHooks hooks;
  hooks.FileCreated = [&](const MadeFile& file) {
    made.Add(file);
    outcome.Files = std::max(outcome.Files, made.Count());
  };
  hooks.EngineChosen = [&](const EngineChoice& engine) { outcome.Engine = engine.Name; };
  ProgressReport report(options, trace, progress, seconds);
  hooks.Completed = [&report](Phase phase, std::int64_t blocksDone, double sincePhaseStart) {
    report.Completed(phase, blocksDone, sincePhaseStart);
  };
  hooks.Stepped = [&report](RunStep step, std::int64_t blocksDone) {
    report.Stepped(step, blocksDone);
  };
  hooks.Stop = &stop;
  FieldsDisplay display(options);
  const auto clock = [&seconds] { return Duration::FromSeconds(seconds()); };
  RunToEnd(outcome, made, [&] {
    outcome.Record = RunQueuedTest(display, options, &trace, hooks, clock);
    outcome.Stopped = !outcome.Record;
    if (outcome.Record) made = MadeFiles();  // the run deleted them
  });
  outcome.Traces = trace.Phases();
  return outcome;
}

}  // namespace durchsatz::toolbox
