#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chart/chart_model.h"
#include "toolbox/compare_page_controls.h"

namespace durchsatz::toolbox {

// A measured rate of a kept run under the name its row has in every run: "Schreiben",
// "Lesen" or a profile's "SEQ1M Q8T1 Lesen".
struct NamedRate {
  std::string Row;
  double Rate;  // MByte/s
};

// One kept run as the page shows it.
struct ListedRun {
  std::string Id;
  std::string Drive;  // as the history names it: the model with its device, else the device
  os::LocalDate Date{};
  os::LocalTimeOfDay Time{};
  std::string Figures;  // "Schreiben 1.234 · Lesen 2.345 MByte/s"
  std::vector<NamedRate> Rates;
  RunCurves Curves;
};

// Where the page's runs come from and go: in the window, the history.
class KeptRunSource {
 public:
  virtual ~KeptRunSource() = default;
  // The kept runs in any order; `notes` gets what the reading had to say (lines skipped).
  virtual std::vector<ListedRun> Read(std::vector<std::string>& notes) = 0;
  // Why the run could not be forgotten, one German sentence; empty when it was.
  virtual std::string Forget(const std::string& id) = 0;
  // The two runs side by side, row by row, with the changes and what they measured apart.
  virtual std::vector<std::string> Compare(const std::string& firstId,
                                           const std::string& secondId) = 0;
};

// What a toolkit does for the comparison page. Texts are UTF-8.
class ComparePageView {
 public:
  virtual ~ComparePageView() = default;

  // A choice's entries and the one chosen; Chosen gives it back, -1 where none is.
  virtual void ShowChoices(CompareControl control, const std::vector<std::string>& entries,
                           int chosen) = 0;
  virtual int Chosen(CompareControl control) const = 0;
  virtual void SetEnabled(CompareControl control, bool enabled) = 0;
  // The lines of the run list or of the result.
  virtual void ShowLines(CompareControl control, const std::vector<std::string>& lines) = 0;
  virtual void ShowChart(const ChartModel& chart) = 0;
  // "Ja" and "Nein", "Nein" the default. True for "Ja".
  virtual bool AskYesNo(const std::string& question) = 0;
  virtual void CopyText(const std::string& text) = 0;
  // Where "Bild speichern …" goes, the dialog having asked before it replaces a file; or
  // std::nullopt.
  virtual std::optional<std::string> ChoosePicturePath() = 0;
  // The chart above the lines, the bytes of a PNG file; empty where none could be made.
  virtual std::string PicturePng(const ChartModel& chart,
                                 const std::vector<std::string>& lines) = 0;
};

// What the comparison page does, whatever draws it: it reads the history anew whenever it is
// shown, and forgets a run only when asked twice.
class ComparePage {
 public:
  ComparePage(ComparePageView& view, KeptRunSource& source);

  void Shown();
  void DriveChosen(int index);
  void CompareClicked();
  void RemoveClicked();
  void ShowHistoryClicked();
  void CopyClicked();
  void SavePictureClicked();

  const std::vector<ListedRun>& Runs() const { return runs_; }

 private:
  void ShowRuns();
  void ShowRows();
  void Show(const ChartModel& chart, std::vector<std::string> lines);
  void Say(const std::string& sentence);
  const ListedRun* ChosenRun(CompareControl control) const;

  ComparePageView& view_;
  KeptRunSource& source_;
  std::vector<ListedRun> runs_;  // grouped by drive, newest first within each
  std::vector<std::string> drives_;
  std::vector<std::string> rows_;   // of the chosen drive
  std::vector<std::string> notes_;  // what reading the runs had to say
  ChartModel chart_;
  std::vector<std::string> lines_;  // what Kopieren copies, under the picture's chart
};

// "02.01.2027 18:30"
std::string WhenText(const ListedRun& run);

}  // namespace durchsatz::toolbox
