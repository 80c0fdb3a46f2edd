/*
 * Lets the user compare two kept runs, follow one rate of a drive over time, remove a run, and
 * copy or save the result. Shown reads the runs from the source and groups them, then ShowRuns
 * fills the list and the choices. The view hands choices back as indexes into runs_, drives_ and
 * rows_, so these must keep the order in which their entries were shown. Results pass through
 * Show, refusals and notes through Say; both set chart_ and lines_, from which copying and saving
 * work. Empty lines_ mean there is nothing to copy or save.
 */
#include "toolbox/compare_page.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

#include "bench/german_number.h"
#include "bench/shown_path.h"
#include "session/os/output_file.h"
#include "session/trace_outputs.h"

namespace durchsatz::toolbox {
namespace {

using C = CompareControl;

// The list's line of a run, also its entry in both choices.
std::string RunLine(const ListedRun& run) {
  return WhenText(run) + " · " + run.Drive + " · " + run.Figures;
}

// Tuples compare from the year down to the second. Runs of the same second count as equal, so the
// stable sort leaves them in the order the source gave.
bool Newer(const ListedRun& a, const ListedRun& b) {
  const auto key = [](const ListedRun& run) {
    return std::tuple(run.Date.Year, run.Date.Month, run.Date.Day, run.Time.Hour, run.Time.Minute,
                      run.Time.Second);
  };
  return key(a) > key(b);
}

// The drives in the order of their newest runs, each drive's runs newest first.
std::vector<ListedRun> Grouped(std::vector<ListedRun> runs) {
  std::stable_sort(runs.begin(), runs.end(), Newer);
  std::map<std::string, std::size_t> rank;
  // The size is taken before the insertion and a known drive keeps its rank: runs of A, B, A,
  // newest first, give A 0 and B 1. The second sort must be stable to keep newest first within a
  // drive, here A, A, B.
  for (const ListedRun& run : runs) rank.try_emplace(run.Drive, rank.size());
  std::stable_sort(runs.begin(), runs.end(), [&rank](const ListedRun& a, const ListedRun& b) {
    return rank.at(a.Drive) < rank.at(b.Drive);
  });
  return runs;
}

std::optional<double> RateOf(const ListedRun& run, const std::string& row) {
  for (const NamedRate& rate : run.Rates) {
    if (rate.Row == row) return rate.Rate;
  }
  return std::nullopt;
}

}  // namespace

// Leaves out the seconds, so two runs of the same minute read alike here although Newer tells them
// apart.
std::string WhenText(const ListedRun& run) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", run.Date.Day, run.Date.Month,
                run.Date.Year, run.Time.Hour, run.Time.Minute);
  return text;
}

ComparePage::ComparePage(ComparePageView& view, KeptRunSource& source)
    : view_(view), source_(source) {}

void ComparePage::Shown() {
  // A comparison made earlier stays on the page with its buttons; only without one are they
  // switched off.
  if (lines_.empty()) {
    view_.SetEnabled(C::Copy, false);
    view_.SetEnabled(C::SavePicture, false);
  }
  notes_.clear();
  runs_ = Grouped(source_.Read(notes_));
  ShowRuns();
}

// The list mixes notes, drive headings and indented runs, while entries gets exactly one text per
// run, so that a choice's index is also the index in runs_.
void ComparePage::ShowRuns() {
  std::vector<std::string> list = notes_, entries;
  drives_.clear();
  for (const ListedRun& run : runs_) {
    // Comparing with the last drive alone is enough because Grouped has put each drive's runs side
    // by side.
    if (drives_.empty() || drives_.back() != run.Drive) {
      drives_.push_back(run.Drive);
      list.push_back(run.Drive);
    }
    list.push_back("  " + WhenText(run) + " · " + run.Figures);
    entries.push_back(RunLine(run));
  }
  if (runs_.empty()) list.push_back("Noch kein Lauf gespeichert.");
  view_.ShowLines(C::Runs, list);
  // The newest run against the one before it, which the grouping puts beside it: most often
  // the same drive's run before.
  view_.ShowChoices(C::First, entries, runs_.size() >= 2 ? 1 : runs_.empty() ? -1 : 0);
  view_.ShowChoices(C::Second, entries, runs_.empty() ? -1 : 0);
  view_.ShowChoices(C::Drive, drives_, drives_.empty() ? -1 : 0);
  // Must follow the filling of the drive choice, since ShowRows asks the view which drive is
  // chosen.
  ShowRows();
  for (const C control : {C::Compare, C::Remove, C::ShowHistory}) {
    view_.SetEnabled(control, !runs_.empty());
  }
}

// The index is not needed: ShowRows asks the view itself.
void ComparePage::DriveChosen(int) { ShowRows(); }

// Collects the rows of all the drive's runs, each once, in the order first met from the newest run
// on. A row that only older runs have therefore comes after the newest run's rows.
void ComparePage::ShowRows() {
  rows_.clear();
  const int drive = view_.Chosen(C::Drive);
  if (drive >= 0 && static_cast<std::size_t>(drive) < drives_.size()) {
    for (const ListedRun& run : runs_) {
      if (run.Drive != drives_[static_cast<std::size_t>(drive)]) continue;
      for (const NamedRate& rate : run.Rates) {
        if (std::find(rows_.begin(), rows_.end(), rate.Row) == rows_.end()) {
          rows_.push_back(rate.Row);
        }
      }
    }
  }
  view_.ShowChoices(C::Row, rows_, rows_.empty() ? -1 : 0);
}

