#include "session/timed_session.h"

#include <algorithm>
#include <map>
#include <random>

#include "bench/failure_report.h"
#include "bench/failures.h"
#include "bench/german_number.h"
#include "os/os.h"
#include "session/os/interrupt.h"
#include "session/plan/access_options.h"
#include "session/plan/profile_presets.h"
#include "session/transfers.h"
#include "trace/block_times.h"
#include "transfers/drive_profile.h"
#include "transfers/file_pieces.h"

namespace durchsatz {
namespace {

constexpr std::int64_t kMib = 1048576;

std::vector<TimedPhaseShape> PhasesOf(const TestPlan& options) {
  TimedPhaseShape shape{options.RandomAccess ? Access::Random : Access::Sequential,
                        options.BlockBytes, options.QueueDepth, options.Threads, 0};
  std::vector<TimedPhaseShape> phases{shape};
  shape.ReadPercent = 100;
  phases.push_back(shape);
  if (options.MixReadPercent >= 0) {
    shape.ReadPercent = options.MixReadPercent;
    phases.push_back(shape);
  }
  return phases;
}

// Random access only means something over a time: once over the file it would be the
// sequential phase's blocks in another order. Sequential phases run once over the file unless
// --seconds is given.
TimedRunPlan TimedPlanOf(const TestPlan& options) {
  TimedRunPlan plan;
  plan.Path = options.Path;
  plan.FileBytes = std::int64_t{options.Size} * kMib;
  plan.LargestFileBytes = os::LargestFileBytes(options.Path);
  plan.OverwriteAllowed = options.Overwrite;
  plan.Direct = options.Direct;
  plan.Existing = options.Existing;
  plan.Seconds = options.Seconds;
  plan.OncePerBlock = !options.Profile && !options.RandomAccess && !options.SecondsGiven;
  // A pause longer than the phase before it would have little left to let settle.
  plan.PauseSeconds = options.Profile ? std::min(kProfilePauseSeconds, options.Seconds) : 0;
  plan.Seed = std::random_device()();
  if (!options.Profile) plan.Phases = PhasesOf(options);
  return plan;
}

// The rate over each phase's time for --trace and --plot: the bytes done at each tick become
// the completion times of whole MiB, spread evenly between two ticks.
class TickTrace {
 public:
  void At(int phase, std::int64_t bytes, double seconds) {
    Track& track = tracks_[phase];
    const std::int64_t mib = bytes / kMib;
    for (std::int64_t done = track.Mib + 1; done <= mib; ++done) {
      const double share =
          static_cast<double>(done * kMib - track.Bytes) / static_cast<double>(bytes - track.Bytes);
      track.Times.Record(done, track.Seconds + share * (seconds - track.Seconds));
    }
    track = {std::move(track.Times), mib, bytes, seconds};
  }
  // Each traced phase as the trace files know them: run `runOf(phase)`, read or written.
  std::vector<PhaseTrace> Phases(const std::vector<TimedPhaseShape>& shapes,
                                 const std::function<int(int)>& runOf) const {
    std::vector<PhaseTrace> phases;
    for (const auto& [phase, track] : tracks_) {
      const int readPercent = shapes[static_cast<std::size_t>(phase)].ReadPercent;
      if (track.Times.Count() == 0 || (readPercent != 0 && readPercent != 100)) continue;
      phases.push_back(
          {runOf(phase), readPercent == 0 ? Phase::Write : Phase::Read, track.Times.Seconds()});
    }
    return phases;
  }

 private:
  struct Track {
    BlockTimes Times;
    std::int64_t Mib = 0;
    std::int64_t Bytes = 0;
    double Seconds = 0;
  };
  std::map<int, Track> tracks_;
};

// The progress of one tick: the lay-out in MByte, a phase in seconds or MByte.
std::string ProgressText(const TimedRunPlan& plan, const std::vector<TimedPhaseShape>& shapes,
                         int phase, const std::string& pass, std::int64_t bytes, double seconds) {
  if (phase < 0) {
    if (bytes == 0) return "Pause zwischen den Phasen";
    return "Lege die Testdatei an: " + GroupedNumber(static_cast<double>(bytes / kMib)) + " von " +
           GroupedNumber(static_cast<double>(plan.FileBytes / kMib)) + " MByte";
  }
  const TimedPhaseShape& shape = shapes[static_cast<std::size_t>(phase)];
  const std::string name = PhaseName(shape) + " " + TransferWord(shape.ReadPercent) + pass + ": ";
  if (plan.OncePerBlock) {
    return name + GroupedNumber(static_cast<double>(bytes / kMib)) + " von " +
           GroupedNumber(static_cast<double>(plan.FileBytes / kMib)) + " MByte";
  }
  return name + DecimalNumber(seconds, 1) + " von " + DecimalNumber(plan.Seconds, 1) + " s";
}

class TimedSession {
 public:
  TimedSession(const TestPlan& options, SessionDisplay& display, const StopToken& stop)
      : options_(options), plan_(TimedPlanOf(options)), display_(display) {
    shapes_ = plan_.Phases;
    if (options.Profile) {
      rows_ = PresetRows(options.Preset);
      shapes_ = ProfilePhases(rows_, options.Runs);
    }
    plan_.FileCreated = [this](const MadeFile& file) {
      made_.Add(file);
      outcome_.Files = made_.Count();
    };
    plan_.Tick = [this](int phase, std::int64_t bytes, double seconds) {
      Tick(phase, bytes, seconds);
    };
    plan_.Measured = [this](int phase, const TimedPhaseResult& result) { Measured(phase, result); };
    plan_.Stop = &stop;
  }

