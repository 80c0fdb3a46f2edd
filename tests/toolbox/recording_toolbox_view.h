#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench/stop_token.h"
#include "toolbox/toolbox_behaviour.h"

namespace durchsatz::testing {

// The extended window's behaviour without a toolkit: the fields are strings, the run goes on
// the calling thread (through the same RunToolboxTest the Qt window's thread calls), and the
// question answers as told.
class RecordingToolboxView : public toolbox::ToolboxView {
 public:
  std::string Text(toolbox::Control control) const override {
    const auto text = texts.find(control);
    return text == texts.end() ? "" : text->second;
  }
  void SetText(toolbox::Control control, const std::string& text) override {
    texts[control] = text;
  }
  bool Checked(toolbox::Control control) const override { return checked.contains(control); }
  void SetChecked(toolbox::Control control, bool on) override {
    if (on) {
      checked.insert(control);
    } else {
      checked.erase(control);
    }
  }
  void SetEnabled(toolbox::Control control, bool on) override { enabled[control] = on; }
  void Focus(toolbox::Control control) override { focused.push_back({control, enabled[control]}); }
  void ShowDrives(const std::vector<std::string>& entries, int chosen) override {
    drives = entries;
    chosenDrive = chosen;
  }
  void ShowChoices(toolbox::Control control, const std::vector<std::string>& entries,
                   int chosen) override {
    choices[control] = entries;
    chosenEntry[control] = chosen;
  }
  int Chosen(toolbox::Control control) const override {
    const auto chosen = chosenEntry.find(control);
    return chosen == chosenEntry.end() ? -1 : chosen->second;
  }
  std::optional<std::string> ChooseFile(const std::string&) override { return chosenFile; }
  std::optional<std::string> ChooseSaveBase() override { return saveBase; }
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    return answerYes;
  }
  void StartRun(const TestPlan& options) override {
    ++runs;
    started.push_back(options);
    stop.Reset();
    if (onlyRecordPlans) {
      behaviour->Finished({});
      return;
    }
    if (runLeftToTheTest) return;
    toolbox::RunOutcome outcome = toolbox::RunToolboxTest(
        options,
        [this](toolbox::RunProgress progress) {
          ++progressReports;
          if (onProgress) onProgress(progress);
          behaviour->Progress(progress);
        },
        stop,
        [] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
        });
    traces = outcome.Traces;
    behaviour->Finished(std::move(outcome));
  }
  void RequestStop() override {
    ++stopRequests;
    stop.Request();
  }
  void ShowProgress(int percent, const std::string& text) override {
    this->percent = percent;
    progressText = text;
    bars.push_back({percent, text});
  }
  void ShowChart(const ChartModel& shown) override { chart = shown; }
  void ShowResults(const std::vector<std::string>& lines) override { results = lines; }

  toolbox::ToolboxBehaviour* behaviour = nullptr;
  std::map<toolbox::Control, std::string> texts;
  std::map<toolbox::Control, bool> enabled;
  std::vector<std::pair<toolbox::Control, bool>> focused;  // each focus moved, and if enabled then
  std::set<toolbox::Control> checked;
  std::vector<std::string> drives;
  int chosenDrive = -2;
  std::map<toolbox::Control, std::vector<std::string>> choices;
  std::map<toolbox::Control, int> chosenEntry;
  std::optional<std::string> chosenFile;  // the file dialog's answer
  std::optional<std::string> saveBase;
  bool answerYes = false;
  std::vector<std::string> questions;
  int runs = 0;
  std::vector<TestPlan> started;  // each run's plan, as the window handed it on
  bool onlyRecordPlans = false;   // a run ends at once, as if nothing had been asked
  bool runLeftToTheTest = false;  // a run goes on until the test calls Progress and Finished
  int progressReports = 0;
  std::function<void(const toolbox::RunProgress&)> onProgress;
  StopToken stop;
  int stopRequests = 0;
  int percent = -1;
  std::string progressText;
  struct Bar {
    int Percent;
    std::string Text;
    bool operator==(const Bar&) const = default;
  };
  std::vector<Bar> bars;  // as shown, first to last
  ChartModel chart;
  std::vector<std::string> results;
  std::vector<PhaseTrace> traces;  // of the last run, as its outcome gave them
};

}  // namespace durchsatz::testing
