#pragma once

#include <windows.h>

#include <string>

// What a screen reader hears of the bar, in the words of the text beside it.
std::wstring BarValue(HWND bar);

// Tells a screen reader that the bar's value changed. A listener follows it when it is told
// every few seconds, not four times a second.
class ProgressAnnouncement {
 public:
  void Announce(HWND bar);

 private:
  int percent_ = -1;  // the bar's value a screen reader last heard
  ULONGLONG at_ = 0;  // when, in milliseconds since the system started
};
