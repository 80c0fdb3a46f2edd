/*
 * Keeps a window within the work area of its nearest monitor, by limiting how small it must be and
 * by shrinking and moving it.
 */
#include "win32/toolbox/work_area.h"

#include <algorithm>

namespace {

RECT WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
  }
  return monitor.rcWork;
}

}  // namespace

void LimitToWorkArea(HWND window, UINT dpi, MINMAXINFO& limits) {
  const RECT work = WorkAreaOf(window);
  // At 192 dots per inch 480 becomes 960; a work area 900 high lowers that to 900.
  limits.ptMinTrackSize = {
      std::min<LONG>(MulDiv(560, static_cast<int>(dpi), 96), work.right - work.left),
      std::min<LONG>(MulDiv(480, static_cast<int>(dpi), 96), work.bottom - work.top)};
}

void FitToWorkArea(HWND window) {
  const RECT work = WorkAreaOf(window);
  RECT place;
  GetWindowRect(window, &place);
  const LONG width = std::min(place.right - place.left, work.right - work.left);
  const LONG height = std::min(place.bottom - place.top, work.bottom - work.top);
  // The width was cut first, so the upper bound cannot fall below the lower, as clamp requires.
  const LONG left = std::clamp(place.left, work.left, work.right - width);
  const LONG top = std::clamp(place.top, work.top, work.bottom - height);
  SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}
