#pragma once

#include <windows.h>

#include <oleacc.h>

#include <string>

// What a screen reader learns of a control the system describes too vaguely: the system's own
// description of the window, with, where given, its role, a default action, a name and a
// description replaced. The status lines are static text rather than a bare window; the web
// address is a link that can be opened without the mouse.
//
// Install() answers the control's WM_GETOBJECT with it; the action is posted to the owner as
// the message `command`, so it runs from the message loop as a click would.
namespace accessible_control {

struct Override {
  LONG Role;              // ROLE_SYSTEM_..., or 0 to keep the system's
  const wchar_t* Action;  // the default action's name, or nullptr to keep the system's
  UINT Command;           // WM_COMMAND notification posted by the default action
  // The name, where the system's would be the control's content (Wine names a drop-down list
  // by its chosen entry, not by the label before it); empty to keep the system's.
  std::wstring Name = {};
  // One line on what the control does, where the system would have none; empty for none.
  std::wstring Description = {};
  // The value, asked for where the system gives none (Wine's progress bar), or nullptr.
  std::wstring (*Value)(HWND control) = nullptr;
};

void Install(HWND control, const Override& override);

}  // namespace accessible_control
