/*
 * Keeps a window's two scroll bars and the place of its children in step with the room it has. Fit
 * sets ranges and pages from the client area, and Scroll turns one bar's request into a new
 * position; both read back the position the system settled on and hand it to ScrollTo. ScrollTo
 * moves the children by the difference from x_ and y_, so these must match what has already been
 * moved.
 */
#include "win32/scroll_area.h"

namespace {

constexpr int kLineStep = 8;  // pixels a scroll arrow moves

}  // namespace

// A bar takes room from the other direction, so the room is judged as if neither bar were shown.
void ScrollArea::Fit(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
  const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
  int width = client.right + ((style & WS_VSCROLL) != 0 ? barWidth : 0);
  int height = client.bottom + ((style & WS_HSCROLL) != 0 ? barHeight : 0);
  bool across = contentWidth_ > width;
  // One bar can bring on the other. With bars of 17 pixels, content of 400 by 300 in a room of 410
  // by 290 needs the vertical bar; that leaves 393 across, so the horizontal one is needed too.
  const bool down = contentHeight_ > height || (across && contentHeight_ > height - barHeight);
  across = across || (down && contentWidth_ > width - barWidth);
  if (down) width -= barWidth;
  if (across) height -= barHeight;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMax = contentWidth_ - 1;
  // A page as large as the content makes the system hide the bar and put its position at 0.
  info.nPage = static_cast<UINT>(across ? width : contentWidth_);
  SetScrollInfo(window, SB_HORZ, &info, TRUE);
  info.nMax = contentHeight_ - 1;
  info.nPage = static_cast<UINT>(down ? height : contentHeight_);
  SetScrollInfo(window, SB_VERT, &info, TRUE);
  info.fMask = SIF_POS;
  GetScrollInfo(window, SB_HORZ, &info);
  const int x = info.nPos;
  GetScrollInfo(window, SB_VERT, &info);
  ScrollTo(window, x, info.nPos);
}

void ScrollArea::Scroll(HWND window, int bar, int request) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(window, bar, &info);
  const int page = static_cast<int>(info.nPage);
  int position = info.nPos;
  switch (request) {
    case SB_LINEUP:
      position -= kLineStep;
      break;
    case SB_LINEDOWN:
      position += kLineStep;
      break;
    case SB_PAGEUP:
      position -= page;
      break;
    case SB_PAGEDOWN:
      position += page;
      break;
    case SB_THUMBTRACK:
      position = info.nTrackPos;
      break;
    case SB_TOP:
      position = info.nMin;
      break;
    case SB_BOTTOM:
      position = info.nMax;
      break;
    default:
      return;
  }
  info.fMask = SIF_POS;
  info.nPos = position;
  SetScrollInfo(window, bar, &info, TRUE);
  GetScrollInfo(window, bar, &info);  // the system keeps it within the range
  if (bar == SB_HORZ) {
    ScrollTo(window, info.nPos, y_);
  } else {
    ScrollTo(window, x_, info.nPos);
  }
}

void ScrollArea::ScrollTo(HWND window, int x, int y) {
  if (x == x_ && y == y_) return;
  // Going from 0 to 8 gives an offset of -8, which moves the children left or up.
  ScrollWindowEx(window, x_ - x, y_ - y, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  x_ = x;
  y_ = y;
}
