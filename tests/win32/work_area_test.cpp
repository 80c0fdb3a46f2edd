// The extended window's fit to its monitor's work area, on a hidden window of its own.
#include "win32/toolbox/work_area.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Holds a window's place as left, top, width and height instead of RECT's right and bottom, so
// that a case can state a move and a change of size separately.
struct Place {
  LONG Left, Top, Width, Height;
};

bool operator==(const Place& a, const Place& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in Place's namespace; a
// failed comparison then prints "204,106 336x188" rather than raw bytes.
void PrintTo(const Place& place, std::ostream* out) {
  *out << place.Left << ',' << place.Top << ' ' << place.Width << 'x' << place.Height;
}

class WorkAreaTest : public testing::Test {
 protected:
  // The window is never shown. As a bare WS_POPUP without a sizing frame it can be made larger
  // than the screen, which the "larger" cases need.
  void SetUp() override {
    window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor));
    work_ = monitor.rcWork;
  }
  // Runs even when an assertion in SetUp failed; DestroyWindow then gets a null handle and merely
  // returns FALSE.
  void TearDown() override { DestroyWindow(window_); }

  Place PlaceOf() const {
    RECT place;
    GetWindowRect(window_, &place);
    return {place.left, place.top, place.right - place.left, place.bottom - place.top};
  }

  HWND window_ = nullptr;
  RECT work_{};
};

TEST_F(WorkAreaTest, TheWindowShrinksAndMovesIntoTheWorkArea) {
  const LONG left = work_.left, top = work_.top, right = work_.right, bottom = work_.bottom;
  const LONG width = right - left, height = bottom - top;
  struct Case {
    const char* Name;
    Place Before;
    Place After;
  };
  // Each place is relative to the work area, so the cases hold on any monitor that has room for
  // the 300x200 windows. Past the bottom right, a window 300 wide starting at right - 100 would
  // end 200 too far, so it moves to right - 300 and keeps its size.
  const Case cases[] = {
      {"inside", {left + 10, top + 10, 200, 100}, {left + 10, top + 10, 200, 100}},
      {"larger", {left, top, width + 300, height + 200}, {left, top, width, height}},
      {"past the bottom right",
       {right - 100, bottom - 50, 300, 200},
       {right - 300, bottom - 200, 300, 200}},
      {"above and left", {left - 500, top - 400, 300, 200}, {left, top, 300, 200}},
      {"larger and off",
       {left - 50, top + 40, width + 10, height + 10},
       {left, top, width, height}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    SetWindowPos(window_, nullptr, test.Before.Left, test.Before.Top, test.Before.Width,
                 test.Before.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Makes sure Windows took the starting place unchanged; otherwise the check after the fit
    // would prove nothing.
    ASSERT_EQ(PlaceOf(), test.Before);
    FitToWorkArea(window_);
    EXPECT_EQ(PlaceOf(), test.After);
  }
}

TEST_F(WorkAreaTest, TheLeastSizeGrowsWithTheDensityButNotPastTheWorkArea) {
  const LONG width = work_.right - work_.left, height = work_.bottom - work_.top;
  // The work area must hold the 120 dpi size, or that case would be capped too.
  ASSERT_GE(width, 700);
  ASSERT_GE(height, 600);
  struct Case {
    UINT Dpi;
    POINT Least;
  };
  // 560x480 at 96 dpi grows by 120/96 to 700x600. At 9600 dpi it would be 56000x48000, so the work
  // area is the limit.
  const Case cases[] = {{96, {560, 480}}, {120, {700, 600}}, {9600, {width, height}}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Dpi);
    MINMAXINFO limits{};
    LimitToWorkArea(window_, test.Dpi, limits);
    EXPECT_EQ(limits.ptMinTrackSize.x, test.Least.x);
    EXPECT_EQ(limits.ptMinTrackSize.y, test.Least.y);
  }
}

}  // namespace