// The pointer leads into runs_ and is valid only until Shown reads the runs anew; null where
// nothing is chosen.
const ListedRun* ComparePage::ChosenRun(CompareControl control) const {
  const int index = view_.Chosen(control);
  if (index < 0 || static_cast<std::size_t>(index) >= runs_.size()) return nullptr;
  return &runs_[static_cast<std::size_t>(index)];
}

void ComparePage::Show(const ChartModel& chart, std::vector<std::string> lines) {
  chart_ = chart;
  lines_ = std::move(lines);
  view_.ShowChart(chart_);
  view_.ShowLines(C::Results, lines_);
  view_.SetEnabled(C::Copy, true);
  view_.SetEnabled(C::SavePicture, true);
}

// What is shown is what Kopieren copies: a refusal or a note clears the comparison before it.
void ComparePage::Say(const std::string& sentence) {
  chart_ = {};
  lines_.clear();
  view_.ShowChart(chart_);
  // The sentence is shown but not kept in lines_, so it can be neither copied nor saved.
  view_.ShowLines(C::Results, {sentence});
  view_.SetEnabled(C::Copy, false);
  view_.SetEnabled(C::SavePicture, false);
}

void ComparePage::CompareClicked() {
  const ListedRun* first = ChosenRun(C::First);
  const ListedRun* second = ChosenRun(C::Second);
  if (first == nullptr || second == nullptr) {
    return Say("Wählen Sie zwei gespeicherte Läufe.");
  }
  // Equal pointers mean the same entry in both choices, as happens when only one run is kept;
  // different runs with the same text still pass.
  if (first == second) {
    return Say("Wählen Sie zwei verschiedene Läufe.");
  }
  // Copies, so that the names given for the chart do not change the kept runs.
  RunCurves a = first->Curves, b = second->Curves;
  a.Name = WhenText(*first) + " · " + first->Drive;
  b.Name = WhenText(*second) + " · " + second->Drive;
  Show(BuildRunsChart({a, b}), source_.Compare(first->Id, second->Id));
}

void ComparePage::ShowHistoryClicked() {
  const int drive = view_.Chosen(C::Drive), row = view_.Chosen(C::Row);
  if (drive < 0 || row < 0 || static_cast<std::size_t>(drive) >= drives_.size() ||
      static_cast<std::size_t>(row) >= rows_.size()) {
    return Say("Wählen Sie ein Laufwerk und einen Messwert.");
  }
  const std::string& name = drives_[static_cast<std::size_t>(drive)];
  const std::string& measure = rows_[static_cast<std::size_t>(row)];
  std::vector<DatedRate> rates;
  std::vector<std::string> lines = {name + " · " + measure};
  // Oldest first, as the chart reads from left to right.
  for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
    if (run->Drive != name) continue;
    const std::optional<double> rate = RateOf(*run, measure);
    // A run that did not measure this row gets neither a point nor a line.
    if (!rate) continue;
    rates.push_back({run->Date, run->Time, *rate});
    lines.push_back(WhenText(*run) + "  " + RateNumber(*rate) + " MByte/s");
  }
  Show(BuildDatedChart(rates, measure), lines);
}

void ComparePage::RemoveClicked() {
  const ListedRun* run = ChosenRun(C::First);
  if (run == nullptr) return;
  const std::string question =
      "Den Lauf vom " + WhenText(*run) + " auf " + run->Drive + " aus dem Verlauf entfernen?";
  if (!view_.AskYesNo(question)) return;
  // The last use of run: Shown replaces runs_ on the next line. Say comes after it to clear a
  // comparison that may still show the removed run.
  const std::string refusal = source_.Forget(run->Id);
  Shown();
  Say(refusal.empty() ? "Der Lauf wurde entfernt." : refusal);
}

void ComparePage::CopyClicked() {
  if (lines_.empty()) return;
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  view_.CopyText(text);
}

// The picture holds the chart above what "Kopieren" copies; the result says where it went.
void ComparePage::SavePictureClicked() {
  if (lines_.empty()) return;
  const std::optional<std::string> path = view_.ChoosePicturePath();
  if (!path) return;
  // The message about saving goes into this copy only, so a later copy or picture does not contain
  // it.
  std::vector<std::string> lines = lines_;
  OutputFile picture(*path);
  const std::string named = "Die Datei „" + ShownPath(*path) + "“";
  std::string said;
  // Each step is reached only when the one before succeeded, and the first failure chooses the
  // sentence. The picture is encoded before Commit, so empty bytes are never committed.
  if (const std::string refusal = OutputRefusal(picture, named, ""); !refusal.empty()) {
    said = refusal;
  } else if (const std::string png = view_.PicturePng(chart_, lines_); png.empty()) {
    // A toolkit that could not encode the picture leaves no empty file behind.
    said = named + " ließ sich nicht schreiben: Das Bild ließ sich nicht erzeugen.";
  } else if (!picture.Commit(png)) {
    said = named + " ließ sich nicht schreiben: " + picture.Error() + ".";
  } else {
    said = "Gespeichert: " + ShownPath(*path);
  }
  lines.push_back(said);
  view_.ShowLines(C::Results, lines);
}

}  // namespace durchsatz::toolbox
