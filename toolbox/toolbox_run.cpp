#include "toolbox/toolbox_run.h"

#include <algorithm>

#include "bench/duration.h"
#include "bench/failures.h"
#include "session/free_space.h"
#include "session/plan/access_options.h"
#include "session/session_display.h"
#include "session/test_series.h"
#include "session/timed_session.h"
#include "trace/progress_line.h"

namespace durchsatz::toolbox {
namespace {

// Hands the run's own count of completed blocks to the window, at most every
// kProgressSeconds and at once where something new begins or a phase has done its last block,
// with the share, the time left and the curve's times so far.
class ProgressReport {
 public:
  ProgressReport(const TestPlan& options, const RateTrace& trace,
                 const std::function<void(RunProgress)>& progress,
                 const std::function<double()>& seconds)
      : options_(options), trace_(trace), progress_(progress), seconds_(seconds) {}

  // A repeated run begins anew with its write.
  void StartRun(int run) {
    run_ = run;
    started_ = false;
  }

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
    progress.Run = run_;
    progress.Runs = options_.Runs;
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
  int run_ = 1;
  bool started_ = false;
  double sent_ = -1e300;
  ProgressLine line_;
};

// The runs' display: the window shows no status lines, only the progress, which learns here
// where a repeated run begins.
class FieldsDisplay final : public SessionDisplay {
 public:
  FieldsDisplay(const TestPlan& options, ProgressReport& report)
      : options_(options), report_(report) {}
  std::string PathText() override { return options_.Path; }
  std::string SizeText() override { return options_.SizeText; }
  void SetSizeText(const std::string&) override {}
  void SetStatusText(Phase, const std::string&) override {}
  void RepaintStatus(Phase) override {}
  void StartRun(int number, int) override { report_.StartRun(number); }
  void Finish() override {}
  bool Live() const override { return false; }
  void ShowVerifyLines(const VerifyRecord&) override {}
  void ShowEngineFallback(const EngineChoice&, int) override {}
  void ShowProgress(const std::string&) override {}
  void ClearProgress() override {}
  void ShowResultLine(const std::string&) override {}

 private:
  const TestPlan& options_;
  ProgressReport& report_;
};

// The session's time-based phases seen through the window's progress: the session's words for
// what runs and its share, at most every kProgressSeconds and at once when something new
// begins. The results are taken from the session's outcome.
class TimedProgress final : public SessionDisplay {
 public:
  TimedProgress(const TestPlan& options, const std::function<void(RunProgress)>& progress,
                const std::function<double()>& seconds)
      : options_(options), progress_(progress), seconds_(seconds) {}

  std::string PathText() override { return options_.Path; }
  std::string SizeText() override { return options_.SizeText; }
  void SetSizeText(const std::string&) override {}
  void SetStatusText(Phase, const std::string&) override {}
  void RepaintStatus(Phase) override {}
  void StartRun(int, int) override {}
  void Finish() override {}
  bool Live() const override { return false; }
  void ShowVerifyLines(const VerifyRecord&) override {}
  void ShowEngineFallback(const EngineChoice&, int) override {}
  void ShowShare(double share) override { percent_ = static_cast<int>(share * 100); }
  void ShowProgress(const std::string& text) override {
    const std::string what = text.substr(0, text.find(':'));
    const double now = seconds_();
    if (what == what_ && now - sent_ < kProgressSeconds) return;
    what_ = what;
    sent_ = now;
    RunProgress progress;
    progress.Planned = options_.Size;
    progress.Timed = text;
    progress.TimedPercent = percent_;
    progress_(std::move(progress));
  }
  void ClearProgress() override {}
  void ShowResultLine(const std::string&) override {}

 private:
  const TestPlan& options_;
  const std::function<void(RunProgress)>& progress_;
  const std::function<double()>& seconds_;
  int percent_ = 0;
  std::string what_;  // the phase or step last shown
  double sent_ = -1e300;
};

void RunTimed(RunOutcome& outcome, const std::function<void(RunProgress)>& progress,
              const StopToken& stop, const std::function<double()>& seconds) {
  TimedProgress display(outcome.Options, progress, seconds);
  SessionOutcome session = RunTimedSession(outcome.Options, display, stop);
  static_cast<RunEnd&>(outcome) = std::move(static_cast<RunEnd&>(session));
  outcome.Timed = std::move(session.Timed);
  const std::size_t phases = outcome.Options.MixReadPercent >= 0 ? 3 : 2;
  outcome.Stopped = !outcome.Failure && outcome.Timed.size() < phases;
}

}  // namespace

RunOutcome RunToolboxTest(TestPlan options, const std::function<void(RunProgress)>& progress,
                          const StopToken& stop, const std::function<double()>& seconds) {
  RunOutcome outcome;
  outcome.Started = os::ReadLocalDateTime();
  if (options.SizeIsFreeSpace) outcome.Failure = TakeFreeSpace(options);
  outcome.Options = options;
  if (outcome.Failure) return outcome;
  if (WantsTimedPhases(options)) {
    RunTimed(outcome, progress, stop, seconds);
    return outcome;
  }
  RateTrace trace;
  ProgressReport report(options, trace, progress, seconds);
  SessionHooks hooks;
  hooks.Trace = &trace;
  hooks.Completed = [&report](Phase phase, std::int64_t blocksDone, double sincePhaseStart) {
    report.Completed(phase, blocksDone, sincePhaseStart);
  };
  hooks.Stepped = [&report](RunStep step, std::int64_t blocksDone) {
    report.Stepped(step, blocksDone);
  };
  hooks.Clock = [&seconds] { return Duration::FromSeconds(seconds()); };
  hooks.Stop = &stop;
  FieldsDisplay display(options, report);
  SessionOutcome session = RunSession(options, display, hooks);
  static_cast<RunEnd&>(outcome) = std::move(static_cast<RunEnd&>(session));
  outcome.Runs = std::move(session.Runs);
  outcome.Stopped =
      !outcome.Failure && outcome.Runs.size() < static_cast<std::size_t>(options.Runs);
  if (!outcome.Failure && !outcome.Stopped) outcome.Record = outcome.Runs.back();
  return outcome;
}

}  // namespace durchsatz::toolbox
