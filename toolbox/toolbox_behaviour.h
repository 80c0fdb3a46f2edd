#pragma once

#include <optional>
#include <string>
#include <vector>

#include "chart/chart_model.h"
#include "session/plan/test_plan.h"
#include "toolbox/drives.h"
#include "toolbox/toolbox_controls.h"
#include "toolbox/toolbox_run.h"
#include "toolbox/toolbox_settings.h"

namespace durchsatz::toolbox {

// What a toolkit does for the extended window; the Qt window implements it on its widgets.
// Texts are UTF-8.
class ToolboxView {
 public:
  virtual ~ToolboxView() = default;

  virtual std::string Text(Control control) const = 0;
  virtual void SetText(Control control, const std::string& text) = 0;
  virtual bool Checked(Control control) const = 0;
  virtual void SetChecked(Control control, bool checked) = 0;
  virtual void SetEnabled(Control control, bool enabled) = 0;
  // Moves the keyboard focus to an enabled control: Stopp when a run starts, Start when it
  // ends.
  virtual void Focus(Control) {}
  virtual void ShowDrives(const std::vector<std::string>& entries, int chosen) = 0;
  // Another choice's entries and the one chosen; Chosen gives it back, -1 where none is.
  virtual void ShowChoices(Control control, const std::vector<std::string>& entries,
                           int chosen) = 0;
  virtual int Chosen(Control control) const = 0;
  // The file dialog; std::nullopt when it was cancelled.
  virtual std::optional<std::string> ChooseFile(const std::string& current) = 0;
  // Where the three files of "Speichern …" go: a path without extension, or std::nullopt.
  virtual std::optional<std::string> ChooseSaveBase() = 0;
  // "Ja" and "Nein", "Nein" the default and Escape's answer. True for "Ja".
  virtual bool AskYesNo(const std::string& question) = 0;
  // Runs RunToolboxTest with the options on a thread of its own and hands its progress and
  // outcome back to Progress and Finished on the window's thread.
  virtual void StartRun(const TestPlan& options) = 0;
  virtual void RequestStop() = 0;
  virtual void ShowProgress(int percent, const std::string& text) = 0;
  virtual void ShowChart(const ChartModel& chart) = 0;
  virtual void ShowResults(const std::vector<std::string>& lines) = 0;
};

// What the extended window does, whatever draws it.
class ToolboxBehaviour {
 public:
  // settingsFile: where the fields are kept between uses; empty keeps nothing.
  ToolboxBehaviour(ToolboxView& view, std::string homeFolder, std::string settingsFile);

  // Fills the drive list and the fields as they were when the window was last closed; where
  // nothing of that is kept (or its drive is gone), the drive of the home folder, a test file
  // on it, and the defaults.
  void Open();
  // Keeps the fields for the next Open, when the window closes.
  void Closed();
  void DriveChosen(int index);
  // The drive list follows the path: a path on a file system the list left out (a tmpfs)
  // brings that file system's entry.
  void FileEdited();
  // A file system was mounted or unmounted, or a medium came or went: the list is read anew.
  void DrivesChanged();
  void ChooseFileClicked();
  void StartClicked();
  void StopClicked();
  void SaveClicked();
  void Progress(const RunProgress& progress);
  void Finished(RunOutcome outcome);

  bool Running() const { return running_; }

 private:
  std::optional<TestPlan> ValidOptions();
  // Reads Zugriff, Block, Threads, Sekunden, Mischung and Läufe into the plan: the usage error,
  // empty when they make a run with what the plan holds already.
  std::string TakeAccessFields(TestPlan& plan) const;
  // Shows why the fields make no run, alone.
  void Refuse(const std::string& refusal);
  std::optional<std::size_t> KeptDrive(const ToolboxSettings& kept) const;
  ToolboxSettings Shown() const;
  // Looks at the path once: asks before a file with data is taken, and leaves in `options`
  // what the run may then take over.
  bool MayUseFile(TestPlan& options);
  void SetRunning(bool running);
  void ShowDrivesFor(const std::string& path);
  void ShowBar(int percent, const std::string& text);

  ToolboxView& view_;
  std::vector<Drive> drives_;
  std::string drivesMountPoint_;  // of the path the list was made for
  std::string homeFolder_;
  std::string settingsFile_;
  std::optional<ToolboxSettings> kept_;  // as read at Open
  bool running_ = false;
  bool stopping_ = false;  // Stopp was asked for and the run has not ended yet
  int percent_ = 0;        // the bar as last shown
  std::optional<RunOutcome> last_;
  bool refusalShown_ = false;  // the result lines say why the fields made no run
};

// The lines the window shows when a run has ended, in the command line's words.
std::vector<std::string> ResultLines(const RunOutcome& outcome);

// Writes the trace (CSV), the picture (SVG) and the result (JSON) as `base` + ".csv", ".svg"
// and ".json"; the German sentences of the files that could not be written.
std::vector<std::string> SaveOutcome(const RunOutcome& outcome, const std::string& base);

}  // namespace durchsatz::toolbox
