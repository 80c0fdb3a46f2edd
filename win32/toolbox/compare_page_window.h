#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolbox/compare_page.h"
#include "win32/gdi_object.h"
#include "win32/toolbox/chart_view.h"

// The comparison page on the system's own controls, made from the page's control table as
// children of the extended window beside its other pages; every decision is left to
// ComparePage. The page reads the history anew each time it is shown.
class ComparePageWindow : private durchsatz::toolbox::ComparePageView {
 public:
  ComparePageWindow(HWND window, HINSTANCE instance, durchsatz::toolbox::KeptRunSource& source);
  ComparePageWindow(const ComparePageWindow&) = delete;
  ComparePageWindow& operator=(const ComparePageWindow&) = delete;

  HWND ControlWindow(durchsatz::toolbox::CompareControl control) const {
    return controls_.at(control);
  }
  const durchsatz::ChartModel& Chart() const { return chart_->Chart(); }
  void Show(bool shown);
  bool Shown() const { return shown_; }
  // Places the children in `area` of the window's client area, measured in the font's lines.
  void LayOut(HFONT font, const RECT& area);
  // A notification of one of the page's controls; false for any other's.
  bool Command(int id, int notification);
  // The button Enter presses while the page is shown.
  int DefaultButtonId() const;

 private:
  void CreateChildren(HINSTANCE instance);

  void ShowChoices(durchsatz::toolbox::CompareControl control,
                   const std::vector<std::string>& entries, int chosen) override;
  int Chosen(durchsatz::toolbox::CompareControl control) const override;
  void SetEnabled(durchsatz::toolbox::CompareControl control, bool enabled) override;
  void ShowLines(durchsatz::toolbox::CompareControl control,
                 const std::vector<std::string>& lines) override;
  void ShowChart(const durchsatz::ChartModel& chart) override;
  bool AskYesNo(const std::string& question) override;
  void CopyText(const std::string& text) override;
  std::optional<std::string> ChoosePicturePath() override;
  std::string PicturePng(const durchsatz::ChartModel& chart,
                         const std::vector<std::string>& lines) override;

  HWND window_;
  std::map<durchsatz::toolbox::CompareControl, HWND> controls_;
  std::map<durchsatz::toolbox::CompareControl, HWND> labels_;
  std::unique_ptr<ChartView> chart_;
  GdiObject<HFONT> fixedFont_;  // of the lists
  HFONT font_ = nullptr;
  bool shown_ = true;
  durchsatz::toolbox::ComparePage page_;
};
