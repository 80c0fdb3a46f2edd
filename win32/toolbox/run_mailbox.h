#pragma once

#include <windows.h>

#include <mutex>
#include <optional>

#include "toolbox/toolbox_run.h"

// Where the run's thread leaves its progress and outcome for the window's thread, which a
// posted message then wakes. Only the newest progress is kept: each carries the whole curve
// so far, and a window that fell behind needs no older one.
class RunMailbox {
 public:
  static constexpr UINT kProgressMessage = WM_APP + 1;
  static constexpr UINT kFinishedMessage = WM_APP + 2;

  void SetWindow(HWND window) { window_ = window; }

  // On the run's thread.
  void PostProgress(durchsatz::toolbox::RunProgress progress);
  void PostOutcome(durchsatz::toolbox::RunOutcome outcome);

  // On the window's thread.
  std::optional<durchsatz::toolbox::RunProgress> TakeProgress();
  std::optional<durchsatz::toolbox::RunOutcome> TakeOutcome();

 private:
  HWND window_ = nullptr;
  std::mutex guard_;
  std::optional<durchsatz::toolbox::RunProgress> progress_;
  std::optional<durchsatz::toolbox::RunOutcome> outcome_;
};