  SessionOutcome Run() {
    RunToEnd(outcome_, made_, [this] {
      const bool completed =
          options_.Profile ? RunProfile(plan_, rows_, options_.Runs) : RunTimedPhases(plan_);
      if (completed) made_ = MadeFiles();  // the run deleted them
    });
    display_.ClearProgress();
    if (options_.Profile && !options_.Json) {
      for (const std::string& line : ProfileHeadLines(options_)) display_.ShowResultLine(line);
      for (const std::string& line : ProfileTableLines(rows_, options_.Best)) {
        display_.ShowResultLine(line);
      }
    }
    if (options_.Profile) outcome_.Profile = rows_;
    // A profile's phases of one kind are numbered as they ran: row by row, pass after pass.
    outcome_.Traces = trace_.Phases(shapes_, [this](int phase) {
      const int perKind = static_cast<int>(rows_.size()) * options_.Runs;
      return options_.Profile ? phase % perKind + 1 : 1;
    });
    outcome_.InterruptExitCode = session_os::InterruptExitCode();
    return std::move(outcome_);
  }

 private:
  void Tick(int phase, std::int64_t bytes, double seconds) {
    display_.ShowShare(ShareOf(phase, bytes, seconds));
    display_.ShowProgress(ProgressText(plan_, shapes_, phase, PassText(phase), bytes, seconds));
    if (phase >= 0) trace_.At(phase, bytes, seconds);
  }

  // As the progress text counts: the lay-out and a phase once over the file in MByte, any other
  // phase in seconds; a pause has nothing done to show.
  double ShareOf(int phase, std::int64_t bytes, double seconds) const {
    const bool inBytes = phase < 0 || plan_.OncePerBlock;
    const double share = inBytes ? static_cast<double>(bytes) / static_cast<double>(plan_.FileBytes)
                                 : seconds / plan_.Seconds;
    return std::clamp(share, 0.0, 1.0);
  }

  // ", Durchgang 2 von 3" where the profile runs several passes.
  std::string PassText(int phase) const {
    if (!options_.Profile || options_.Runs == 1 || phase < 0) return "";
    const int pass = ProfilePlaceOf(phase, static_cast<int>(rows_.size()), options_.Runs).Pass + 1;
    return ", Durchgang " + std::to_string(pass) + " von " + std::to_string(options_.Runs);
  }

  void Measured(int phase, const TimedPhaseResult& result) {
    const TimedPhaseShape& shape = shapes_[static_cast<std::size_t>(phase)];
    trace_.At(phase, result.Bytes, result.Elapsed.Seconds());
    if (outcome_.Engine.empty() && !result.FallbackReason.empty()) {
      display_.ShowEngineFallback({result.Engine, result.FallbackReason},
                                  shape.QueueDepth * shape.Threads);
    }
    if (outcome_.Engine.empty() || result.Engine != "sync") outcome_.Engine = result.Engine;
    TimedPhaseRecord record{PhaseName(shape), shape, result, options_.Profile};
    if (options_.Profile) {
      const ProfilePlace place =
          ProfilePlaceOf(phase, static_cast<int>(rows_.size()), options_.Runs);
      record.Row = place.Row + 1;
      record.Pass = place.Pass + 1;
    }
    outcome_.Timed.push_back(std::move(record));
    if (options_.Json || options_.Profile) return;
    display_.ClearProgress();
    display_.ShowResultLine(TimedPhaseLine(outcome_.Timed.back()));
  }

  const TestPlan& options_;
  TimedRunPlan plan_;
  std::vector<TimedPhaseShape> shapes_;  // every phase in the order they run
  std::vector<ProfileRow> rows_;
  SessionDisplay& display_;
  TickTrace trace_;
  SessionOutcome outcome_;
  MadeFiles made_;
};

}  // namespace

std::vector<ProfileRow> PresetRows(const std::string& preset) {
  std::vector<TimedPhaseShape> shapes;
  for (const ProfileRowShape& row : PresetNamed(preset).Rows) {
    shapes.push_back({row.Random ? Access::Random : Access::Sequential, row.BlockBytes,
                      row.QueueDepth, row.Threads, 100});
  }
  return ProfileRowsOf(shapes);
}

SessionOutcome RunTimedSession(const TestPlan& options, SessionDisplay& display) {
  return RunTimedSession(options, display, session_os::InterruptStop());
}

SessionOutcome RunTimedSession(const TestPlan& options, SessionDisplay& display,
                               const StopToken& stop) {
  return TimedSession(options, display, stop).Run();
}

}  // namespace durchsatz
