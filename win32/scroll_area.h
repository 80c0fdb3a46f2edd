#pragma once

#include <windows.h>

// A window whose children need more room than it has: below that size it shows scroll bars
// and moves the children instead of cutting them; above it, shows no bar and moves nothing.
class ScrollArea {
 public:
  ScrollArea(int contentWidth, int contentHeight)
      : contentWidth_(contentWidth), contentHeight_(contentHeight) {}

  // After the window's size changed (WM_SIZE).
  void Fit(HWND window);
  // A scroll bar's request (WM_HSCROLL with SB_HORZ, WM_VSCROLL with SB_VERT).
  void Scroll(HWND window, int bar, int request);

 private:
  void ScrollTo(HWND window, int x, int y);

  int contentWidth_, contentHeight_;
  int x_ = 0, y_ = 0;  // how far the children are moved up and to the left
};
