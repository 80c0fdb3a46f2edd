/*
 * Builds the JSON report of a test as one object on a single line. JsonReportOf and
 * WindowJsonReport each look up where the test file lies, have InputOf collect the plan, the runs
 * and the way the run ended, and add what only their caller has. JsonReport then assembles the
 * object from small helpers, one for each part. The object keeps its keys in insertion order, so
 * the order of the statements is the order in the output. A value that is not known is written as
 * null, while some optional sections are left out altogether.
 */
#include "session/json_report.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "bench/run.h"
#include "session/os/os.h"
#include "trace/interval_rates.h"
#include "trace/slowdown.h"

namespace durchsatz {
namespace {

using Json = nlohmann::ordered_json;

// The document is dumped with invalid bytes replaced by U+FFFD; this says whether the path
// needed that, so a script knows the name it reads is not quite the file's.
bool IsUtf8(const std::string& text) {
  try {
    // A plain dump is strict: it throws type_error on bytes that are not valid UTF-8, so the
    // attempt itself is the test and its text is thrown away.
    Json(text).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

Json OrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

Json PhaseJson(const PhaseFigures& phase) {
  return {{"seconds", phase.Elapsed.Seconds()}, {"mib_per_s", phase.Rate}};
}

// The member pointer picks the phase, so one function serves both the write and the read summary;
// without runs there is nothing to spread and the result is null.
Json SpreadJson(const std::vector<RunRecord>& runs, PhaseFigures RunRecord::*phase) {
  if (runs.empty()) return Json();
  const Spread spread = SpreadOf(Rates(runs, phase));
  return {{"min", spread.Min}, {"median", spread.Median}, {"max", spread.Max}};
}

// --verify: bytes per state, where the first damage lies, and how the read reached the medium.
Json VerifyJson(const VerifyRecord& record) {
  const SectorTally& tally = record.Tally;
  const std::optional<std::int64_t> first = tally.FirstDamaged();
  return {{"intact_bytes", tally.Bytes(SectorState::Intact)},
          {"changed_bytes", tally.Bytes(SectorState::Changed)},
          {"overwritten_bytes", tally.Bytes(SectorState::Overwritten)},
          {"lost_bytes", tally.Bytes(SectorState::Lost)},
          {"first_bad_offset", first ? Json(*first) : Json()},
          {"cache", CacheWord(record)},
          {"sound", tally.Sound()}};
}

// The runs' verifications as one: their bytes added up, the first damage of any run.
Json VerifyJson(const std::vector<RunRecord>& runs) {
  VerifyRecord all;
  for (const RunRecord& run : runs) {
    if (!run.Verified) continue;
    all.Tally.Add(run.Verified->Tally);
    // The last verified run decides CacheBypassed, while CachedAfterDrop keeps the largest value
    // of all verified runs.
    all.CacheBypassed = run.Verified->CacheBypassed;
    if (run.Verified->CachedAfterDrop > all.CachedAfterDrop) {
      all.CachedAfterDrop = run.Verified->CachedAfterDrop;
    }
  }
  return runs.empty() ? Json() : VerifyJson(all);
}

// The elements stand in the order of the runs, which AddRateTrace relies on to find a run by its
// number. The "verify" key exists only for a run that was verified, whereas "cached_before_read"
// is present in each element and null when unknown.
Json RunsJson(const std::vector<RunRecord>& runs) {
  Json list = Json::array();
  for (const RunRecord& run : runs) {
    list.push_back(
        {{"write", PhaseJson(run.Write)},
         {"read", PhaseJson(run.Read)},
         {"cached_before_read", run.CachedBeforeRead ? Json(*run.CachedBeforeRead) : Json()}});
    if (run.Verified) list.back()["verify"] = VerifyJson(*run.Verified);
  }
  return list;
}

Json FailureJson(const FailureReport& failure, bool fileRemoved) {
  return {{"class", failure.ClassName},
          {"io_code", failure.IoCode ? Json(*failure.IoCode) : Json()},
          {"message", failure.BoxText()},
          {"reason", failure.Reason.empty() ? Json() : Json(failure.Reason)},
          {"test_file_removed", fileRemoved}};
}

// Each traced phase of a completed run: its interval rates' percentiles and where its rate
// fell for good (null when it did not).
void AddRateTrace(Json& runs, const std::vector<PhaseTrace>& traces, double interval) {
  for (const PhaseTrace& phase : traces) {
    const auto run = static_cast<std::size_t>(phase.Run - 1);
    if (run >= runs.size()) continue;  // the failed run has no figures to add to
    Json& figures = runs[run][phase.Traced == Phase::Write ? "write" : "read"];
    // The phase's times are first gathered into intervals, and the percentiles are taken over
    // those; when there are none to give, the key stays with null. The slowdown below is looked
    // for in the ungathered times instead.
    const auto percentiles = PercentilesOf(IntervalsOf(phase.Seconds, interval), interval);
    figures["interval_mib_per_s"] =
        percentiles
            ? Json{{"p1", percentiles->P1}, {"p50", percentiles->P50}, {"p99", percentiles->P99}}
            : Json();
    const auto slowdown = FindSlowdown(phase.Seconds);
    figures["slowdown"] = slowdown ? Json{{"position_mib", slowdown->Position},
                                          {"before_mib_per_s", slowdown->RateBefore},
                                          {"after_mib_per_s", slowdown->RateAfter}}
                                   : Json();
  }
}

// Turns the empty text of a failed or fruitless lookup into no value, which OrNull later writes as
// null rather than as "".
std::optional<std::string> Known(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

Placement PlacementOf(const std::string& path) {
  return {Known(session_os::FileSystemType(path)), Known(session_os::DeviceName(path))};
}

// Failure and Traces are pointers into `end`, so `end` has to outlive the returned input; both
// callers use it up before they return.
JsonInput InputOf(const TestPlan& plan, const os::LocalDateTime& started, const Placement& place,
                  const std::vector<RunRecord>& runs, const RunEnd& end) {
  return {.Options = plan,
          .Started = started,
          .Place = place,
          .Runs = runs,
          .Failure = end.Failure ? &*end.Failure : nullptr,
          .FileRemoved = end.Left.Removed > 0,
          .Files = end.Files,
          .Engine = end.Engine,
          .Traces = &end.Traces};
}

}  // namespace

// A null `timed` or `verdicts` leaves its sections out of the report, which differs from an empty
// list: that still yields the keys. `profile` matters only when `timed` is given and the plan asks
// for the profile.
std::string JsonReportOf(const TestPlan& plan, const os::LocalDateTime& started,
                         const std::vector<RunRecord>& runs, const RunEnd& end,
                         const std::vector<TimedPhaseRecord>* timed,
                         const std::vector<ProfileRow>* profile,
                         const std::vector<Verdict>* verdicts) {
  const Placement place = PlacementOf(plan.Path);
  JsonInput input = InputOf(plan, started, place, runs, end);
  input.Timed = timed;
  input.Profile = profile;
  input.Verdicts = verdicts;
  return JsonReport(input);
}

// Unlike JsonReportOf it names the program itself and passes on whether the run was stopped, which
// makes the "stopped" key appear; it hands over neither a profile table nor verdicts.
std::string WindowJsonReport(const TestPlan& plan, const os::LocalDateTime& started,
                             const std::vector<RunRecord>& runs, const RunEnd& end, bool stopped,
                             const std::vector<TimedPhaseRecord>* timed) {
  const Placement place = PlacementOf(plan.Path);
  JsonInput input = InputOf(plan, started, place, runs, end);
  input.Program = "durchsatz";
  input.Timed = timed;
  input.Stopped = stopped;
  return JsonReport(input);
}

std::string Iso8601(const os::LocalDateTime& time) {
  // The sign is printed on its own and the digits come from the absolute value. An offset of -30
  // minutes thus gives "-00:30"; dividing the signed value would give 0 hours and lose the sign
  // there. An offset of 90 gives "+01:30".
  const int offset = std::abs(time.OffsetMinutes);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", time.Date.Year,
                time.Date.Month, time.Date.Day, time.Time.Hour, time.Time.Minute, time.Time.Second,
                time.OffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

std::string JsonReport(const JsonInput& input) {
  const TestPlan& options = input.Options;
  Json report = {{"program", input.Program},
                 {"version", DURCHSATZ_VERSION},
                 {"path", options.Path},
                 {"path_not_utf8", !IsUtf8(options.Path)},
                 {"started", Iso8601(input.Started)},
                 {"block_bytes", kBlockBytes},
                 {"size_mib", options.Size},
                 {"mode", {{"sync", options.Sync}, {"direct", options.Direct}}},
                 {"file_system", OrNull(input.Place.FileSystem)},
                 {"device", OrNull(input.Place.Device)},
                 {"runs", RunsJson(input.Runs)},
                 {"write", SpreadJson(input.Runs, &RunRecord::Write)},
                 {"read", SpreadJson(input.Runs, &RunRecord::Read)},
                 {"error", input.Failure != nullptr ? FailureJson(*input.Failure, input.FileRemoved)
                                                    : Json()}};
  if (input.Stopped) report["stopped"] = *input.Stopped;
  report["queue_depth"] = options.QueueDepth;
  report["engine"] = input.Engine.empty() ? Json() : Json(input.Engine);
  report["data"] = options.RandomData ? "random" : "zero";
  report["size_from_free_space"] = options.SizeIsFreeSpace;
  report["files"] = input.Files;
  // Null when the call did not ask for verification, and also when it did but no run was recorded.
  report["verify"] = options.Verify ? VerifyJson(input.Runs) : Json();
  if (input.Traces != nullptr && !input.Traces->empty()) {
    report["interval_s"] = options.IntervalSeconds;
    // The array is handed over by reference, so the figures land inside the "write" and "read"
    // objects that RunsJson built above.
    AddRateTrace(report["runs"], *input.Traces, options.IntervalSeconds);
  }
  if (input.Timed != nullptr) {
    report["phases"] = TimedPhasesJson(*input.Timed, false);
    // The profile's keys are nested here because they are drawn from the same timed phases as
    // "phases"; the flag tells TimedPhasesJson which of the two forms to build.
    if (options.Profile) {
      report["profile"] = TimedPhasesJson(*input.Timed, true);
      report["profile_settings"] = {{"preset", options.Preset},
                                    {"passes", options.Runs},
                                    {"statistic", options.Best ? "best" : "median"},
                                    {"seconds", options.Seconds}};
      report["profile_table"] =
          input.Profile != nullptr ? ProfileTableJson(*input.Profile, options.Best) : Json();
    }
  }
  if (input.Verdicts != nullptr) {
    report["thresholds"] = VerdictsJson(*input.Verdicts);
    report["thresholds_met"] = AllMet(*input.Verdicts);
  }
  // The indent of -1 puts everything on one line, and the false keeps characters outside ASCII as
  // they are instead of escaping them. The replacing error handler matters for paths: with the
  // strict default, a file name that is not UTF-8 would throw here and cost the whole report.
  return report.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace durchsatz
