#include "toolbox/toolbox_run.h"

#include <algorithm>

#include "bench/failures.h"
#include "session/free_space.h"
#include "session/queued_test.h"
#include "trace/progress_line.h"
#include "transfers/file_pieces.h"

namespace durchsatz::toolbox {
namespace {

struct Stopped {};

// The run's display: it keeps no lines, but counts the blocks, hands out the progress, and
// is where a stop takes effect, as every completed block repaints the status.
class ProgressDisplay final : public Display {
 public:
  ProgressDisplay(const TestPlan& options, const RateTrace& trace,
                  const std::function<void(RunProgress)>& progress, const std::atomic<bool>& stop,
                  const std::function<double()>& seconds)
      : options_(options), trace_(trace), progress_(progress), stop_(stop), seconds_(seconds) {}

  std::string PathText() override { return options_.Path; }
  std::string SizeText() override { return options_.SizeText; }
  void SetSizeText(const std::string&) override {}
  void SetStatusText(Phase line, const std::string&) override {
    if (line != running_) {
      running_ = line;
      done_ = 0;
      line_.Start(options_.Size, seconds_());
    }
    ++done_;
  }
  void RepaintStatus(Phase line) override {
    if (stop_.load(std::memory_order_relaxed)) throw Stopped{};
    if (line != running_) return;  // the run repaints both lines after each block
    const double now = seconds_();
    if (now - sent_ < kProgressSeconds) return;
    sent_ = now;
    Send(now);
  }

 private:
  // The run sets a line's text before each of its blocks and once more for the result.
  void Send(double now) {
    RunProgress progress;
    progress.Running = running_;
    progress.Planned = options_.Size;
    progress.Done = std::min<std::int64_t>(done_ - 1, options_.Size);
    line_.Update(progress.Done, now);
    progress.Suffix = line_.Suffix();
    for (PhaseTrace& phase : trace_.Phases()) {
      (phase.Traced == Phase::Write ? progress.WriteSeconds : progress.ReadSeconds) =
          std::move(phase.Seconds);
    }
    progress_(std::move(progress));
  }

  const TestPlan& options_;
  const RateTrace& trace_;
  const std::function<void(RunProgress)>& progress_;
  const std::atomic<bool>& stop_;
  const std::function<double()>& seconds_;
  Phase running_ = Phase::Read;  // the first text set starts the write phase
  std::int64_t done_ = 0;
  double sent_ = -1e300;
  ProgressLine line_;
};

}  // namespace

RunOutcome RunToolboxTest(TestPlan options, const std::function<void(RunProgress)>& progress,
                          const std::atomic<bool>& stop, const std::function<double()>& seconds) {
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
  ProgressDisplay display(options, trace, progress, stop, seconds);
  const auto days = [&seconds] { return seconds() / kSecondsPerDay; };
  try {
    outcome.Record = RunQueuedTest(display, options, trace, hooks, days);
    made = MadeFiles();  // the run deleted them
  } catch (const Exception& failure) {
    outcome.Failure = DescribeFailure(failure);
  } catch (const Stopped&) {
    outcome.Stopped = true;
  }
  outcome.Traces = trace.Phases();
  outcome.Left = RemoveLeftovers(made);
  return outcome;
}

}  // namespace durchsatz::toolbox
