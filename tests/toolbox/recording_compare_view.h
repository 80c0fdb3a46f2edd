#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toolbox/compare_page.h"

namespace durchsatz::testing {

// The comparison page without a toolkit: choices are lists with an index, the question
// answers as told, and the picture's bytes name what it would have drawn.
class RecordingCompareView : public toolbox::ComparePageView {
 public:
  using C = toolbox::CompareControl;

  void ShowChoices(C control, const std::vector<std::string>& entries, int index) override {
    choices[control] = entries;
    chosen[control] = index;
  }
  int Chosen(C control) const override {
    const auto index = chosen.find(control);
    return index == chosen.end() ? -1 : index->second;
  }
  void SetEnabled(C control, bool on) override { enabled[control] = on; }
  void ShowLines(C control, const std::vector<std::string>& shown) override {
    lines[control] = shown;
  }
  void ShowChart(const ChartModel& shown) override { chart = shown; }
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    return answerYes;
  }
  void CopyText(const std::string& text) override { copied = text; }
  std::optional<std::string> ChoosePicturePath() override { return picturePath; }
  std::string PicturePng(const ChartModel& drawn, const std::vector<std::string>& shown) override {
    if (pictureFails) return "";
    return "PNG " + std::to_string(drawn.Series.size()) + " " + std::to_string(shown.size());
  }

  // The index of the first entry of `control` that contains `text`, or -1.
  int EntryWith(C control, const std::string& text) const {
    const std::vector<std::string>& entries = choices.at(control);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  }

  std::map<C, std::vector<std::string>> choices;
  std::map<C, int> chosen;
  std::map<C, bool> enabled;
  std::map<C, std::vector<std::string>> lines;
  std::optional<ChartModel> chart;
  std::vector<std::string> questions;
  bool answerYes = false;
  std::string copied;
  std::optional<std::string> picturePath;
  bool pictureFails = false;  // as a toolkit that cannot encode one
};

}  // namespace durchsatz::testing
