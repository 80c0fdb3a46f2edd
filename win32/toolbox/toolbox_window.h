#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "toolbox/kept_runs.h"
#include "toolbox/toolbox_behaviour.h"
#include "win32/base_window.h"
#include "win32/gdi_object.h"
#include "win32/toolbox/compare_page_window.h"
#include "win32/toolbox/keyboard_focus.h"
#include "win32/toolbox/profile_page_window.h"
#include "win32/toolbox/progress_announcement.h"
#include "win32/toolbox/run_mailbox.h"
#include "win32/toolbox/toolbox_layout.h"

// The extended window on the system's own controls, built from the toolbox's control table;
// every decision is left to ToolboxBehaviour. The run goes on a thread of its own and hands
// its progress and outcome back through a mailbox and a posted message; closing the window
// during a run stops it and closes once the run has removed its file. Closing keeps the
// fields in settingsFile for the next start.
class ToolboxWindow : public BaseWindow<ToolboxWindow>, private durchsatz::toolbox::ToolboxView {
 public:
  explicit ToolboxWindow(HINSTANCE instance,
                         std::string settingsFile = durchsatz::toolbox::SettingsFile());
  ~ToolboxWindow() override;
  ToolboxWindow(const ToolboxWindow&) = delete;
  ToolboxWindow& operator=(const ToolboxWindow&) = delete;

  // Shows the window and serves it until it is closed; returns the exit code.
  int Run(int showState);

  HWND ControlWindow(durchsatz::toolbox::Control control) const {
    return children_.Controls.at(control);
  }
  HWND ProgressText() const { return children_.ProgressText; }
  const durchsatz::ChartModel& Chart() const { return children_.Chart->Chart(); }
  HWND ProfileControlWindow(durchsatz::toolbox::ProfileControl control) const {
    return profile_->ControlWindow(control);
  }
  ComparePageWindow* Comparison() const { return compare_.get(); }
  HWND Tabs() const { return tabs_; }

 private:
  friend class BaseWindow<ToolboxWindow>;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void HandleFailure(const std::exception& failure);
  void DpiChanged(UINT dpi, const RECT& suggested);
  bool Activated(bool active);
  void DevicesChanged(WPARAM event);
  void Close();
  void EndSession(bool ending);
  void CreateControls();
  void FitToDpi(UINT dpi);
  void LayOutPages();
  // In the tabs' order.
  enum class Page { Test, Profile, Comparison };
  // `focus` gives the focus to the page's first field.
  void ShowPage(Page page, bool focus);
  Page ShownPage() const;
  bool ProfileShown() const { return profile_ != nullptr && profile_->Shown(); }
  bool ComparisonShown() const { return compare_ != nullptr && compare_->Shown(); }
  std::optional<LRESULT> Notify(const NMHDR& header);
  bool TabKey(WPARAM key);
  void Command(int id, int notification);
  void TakeProgress();
  void TakeOutcome();

  std::string Text(durchsatz::toolbox::Control control) const override;
  void SetText(durchsatz::toolbox::Control control, const std::string& text) override;
  bool Checked(durchsatz::toolbox::Control control) const override;
  void SetChecked(durchsatz::toolbox::Control control, bool checked) override;
  void SetEnabled(durchsatz::toolbox::Control control, bool enabled) override;
  void ShowDrives(const std::vector<std::string>& entries, int chosen) override;
  void ShowChoices(durchsatz::toolbox::Control control, const std::vector<std::string>& entries,
                   int chosen) override;
  int Chosen(durchsatz::toolbox::Control control) const override;
  std::optional<std::string> ChooseFile(const std::string& current) override;
  std::optional<std::string> ChooseSaveBase() override;
  bool AskYesNo(const std::string& question) override;
  void StartRun(const durchsatz::TestPlan& options) override;
  void RequestStop() override;
  void ShowProgress(int percent, const std::string& text) override;
  void ShowChart(const durchsatz::ChartModel& chart) override;
  void ShowResults(const std::vector<std::string>& lines) override;

  HINSTANCE instance_;
  ToolboxChildren children_;
  std::vector<HWND> testChildren_;  // the other test's, shown on its tab
  HWND tabs_ = nullptr;
  std::unique_ptr<ProfilePageWindow> profile_;
  std::unique_ptr<durchsatz::toolbox::HistoryRuns> keptRuns_;
  std::unique_ptr<ComparePageWindow> compare_;
  GdiObject<HFONT> font_;
  UINT dpi_ = 96;
  durchsatz::toolbox::ToolboxBehaviour behaviour_;
  durchsatz::StopToken stop_;
  RunMailbox mailbox_;
  std::thread run_;
  bool closing_ = false;
  KeptFocus focusKept_;
  ProgressAnnouncement announcement_;
};
