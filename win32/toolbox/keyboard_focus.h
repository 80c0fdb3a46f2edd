#pragma once

#include <windows.h>

#include <map>

#include "toolbox/toolbox_controls.h"

// Tab, Enter, Escape and the access keys in the extended window as in a dialog, with the focus
// and the default button put right where the dialog keys, under Wine, leave them wrong.

// Whether the notification says that a control other than a push button got the focus.
bool FieldFocused(durchsatz::toolbox::ControlKind kind, int notification);

// The result lines are read, not typed into: Tab and Escape keep their meaning for the window
// there, where a multi-line edit would swallow them.
void KeepDialogKeys(HWND lines);

// Enter presses the focused button, elsewhere Start, and that button is drawn so.
void MarkDefaultButton(const std::map<durchsatz::toolbox::Control, HWND>& controls);

// The dialog keys move the focus by asking the window, as they ask a dialog: an access key on a
// label gives the focus to the label and then on to the control after it.
void MoveFocus(HWND window, WPARAM target, bool given);

// Activated again, the window gets the focus itself from the system, not the control that had
// it as a dialog's would: after the question or another program, Tab and Enter would start from
// nowhere. This keeps that control while the window is left and gives it back.
class KeptFocus {
 public:
  void Leave(HWND window);
  // Gives the focus back, or to task where the kept control is disabled; false where the
  // system's way is left to do it (the first activation).
  bool Restore(HWND window, HWND task) const;

 private:
  HWND control_ = nullptr;
};
