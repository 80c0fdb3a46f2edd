#pragma once

#include <windows.h>

#include "chart/chart_model.h"
#include "win32/base_window.h"

// The child window that shows the run's chart, drawn off screen and copied in one piece, so
// that the live curve does not flicker. Its window text names it for screen readers.
class ChartView : public BaseWindow<ChartView> {
 public:
  ChartView(HWND parent, const wchar_t* name, int id);
  ChartView(const ChartView&) = delete;
  ChartView& operator=(const ChartView&) = delete;

  void Show(durchsatz::ChartModel chart);
  const durchsatz::ChartModel& Chart() const { return chart_; }

 private:
  friend class BaseWindow<ChartView>;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  void SetFont(HFONT font, bool redraw);

  durchsatz::ChartModel chart_;
  HFONT font_ = nullptr;  // the parent's, set by WM_SETFONT
};
