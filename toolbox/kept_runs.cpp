/*
 * Turns the history's JSON records into the runs the comparison page lists, and serves its
 * requests to read, forget and compare them. ListedRunOf draws date, drive, figures and curves
 * from one record. HistoryRuns::Read keeps the records in kept_ and Compare looks up both ids
 * there, so a Read has to come first. Forget goes to the history alone; kept_ holds the run until
 * the next Read.
 */
#include "toolbox/kept_runs.h"

#include <cstdio>

#include "bench/german_number.h"
#include "bench/run.h"
#include "history/comparison.h"

namespace durchsatz::toolbox {
namespace {

using history::Json;

std::optional<double> Number(const Json& json, const char* key) {
  if (!json.is_object()) return std::nullopt;
  const auto found = json.find(key);
  // Whole numbers count too: is_number holds for them, and get converts them to double.
  if (found == json.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

std::string Text(const Json& json, const char* key) {
  if (!json.is_object()) return "";
  const auto found = json.find(key);
  return found != json.end() && found->is_string() ? found->get<std::string>() : "";
}

// "2027-01-02T18:30:12+01:00": the run's local date and time.
bool ReadStarted(const std::string& started, ListedRun& run) {
  // The offset after the seconds is not read, so "18:30:12+01:00" stays 18:30:12. A failed read
  // may leave some fields set; ListedRunOf then reads a second text over them or drops the run.
  return std::sscanf(started.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &run.Date.Year, &run.Date.Month,
                     &run.Date.Day, &run.Time.Hour, &run.Time.Minute, &run.Time.Second) == 6;
}

// The phase over the file at its rate, stepping down where its rate fell for good.
std::vector<ChartPoint> StepCurve(const Json& phase, double rate, double size) {
  const Json slowdown = phase.is_object() ? phase.value("slowdown", Json()) : Json();
  const auto at = Number(slowdown, "position_mib");
  const auto before = Number(slowdown, "before_mib_per_s");
  const auto after = Number(slowdown, "after_mib_per_s");
  if (at && before && after) {
    // Two points at the same place draw the fall as a vertical step. With 8192 MiB, a fall at 3000
    // and rates of 400 and 80 the curve runs (0, 400), (3000, 400), (3000, 80), (8192, 80). `rate`
    // is not used then.
    return {{0, *before, *before, *before},
            {*at, *before, *before, *before},
            {*at, *after, *after, *after},
            {size, *after, *after, *after}};
  }
  return {{0, rate, rate, rate}, {size, rate, rate, rate}};
}

// Each phase's median over the file, its steps from its first run's trace.
RunCurves CurvesOf(const Json& run) {
  RunCurves curves;
  curves.SizeMiB = Number(run, "size_mib").value_or(0);
  const Json runs = run.value("runs", Json::array());
  const Json first = runs.is_array() && !runs.empty() ? runs[0] : Json::object();
  for (const Phase phase : {Phase::Write, Phase::Read}) {
    const char* key = phase == Phase::Write ? "write" : "read";
    const auto median = Number(run.value(key, Json()), "median");
    // A phase without a median leaves its curve empty.
    if (!median) continue;
    (phase == Phase::Write ? curves.Write : curves.Read) =
        StepCurve(first.value(key, Json()), *median, curves.SizeMiB);
  }
  return curves;
}

// The first two figures in short, or how the run ended where it has none.
std::string FiguresText(const ListedRun& kept, const Json& record) {
  const Json run = record.value("run", Json::object());
  std::string text;
  // Reads kept.Rates, so ListedRunOf has to fill the rates before it calls this. Three rates give
  // the first two, with " …" behind the unit.
  for (std::size_t i = 0; i < kept.Rates.size() && i < 2; ++i) {
    text += (i == 0 ? "" : " · ") + kept.Rates[i].Row + " " + RateNumber(kept.Rates[i].Rate);
  }
  if (!text.empty()) return text + " MByte/s" + (kept.Rates.size() > 2 ? " …" : "");
  if (record.value("stopped", false) || run.value("stopped", false)) return "abgebrochen";
  return run.value("error", Json()).is_null() ? "ohne Messwerte" : "fehlgeschlagen";
}

}  // namespace

std::optional<ListedRun> ListedRunOf(const Json& record) {
  const Json run = record.value("run", Json::object());
  ListedRun kept;
  kept.Id = Text(record, "id");
  // The start of the run comes first; where it cannot be read, the record's "kept" date takes its
  // place.
  if (!ReadStarted(Text(run, "started"), kept) && !ReadStarted(Text(record, "kept"), kept)) {
    return std::nullopt;
  }
  kept.Drive = history::DriveName(record);
  for (const history::Figure& figure : history::FiguresOf(record)) {
    kept.Rates.push_back({figure.Name, figure.MibPerSecond});
  }
  kept.Figures = FiguresText(kept, record);
  kept.Curves = CurvesOf(run);
  return kept;
}

std::vector<ListedRun> HistoryRuns::Read(std::vector<std::string>& notes) {
  history::HistoryContents contents = history_.Read();
  if (!contents.Failure.empty()) notes.push_back(contents.Failure);
  if (contents.SkippedLines > 0) {
    notes.push_back(contents.SkippedLines == 1
                        ? "Eine Zeile des Verlaufs ist kein Lauf und wurde übersprungen."
                        : std::to_string(contents.SkippedLines) +
                              " Zeilen des Verlaufs sind keine Läufe und wurden übersprungen.");
  }
  kept_ = std::move(contents.Runs);
  std::vector<ListedRun> runs;
  // A record without a date is left out of the list but stays in kept_, so the two can differ in
  // length.
  for (const history::KeptRun& record : kept_) {
    if (std::optional<ListedRun> run = ListedRunOf(record.Record)) runs.push_back(std::move(*run));
  }
  return runs;
}

std::string HistoryRuns::Forget(const std::string& id) { return history_.Forget(id); }

std::vector<std::string> HistoryRuns::Compare(const std::string& firstId,
                                              const std::string& secondId) {
  // Both point into kept_, which nothing here changes. The same id given twice sets both and
  // compares the run with itself.
  const history::KeptRun* first = nullptr;
  const history::KeptRun* second = nullptr;
  for (const history::KeptRun& record : kept_) {
    if (record.Id == firstId) first = &record;
    if (record.Id == secondId) second = &record;
  }
  if (first == nullptr || second == nullptr) return {"Der Lauf ist nicht mehr im Verlauf."};
  std::vector<std::string> lines;
  for (const auto& [word, record] :
       {std::pair{"Erster Lauf: ", first}, {"Zweiter Lauf: ", second}}) {
    const std::optional<ListedRun> shown = ListedRunOf(record->Record);
    // A record that cannot be listed is named by its id instead of its date and drive.
    lines.push_back(word + (shown ? WhenText(*shown) + " · " + shown->Drive : record->Id));
  }
  const history::Comparison comparison = history::Compare(first->Record, second->Record);
  for (const history::ComparedFigure& figure : comparison.Figures) lines.push_back(figure.Line);
  lines.insert(lines.end(), comparison.Warnings.begin(), comparison.Warnings.end());
  return lines;
}

}  // namespace durchsatz::toolbox
