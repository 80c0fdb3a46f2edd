#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench/stop_token.h"
#include "toolbox/profile_page.h"

namespace durchsatz::testing {

// The profile page without a toolkit: fields are strings, the run goes on the calling thread
// through the same RunProfilePage the Qt view's thread calls, and the question answers as told.
class RecordingProfileView : public toolbox::ProfilePageView {
 public:
  using C = toolbox::ProfileControl;

  std::string Text(C control) const override {
    const auto text = texts.find(control);
    return text == texts.end() ? "" : text->second;
  }
  void SetText(C control, const std::string& text) override { texts[control] = text; }
  bool Checked(C control) const override { return checked.contains(control); }
  void SetChecked(C control, bool on) override {
    if (on) {
      checked.insert(control);
    } else {
      checked.erase(control);
    }
  }
  void SetEnabled(C control, bool on) override { enabled[control] = on; }
  void ShowRowStarts(const std::vector<std::string>& labels) override { rowStarts = labels; }
  void Focus(C control) override { focused.push_back(control); }
  void ShowChoices(C control, const std::vector<std::string>& entries, int index) override {
    choices[control] = entries;
    chosen[control] = index;
  }
  int Chosen(C control) const override {
    const auto index = chosen.find(control);
    return index == chosen.end() ? -1 : index->second;
  }
  std::string TestFilePath() const override { return testFile; }
  os::DriveIdentity DriveIdentityOf(const std::string& path) const override {
    return drive ? *drive : ProfilePageView::DriveIdentityOf(path);
  }
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    return answerYes;
  }
  void StartRun(const toolbox::ProfileRequest& request) override {
    ++runs;
    stop.Reset();
    toolbox::ProfileCallbacks callbacks;
    callbacks.PhaseStarted = [this](int slot) {
      if (onPhaseStarted) onPhaseStarted(slot);
      page->PhaseStarted(slot);
    };
    callbacks.Paused = [this] {
      ++pauses;
      page->Paused();
    };
    callbacks.Measured = [this](int slot, const TimedPhaseResult& result) {
      if (onMeasured) onMeasured(slot);
      page->Measured(slot, result);
    };
    page->Finished(toolbox::RunProfilePage(request, callbacks, stop));
  }
  void RequestStop() override { stop.Request(); }
  void ShowTable(const toolbox::ProfileTable& shown) override { table = shown; }
  void ShowResults(const std::vector<std::string>& lines) override { results = lines; }
  void CopyText(const std::string& text) override { copied = text; }
  std::optional<std::string> ChoosePicturePath() override { return picturePath; }
  std::string PicturePng(const std::vector<std::string>& lines) override {
    pictures.push_back(lines);
    return pictureFails ? "" : "PNG " + std::to_string(lines.size());
  }

  toolbox::ProfilePage* page = nullptr;
  bool pictureFails = false;  // as a toolkit that cannot encode one
  std::string testFile;
  std::optional<os::DriveIdentity> drive;  // where the system's answer is not taken
  std::map<C, std::string> texts;
  std::set<C> checked;
  std::map<C, bool> enabled;
  std::vector<std::string> rowStarts;  // the keyed labels of the rows' starts shown
  std::vector<C> focused;
  std::map<C, std::vector<std::string>> choices;
  std::map<C, int> chosen;
  bool answerYes = false;
  std::vector<std::string> questions;
  int runs = 0;
  int pauses = 0;                                // between the phases of every run
  std::function<void(int slot)> onPhaseStarted;  // before the page hears of it
  std::function<void(int slot)> onMeasured;      // before the page hears of it
  StopToken stop;
  toolbox::ProfileTable table;
  std::vector<std::string> results;
  std::string copied;
  std::optional<std::string> picturePath;          // the dialog's answer
  std::vector<std::vector<std::string>> pictures;  // the lines of each picture drawn
};

}  // namespace durchsatz::testing
