/*
 * Gives a progress bar's position to screen readers, as text when asked and as change events
 * spaced out in time.
 */
#include "win32/toolbox/progress_announcement.h"

#include <commctrl.h>

namespace {

constexpr ULONGLONG kAnnounceMilliseconds = 3000;

}  // namespace

std::wstring BarValue(HWND bar) {
  return std::to_wstring(SendMessageW(bar, PBM_GETPOS, 0, 0)) + L" %";
}

void ProgressAnnouncement::Announce(HWND bar) {
  const int percent = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
  const ULONGLONG now = GetTickCount64();
  if (percent == percent_) return;
  // The first value, after -1, goes out at once. A change from 40 to 41 after 2000 ms is held
  // back, and percent_ stays 40 for the next call to compare.
  if (percent_ >= 0 && now - at_ < kAnnounceMilliseconds) return;
  percent_ = percent;
  at_ = now;
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, bar, OBJID_CLIENT, CHILDID_SELF);
}
