#pragma once

#include <windows.h>

#include "chart/chart_model.h"

// The child window that shows the run's chart, drawn off screen and copied in one piece, so
// that the live curve does not flicker. Its window text names it for screen readers.
class ChartView {
 public:
  ChartView(HWND parent, const wchar_t* name, int id);
  ChartView(const ChartView&) = delete;
  ChartView& operator=(const ChartView&) = delete;

  HWND Handle() const { return handle_; }
  void Show(durchsatz::ChartModel chart);
  const durchsatz::ChartModel& Chart() const { return chart_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();

  durchsatz::ChartModel chart_;
  HFONT font_ = nullptr;  // the parent's, set by WM_SETFONT
  HWND handle_ = nullptr;
};
