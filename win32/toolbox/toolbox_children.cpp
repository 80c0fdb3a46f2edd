/*
 * Walks the control table once and makes the native windows for each entry, keeping their handles
 * in ToolboxChildren. KindOf turns an entry's kind into a window class and styles, and IdOf into
 * the id its notifications carry. Apart from the chart, which ChartView makes, the windows start
 * at zero size and show nothing until they are laid out. Within an entry the order matters: label,
 * control, then arrows, and last the accessible name on the finished control.
 */
#include "win32/toolbox/toolbox_children.h"

#include <commctrl.h>

#include "session/plan/test_plan.h"
#include "win32/accessible_control.h"
#include "win32/toolbox/keyboard_focus.h"
#include "win32/toolbox/progress_announcement.h"
#include "win32/toolbox/wide_text.h"

namespace {

using durchsatz::toolbox::Control;
using durchsatz::toolbox::ControlEntry;
using durchsatz::toolbox::ControlKind;

// Control ids start above IDOK and IDCANCEL, which Enter and Escape send.
constexpr int kFirstId = 100;

// The kinds whose keyed label needs a static text of its own. Buttons and check boxes carry theirs
// as their caption, and the result lines get a heading from their accessible name instead.
bool Labelled(ControlKind kind) {
  return kind == ControlKind::Choice || kind == ControlKind::Edit || kind == ControlKind::Number;
}

struct WindowKind {
  const wchar_t* ClassName;
  DWORD Style;
  DWORD ExtendedStyle;
};

WindowKind KindOf(ControlKind kind) {
  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  switch (kind) {
    case ControlKind::Choice:
      return {WC_COMBOBOXW, child | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
    case ControlKind::Edit:
      return {WC_EDITW, child | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::Button:
      return {WC_BUTTONW, child | BS_PUSHBUTTON, 0};
    case ControlKind::Number:
      return {WC_EDITW, child | ES_NUMBER, WS_EX_CLIENTEDGE};
    case ControlKind::Check:
      // BS_NOTIFY: its focus is told, as a field's is, for the default button.
      return {WC_BUTTONW, child | BS_AUTOCHECKBOX | BS_NOTIFY, 0};
    case ControlKind::Note:
      // SS_NOPREFIX shows an ampersand in the text as it is. The field labels are made without it,
      // as there the ampersand marks the Alt key.
      return {WC_STATICW, child | SS_NOPREFIX, 0};
    case ControlKind::ProgressBar:
      return {PROGRESS_CLASSW, child, 0};
    case ControlKind::Lines:
      return {WC_EDITW, child | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
              WS_EX_CLIENTEDGE};
    // CreateChildren has ChartView make the chart and does not ask for its kind here; the case
    // keeps the switch complete and falls to the plain static text below.
    case ControlKind::Chart:
      break;
  }
  return {WC_STATICW, child, 0};
}

}  // namespace

// A control of value 3 gets id 103. The ids follow the enum's values, not the table's order, so
// the table can be reordered without changing them.
int IdOf(Control control) { return kFirstId + static_cast<int>(control); }

// Checks no range: 103 gives 3 again, but IDOK, which is 1, gives -99. Look the result up before
// relying on it.
Control ControlOfId(int id) { return static_cast<Control>(id - kFirstId); }

void CreateChildren(HWND window, HINSTANCE instance, ToolboxChildren& children) {
  for (const ControlEntry& entry : durchsatz::toolbox::Controls()) {
    const std::wstring label = WideText(entry.KeyedLabel);
    if (Labelled(entry.Kind)) {
      children.Labels[entry.Id] =
          CreateWindowExW(0, WC_STATICW, label.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                          nullptr, instance, nullptr);
    }
    if (entry.Kind == ControlKind::ProgressBar) {
      // Made before the bar itself, so that it is the static text preceding the bar.
      children.ProgressText =
          CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0,
                          window, nullptr, instance, nullptr);
    }
    if (entry.Kind == ControlKind::Lines) {
      children.Labels[entry.Id] = CreateWindowExW(
          0, WC_STATICW, WideText(entry.AccessibleName).c_str(),
          WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0, window, nullptr, instance, nullptr);
    }
    HWND control = nullptr;
    if (entry.Kind == ControlKind::Chart) {
      children.Chart = std::make_unique<ChartView>(window, WideText(entry.AccessibleName).c_str(),
                                                   IdOf(entry.Id));
      control = children.Chart->Handle();
    } else {
      const WindowKind kind = KindOf(entry.Kind);
      const bool captioned = entry.Kind == ControlKind::Button || entry.Kind == ControlKind::Check;
      // For a child window the menu parameter carries the control's id. Only buttons and check
      // boxes get the label as window text; in an edit field it would stand as its content.
      control = CreateWindowExW(kind.ExtendedStyle, kind.ClassName, captioned ? label.c_str() : L"",
                                kind.Style | (entry.TabStop ? WS_TABSTOP : 0), 0, 0, 0, 0, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(entry.Id))),
                                instance, nullptr);
    }
    children.Controls[entry.Id] = control;
    if (entry.Kind == ControlKind::Number) {
      // UDS_AUTOBUDDY takes the window just before this one in the z-order as its partner, so the
      // arrows must be made right after their field. UDS_SETBUDDYINT lets them write the number
      // into it, and UDS_NOTHOUSANDS keeps it plain digits, 1000 without a separator.
      const HWND arrows = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                                          WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT |
                                              UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                                          0, 0, 0, 0, window, nullptr, instance, nullptr);
      // An up-down control with no range set runs from 100 down to 0, and its up arrow would lower
      // the number.
      SendMessageW(arrows, UDM_SETRANGE32, durchsatz::kQueueLimit.Least,
                   durchsatz::kQueueLimit.Most);
      children.QueueArrows = arrows;
    }
    if (entry.Kind == ControlKind::Lines) KeepDialogKeys(control);
    // The name given, not left to the system: Wine names a drop-down list by its chosen entry.
    accessible_control::Install(
        control, {entry.Kind == ControlKind::Choice ? ROLE_SYSTEM_COMBOBOX : 0, nullptr, 0,
                  WideText(entry.AccessibleName), WideText(entry.Description),
                  entry.Kind == ControlKind::ProgressBar ? BarValue : nullptr});
  }
}
