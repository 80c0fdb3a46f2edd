#include "win32/open_dialog.h"

#include <commdlg.h>

#include <vector>

namespace {

// The longest path Windows has, in bytes: names are UTF-8, where 260 characters can take far
// more than 260 bytes, and the program is made for long paths.
constexpr DWORD kNameBuffer = 32768;

// Once the dialog has laid itself out (its size is final then), move it, keeping its size.
void PlaceOnOwnersMonitor(HWND dialog, HWND owner) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  RECT place;
  GetWindowRect(dialog, &place);
  const RECT& screen = monitor.rcMonitor;
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  const int left = screen.left + (screen.right - screen.left - width) / 2;
  const int top = screen.top + (screen.bottom - screen.top - height) / 3;
  SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The hook sits in the dialog's child; the dialog itself is its parent.
UINT_PTR CALLBACK PlacementHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* settings = reinterpret_cast<const OPENFILENAMEA*>(lParam);
    SetWindowLongPtrA(child, GWLP_USERDATA, settings->lCustData);
  } else if (message == WM_NOTIFY &&
             reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(CDN_INITDONE)) {
    PlaceOnOwnersMonitor(GetParent(child),
                         reinterpret_cast<HWND>(GetWindowLongPtrA(child, GWLP_USERDATA)));
  }
  return 0;
}

}  // namespace

bool TOpenDialog::Execute(HWND owner) {
  std::vector<char> name(kNameBuffer);
  FileName.copy(name.data(), kNameBuffer - 1);
  OPENFILENAMEA settings{};
  settings.lStructSize = sizeof settings;
  settings.hwndOwner = owner;
  settings.lpstrFile = name.data();
  settings.nMaxFile = kNameBuffer;
  settings.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_ENABLEHOOK;
  settings.lpfnHook = PlacementHook;
  settings.lCustData = reinterpret_cast<LPARAM>(owner);
  if (!GetOpenFileNameA(&settings)) return false;
  FileName = name.data();
  return true;
}
