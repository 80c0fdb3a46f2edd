#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/stop_token.h"
#include "toolbox/profile_page.h"
#include "win32/gdi_object.h"

// The profile page on the system's own controls, made from the page's control table as
// children of the extended window beside its other test; every decision is left to
// ProfilePage. The run goes on a thread of its own and hands each phase's start and result and
// its end back in order, through a queue and a posted message; the window's thread takes them
// with TakeEvents.
class ProfilePageWindow : private durchsatz::toolbox::ProfilePageView {
 public:
  static constexpr UINT kEventsMessage = WM_APP + 8;

  // `testFile` gives the window's test file.
  ProfilePageWindow(HWND window, HINSTANCE instance, std::function<std::string()> testFile);
  // Stops a run and waits for its end, which removes its file.
  ~ProfilePageWindow() override;
  ProfilePageWindow(const ProfilePageWindow&) = delete;
  ProfilePageWindow& operator=(const ProfilePageWindow&) = delete;

  HWND ControlWindow(durchsatz::toolbox::ProfileControl control) const {
    return controls_.at(control);
  }
  void Show(bool shown);
  bool Shown() const { return shown_; }
  // Places the children in `area` of the window's client area, measured in the font's lines.
  void LayOut(HFONT font, const RECT& area);
  // A notification of one of the page's controls; false for any other's.
  bool Command(int id, int notification);
  // The table's notifications: its running cells are drawn marked. None for any other's.
  std::optional<LRESULT> Notify(const NMHDR& header);
  // Enter and Escape while the page is shown, and the button Enter presses.
  void StartAll() { page_.StartAllClicked(); }
  void Stop() { page_.StopClicked(); }
  int DefaultButtonId() const;
  // Where the focus goes on coming back to the page: Stopp during a run, else "Alle starten".
  HWND TaskButton() const;
  bool Running() const { return page_.Running(); }
  void TakeEvents();
  void WaitForRun();

 private:
  void CreateChildren(HINSTANCE instance);
  void MarkDefaultButton();
  void SizeColumns(const durchsatz::toolbox::ProfileTable& table);
  void Post(std::function<void()> event);

  std::string Text(durchsatz::toolbox::ProfileControl control) const override;
  void SetText(durchsatz::toolbox::ProfileControl control, const std::string& text) override;
  bool Checked(durchsatz::toolbox::ProfileControl control) const override;
  void SetChecked(durchsatz::toolbox::ProfileControl control, bool checked) override;
  void SetEnabled(durchsatz::toolbox::ProfileControl control, bool enabled) override;
  void ShowRowStarts(const std::vector<std::string>& keyedLabels) override;
  void Focus(durchsatz::toolbox::ProfileControl control) override;
  void ShowChoices(durchsatz::toolbox::ProfileControl control,
                   const std::vector<std::string>& entries, int chosen) override;
  int Chosen(durchsatz::toolbox::ProfileControl control) const override;
  std::string TestFilePath() const override;
  bool AskYesNo(const std::string& question) override;
  void StartRun(const durchsatz::toolbox::ProfileRequest& request) override;
  void RequestStop() override;
  void ShowTable(const durchsatz::toolbox::ProfileTable& table) override;
  void ShowResults(const std::vector<std::string>& lines) override;
  void CopyText(const std::string& text) override;
  std::optional<std::string> ChoosePicturePath() override;
  std::string PicturePng(const std::vector<std::string>& lines) override;

  HWND window_;
  std::function<std::string()> testFile_;
  std::map<durchsatz::toolbox::ProfileControl, HWND> controls_;
  std::map<durchsatz::toolbox::ProfileControl, HWND> labels_;
  std::map<durchsatz::toolbox::ProfileControl, HWND> arrows_;  // of the number fields
  std::size_t rowStarts_ = 0;  // the rows' starts shown, the first ones
  RECT area_{};
  std::vector<std::vector<bool>> marked_;  // the table's cells whose phase runs
  HFONT font_ = nullptr;
  GdiObject<HFONT> boldFont_;   // of the running cells
  GdiObject<HFONT> fixedFont_;  // of the result box
  bool shown_ = true;
  durchsatz::toolbox::ProfilePage page_;
  durchsatz::StopToken stop_;
  std::mutex guard_;
  std::vector<std::function<void()>> events_;  // guarded
  std::thread run_;
};
