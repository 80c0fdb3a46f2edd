/*
 * Supplies the keyboard behaviour a dialog would give its controls: which button Enter presses,
 * where the focus moves and where it returns. MarkDefaultButton derives the default button from
 * the current focus on each call, while KeptFocus remembers one control between Leave and Restore.
 */
#include "win32/toolbox/keyboard_focus.h"

#include <commctrl.h>

namespace {

using durchsatz::toolbox::Control;
using durchsatz::toolbox::ControlKind;

constexpr UINT_PTR kSubclassId = 1;

constexpr Control kPushButtons[] = {Control::ChooseFile, Control::Start, Control::Stop,
                                    Control::Save};

LRESULT CALLBACK ReadOnlyLines(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR) {
  if (message == WM_GETDLGCODE) {
    return DefSubclassProc(edit, message, wParam, lParam) & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
  }
  // The last message a window gets, so the subclass is taken off here; the message still goes on
  // to the edit control.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, ReadOnlyLines, kSubclassId);
  return DefSubclassProc(edit, message, wParam, lParam);
}

// The dialog keys give the look to a button that Tab reaches and, under Wine, never give it
// back: it returns to Start whenever the focus comes to a field, once the keys have finished
// moving it.
Control DefaultButton(const std::map<Control, HWND>& controls) {
  for (const Control button : kPushButtons) {
    if (GetFocus() == controls.at(button)) return button;
  }
  return Control::Start;
}

}  // namespace

// Notification codes are numbered separately for each window class, so the control's kind has to
// say which code means focus.
bool FieldFocused(ControlKind kind, int notification) {
  switch (kind) {
    case ControlKind::Edit:
    case ControlKind::Number:
    case ControlKind::Lines:
      return notification == EN_SETFOCUS;
    case ControlKind::Choice:
      return notification == CBN_SETFOCUS;
    case ControlKind::Check:
      return notification == BN_SETFOCUS;
    default:
      return false;
  }
}

void KeepDialogKeys(HWND lines) { SetWindowSubclass(lines, ReadOnlyLines, kSubclassId, 0); }

void MarkDefaultButton(const std::map<Control, HWND>& controls) {
  const Control chosen = DefaultButton(controls);
  for (const Control button : kPushButtons) {
    const HWND window = controls.at(button);
    // The button type is a number in the style's low bits, not a flag of its own, hence the mask
    // and the comparison.
    const bool marked = (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    if (marked != (button == chosen)) {
      SendMessageW(window, BM_SETSTYLE, marked ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON, TRUE);
    }
  }
}

void MoveFocus(HWND window, WPARAM target, bool given) {
  // With given set, target is the window itself; otherwise it is a direction, nonzero meaning the
  // previous tab stop.
  const HWND next =
      given ? reinterpret_cast<HWND>(target) : GetNextDlgTabItem(window, GetFocus(), target != 0);
  if (next != nullptr) SetFocus(next);
}

void KeptFocus::Leave(HWND window) {
  const HWND focus = GetFocus();
  // Focus outside the window's children clears the kept control, and Restore then returns false.
  control_ = IsChild(window, focus) ? focus : nullptr;
}

bool KeptFocus::Restore(HWND window, HWND task) const {
  if (control_ == nullptr) return false;
  SetFocus(IsWindowEnabled(control_) ? control_ : IsWindowEnabled(task) ? task : window);
  return true;
}
