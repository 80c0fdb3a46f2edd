#include "win32/toolbox/toolbox_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dbt.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "os/os.h"
#include "session/plan/test_plan.h"
#include "win32/accessible_control.h"
#include "win32/question_box.h"
#include "win32/toolbox/wide_text.h"
#include "win32/window_text.h"

namespace {

using durchsatz::toolbox::Control;
using durchsatz::toolbox::ControlEntry;
using durchsatz::toolbox::ControlKind;

constexpr const wchar_t* kClassName = L"DurchsatzErweitert";
// Control ids start above IDOK and IDCANCEL, which Enter and Escape send.
constexpr int kFirstId = 100;
constexpr UINT_PTR kSubclassId = 1;
// Marks the default button once the dialog keys are done with the focus; after the mailbox's.
constexpr UINT kMarkDefaultMessage = RunMailbox::kFinishedMessage + 1;
// A listener follows the bar's value when it is told every few seconds, not four times a second.
constexpr ULONGLONG kAnnounceMilliseconds = 3000;

int IdOf(Control control) { return kFirstId + static_cast<int>(control); }

constexpr Control kPushButtons[] = {Control::ChooseFile, Control::Start, Control::Stop,
                                    Control::Save};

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
      return {WC_STATICW, child | SS_NOPREFIX, 0};
    case ControlKind::ProgressBar:
      return {PROGRESS_CLASSW, child, 0};
    case ControlKind::Lines:
      return {WC_EDITW, child | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
              WS_EX_CLIENTEDGE};
    case ControlKind::Chart:
      break;
  }
  return {WC_STATICW, child, 0};
}

// Whether the notification says that a control other than a push button got the focus.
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

// What a screen reader hears of the bar, in the words of the text beside it.
std::wstring BarValue(HWND bar) {
  return std::to_wstring(SendMessageW(bar, PBM_GETPOS, 0, 0)) + L" %";
}

RECT WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
  }
  return monitor.rcWork;
}

// The result lines are read, not typed into: Tab and Escape keep their meaning for the window
// there, where a multi-line edit would swallow them.
LRESULT CALLBACK ReadOnlyLines(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR) {
  if (message == WM_GETDLGCODE) {
    return DefSubclassProc(edit, message, wParam, lParam) & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, ReadOnlyLines, kSubclassId);
  return DefSubclassProc(edit, message, wParam, lParam);
}

std::string HomeFolder() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", folder, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? "" : Utf8Text(folder);
}

std::optional<std::string> SaveDialog(HWND owner, const wchar_t* title, std::wstring name,
                                      const wchar_t* filter, DWORD flags) {
  name.resize(32768);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrTitle = title;
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | flags;
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  return Utf8Text(name.c_str());
}

}  // namespace

ToolboxWindow::ToolboxWindow(HINSTANCE instance, std::string settingsFile)
    : instance_(instance), behaviour_(*this, HomeFolder(), std::move(settingsFile)) {
  INITCOMMONCONTROLSEX classes{sizeof classes,
                               ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&classes);
  // This window follows each monitor's density itself; the other window leaves it to the
  // system's scaling, as its manifest says.
  if (!SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  }
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"MAINICON");
  if (windowClass.hIcon == nullptr) windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);
  const std::wstring title = WideText(durchsatz::toolbox::kWindowTitle);
  CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, title.c_str(),
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                  nullptr, nullptr, instance, this);
  if (window_ == nullptr) throw std::runtime_error("Das Fenster ließ sich nicht anlegen");
  mailbox_.SetWindow(window_);
  CreateControls();
  const UINT dpi = GetDpiForWindow(window_);
  SetWindowPos(window_, nullptr, 0, 0, MulDiv(860, static_cast<int>(dpi), 96),
               MulDiv(680, static_cast<int>(dpi), 96), SWP_NOMOVE | SWP_NOZORDER);
  FitToWorkArea();
  FitToDpi(dpi);
  behaviour_.Open();
}

ToolboxWindow::~ToolboxWindow() {
  stop_.Request();
  if (run_.joinable()) run_.join();
  if (window_ != nullptr) DestroyWindow(window_);
}

int ToolboxWindow::Run(int showState) {
  ShowWindow(window_, showState);
  SetFocus(ControlWindow(Control::Drive));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, Enter and Escape as in a dialog: Enter sends IDOK, Escape IDCANCEL.
    if (window_ != nullptr && IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

// In the table's order, which is the tab order. Each field's label comes just before it, as
// screen readers and automation name a field by the static text that precedes it, and Alt with
// the label's key goes to the control after it.
void ToolboxWindow::CreateControls() {
  for (const ControlEntry& entry : durchsatz::toolbox::Controls()) {
    const std::wstring label = WideText(entry.KeyedLabel);
    if (Labelled(entry.Kind)) {
      labels_[entry.Id] = CreateWindowExW(0, WC_STATICW, label.c_str(), WS_CHILD | WS_VISIBLE, 0, 0,
                                          0, 0, window_, nullptr, instance_, nullptr);
    }
    if (entry.Kind == ControlKind::ProgressBar) {
      progressText_ = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0,
                                      0, 0, window_, nullptr, instance_, nullptr);
    }
    if (entry.Kind == ControlKind::Lines) {
      labels_[entry.Id] = CreateWindowExW(0, WC_STATICW, WideText(entry.AccessibleName).c_str(),
                                          WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0, window_,
                                          nullptr, instance_, nullptr);
    }
    HWND control = nullptr;
    if (entry.Kind == ControlKind::Chart) {
      chart_ = std::make_unique<ChartView>(window_, WideText(entry.AccessibleName).c_str(),
                                           IdOf(entry.Id));
      control = chart_->Handle();
    } else {
      const WindowKind kind = KindOf(entry.Kind);
      const bool captioned = entry.Kind == ControlKind::Button || entry.Kind == ControlKind::Check;
      control = CreateWindowExW(kind.ExtendedStyle, kind.ClassName, captioned ? label.c_str() : L"",
                                kind.Style | (entry.TabStop ? WS_TABSTOP : 0), 0, 0, 0, 0, window_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(entry.Id))),
                                instance_, nullptr);
    }
    controls_[entry.Id] = control;
    if (entry.Kind == ControlKind::Number) {
      const HWND arrows = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                                          WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT |
                                              UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                                          0, 0, 0, 0, window_, nullptr, instance_, nullptr);
      SendMessageW(arrows, UDM_SETRANGE32, durchsatz::kQueueLimit.Least,
                   durchsatz::kQueueLimit.Most);
      queueArrows_ = arrows;
    }
    if (entry.Kind == ControlKind::Lines) SetWindowSubclass(control, ReadOnlyLines, kSubclassId, 0);
    // The name given, not left to the system: Wine names a drop-down list by its chosen entry.
    accessible_control::Install(
        control, {entry.Kind == ControlKind::Choice ? ROLE_SYSTEM_COMBOBOX : 0, nullptr, 0,
                  WideText(entry.AccessibleName), WideText(entry.Description),
                  entry.Kind == ControlKind::ProgressBar ? BarValue : nullptr});
  }
  SendMessageW(ControlWindow(Control::Progress), PBM_SETRANGE32, 0, 100);
  MarkDefaultButton();
}

// Enter presses the focused button, elsewhere Start, and that button is drawn so. The dialog
// keys give the look to a button that Tab reaches and, under Wine, never give it back: it
// returns to Start whenever the focus comes to a field, once the keys have finished moving it.
Control ToolboxWindow::DefaultButton() const {
  for (const Control button : kPushButtons) {
    if (GetFocus() == ControlWindow(button)) return button;
  }
  return Control::Start;
}

void ToolboxWindow::MarkDefaultButton() {
  for (const Control button : kPushButtons) {
    const HWND window = ControlWindow(button);
    const bool marked = (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    if (marked != (button == DefaultButton())) {
      SendMessageW(window, BM_SETSTYLE, marked ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON, TRUE);
    }
  }
}

void ToolboxWindow::FitToDpi(UINT dpi) {
  dpi_ = dpi;
  font_ = MessageFont(dpi);
  EnumChildWindows(
      window_,
      [](HWND child, LPARAM font) {
        SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(font_.get()));
  Layout();
}

// Everything measured in the font's line height, so that the window grows with the font the
// user chose and with the monitor's density.
void ToolboxWindow::Layout() {
  RECT client;
  GetClientRect(window_, &client);
  const int line = static_cast<int>(TextSize(window_, font_.get(), L"Ag").cy);
  const int gap = line / 2, field = line * 7 / 4, button = line * 2;
  const auto width = [&](const wchar_t* text) {
    return static_cast<int>(TextSize(window_, font_.get(), text).cx);
  };
  const auto place = [](HWND window, int x, int y, int w, int h) {
    MoveWindow(window, x, y, std::max(w, 0), std::max(h, 0), TRUE);
  };
  int labelWidth = 0;
  for (const Control control : {Control::Drive, Control::File}) {
    labelWidth = std::max(labelWidth, width(WideWindowText(labels_.at(control)).c_str()));
  }
  const int left = gap, right = static_cast<int>(client.right) - gap;
  const int fieldLeft = left + labelWidth + gap;
  const int labelDrop = (field - line) / 2;
  int y = gap;

  place(labels_.at(Control::Drive), left, y + labelDrop, labelWidth, line);
  place(ControlWindow(Control::Drive), fieldLeft, y, right - fieldLeft, field * 10);
  y += field + gap;

  const int chooseWidth = width(L"Wählen …") + 2 * line;
  place(labels_.at(Control::File), left, y + labelDrop, labelWidth, line);
  place(ControlWindow(Control::File), fieldLeft, y, right - fieldLeft - chooseWidth - gap, field);
  place(ControlWindow(Control::ChooseFile), right - chooseWidth, y - (button - field) / 2,
        chooseWidth, button);
  y += field + gap / 2;
  place(ControlWindow(Control::MemoryNote), fieldLeft, y, right - fieldLeft, line);
  y += line + gap;

  int x = left;
  const auto labelled = [&](Control control, int fieldWidth) {
    const int w = width(WideWindowText(labels_.at(control)).c_str());
    place(labels_.at(control), x, y + labelDrop, w, line);
    x += w + gap / 2;
    place(ControlWindow(control), x, y, fieldWidth, field);
    x += fieldWidth + gap;
  };
  labelled(Control::Size, width(L"0000000") + line);
  labelled(Control::Queue, width(L"0000") + 2 * line);
  SendMessageW(queueArrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(ControlWindow(Control::Queue)),
               0);
  for (const Control control : {Control::Direct, Control::Verify}) {
    const int w = width(WideWindowText(ControlWindow(control)).c_str()) + 2 * line;
    place(ControlWindow(control), x, y, w, field);
    x += w + gap;
  }
  int buttonsRight = right;
  for (const Control control : {Control::Save, Control::Stop, Control::Start}) {
    const int w =
        std::max(width(WideWindowText(ControlWindow(control)).c_str()) + 2 * line, 5 * line);
    place(ControlWindow(control), buttonsRight - w, y - (button - field) / 2, w, button);
    buttonsRight -= w + gap;
  }
  y += button + gap;

  place(progressText_, left, y, right - left, line);
  y += line + gap / 2;
  place(ControlWindow(Control::Progress), left, y, right - left, line);
  y += line + gap;

  const int resultsHeight = line * 6 + gap;
  const int resultsTop = static_cast<int>(client.bottom) - gap - resultsHeight;
  place(ControlWindow(Control::Chart), left, y, right - left,
        resultsTop - line - gap - y - gap / 2);
  place(labels_.at(Control::Results), left, resultsTop - line - gap / 2, right - left, line);
  place(ControlWindow(Control::Results), left, resultsTop, right - left, resultsHeight);
}

void ToolboxWindow::HandleFailure(const std::exception& failure) {
  MessageBoxW(window_, WideText(failure.what()).c_str(),
              WideText(durchsatz::toolbox::kWindowTitle).c_str(), MB_OK | MB_ICONERROR);
}

LRESULT ToolboxWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_SIZE:
      if (font_.get() != nullptr) Layout();
      return 0;
    case WM_GETMINMAXINFO:
      LimitSize(*reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_DPICHANGED:
      DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_ACTIVATE:
      if (Activated(LOWORD(wParam) != WA_INACTIVE)) return 0;
      return DefWindowProcW(window_, message, wParam, lParam);
    case DM_GETDEFID:
      return MAKELRESULT(IdOf(Control::Start), DC_HASDEFID);
    case WM_NEXTDLGCTL:
      MoveFocus(wParam, LOWORD(lParam) != 0);
      return 0;
    case WM_DEVICECHANGE:
      DevicesChanged(wParam);
      return TRUE;
    case RunMailbox::kProgressMessage:
      TakeProgress();
      return 0;
    case RunMailbox::kFinishedMessage:
      TakeOutcome();
      return 0;
    case kMarkDefaultMessage:
      MarkDefaultButton();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_ENDSESSION:
      EndSession(wParam != FALSE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

// Never larger than the screen leaves room for, or the window could not be made to fit.
void ToolboxWindow::LimitSize(MINMAXINFO& limits) const {
  const RECT work = WorkAreaOf(window_);
  limits.ptMinTrackSize = {
      std::min<LONG>(MulDiv(560, static_cast<int>(dpi_), 96), work.right - work.left),
      std::min<LONG>(MulDiv(480, static_cast<int>(dpi_), 96), work.bottom - work.top)};
}

void ToolboxWindow::DpiChanged(UINT dpi, const RECT& suggested) {
  FitToDpi(dpi);
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  FitToWorkArea();
}

// The size the window asks for grows with the density, and on a small or densely scaled screen
// it would reach past the edges or under the taskbar: it shrinks to the monitor's work area and
// moves into it.
void ToolboxWindow::FitToWorkArea() {
  const RECT work = WorkAreaOf(window_);
  RECT place;
  GetWindowRect(window_, &place);
  const LONG width = std::min(place.right - place.left, work.right - work.left);
  const LONG height = std::min(place.bottom - place.top, work.bottom - work.top);
  const LONG left = std::clamp(place.left, work.left, work.right - width);
  const LONG top = std::clamp(place.top, work.top, work.bottom - height);
  SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Activated again, the window gets the focus itself from the system, not the control that had
// it as a dialog's would: after the question or another program, Tab and Enter would start
// from nowhere. False where the system's way is left to do it (the first activation).
bool ToolboxWindow::Activated(bool active) {
  if (!active) {
    const HWND focus = GetFocus();
    focusKept_ = IsChild(window_, focus) ? focus : nullptr;
    return false;
  }
  if (focusKept_ == nullptr) return false;
  const HWND task = ControlWindow(behaviour_.Running() ? Control::Stop : Control::Start);
  SetFocus(IsWindowEnabled(focusKept_) ? focusKept_ : IsWindowEnabled(task) ? task : window_);
  return true;
}

// The dialog keys move the focus by asking the window, as they ask a dialog: an access key on a
// label gives the focus to the label and then on to the control after it.
void ToolboxWindow::MoveFocus(WPARAM target, bool given) {
  const HWND next =
      given ? reinterpret_cast<HWND>(target) : GetNextDlgTabItem(window_, GetFocus(), target != 0);
  if (next != nullptr) SetFocus(next);
}

// A drive that comes or goes while the window is open belongs in the list.
void ToolboxWindow::DevicesChanged(WPARAM event) {
  if (event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) behaviour_.DrivesChanged();
}

// The run ends at its next block and removes its file; the window closes after it.
void ToolboxWindow::Close() {
  if (run_.joinable()) {
    closing_ = true;
    stop_.Request();
    EnableWindow(window_, FALSE);
    return;
  }
  behaviour_.Closed();
  DestroyWindow(window_);
}

// A logoff or shutdown may end the process as soon as this returns: the run stops at its next
// block and removes its file first, and the fields are kept as on a close.
void ToolboxWindow::EndSession(bool ending) {
  if (!ending) return;
  if (run_.joinable()) {
    stop_.Request();
    run_.join();
  }
  behaviour_.Closed();
}

void ToolboxWindow::Command(int id, int notification) {
  if (id == IDOK) return behaviour_.StartClicked();
  if (id == IDCANCEL) return behaviour_.StopClicked();
  const auto control = static_cast<Control>(id - kFirstId);
  if (controls_.count(control) != 0 &&
      FieldFocused(durchsatz::toolbox::SpecOf(control).Kind, notification)) {
    PostMessageW(window_, kMarkDefaultMessage, 0, 0);
  }
  switch (control) {
    case Control::Drive:
      if (notification == CBN_SELCHANGE) {
        behaviour_.DriveChosen(
            static_cast<int>(SendMessageW(ControlWindow(Control::Drive), CB_GETCURSEL, 0, 0)));
      }
      return;
    case Control::File:
      // Only the user's typing: the behaviour's own SetText sends EN_UPDATE too, but its
      // edit is not "modified".
      if (notification == EN_CHANGE &&
          SendMessageW(ControlWindow(Control::File), EM_GETMODIFY, 0, 0)) {
        SendMessageW(ControlWindow(Control::File), EM_SETMODIFY, FALSE, 0);
        behaviour_.FileEdited();
      }
      return;
    case Control::ChooseFile:
      if (notification == BN_CLICKED) behaviour_.ChooseFileClicked();
      return;
    case Control::Start:
      if (notification == BN_CLICKED) behaviour_.StartClicked();
      return;
    case Control::Stop:
      if (notification == BN_CLICKED) behaviour_.StopClicked();
      return;
    case Control::Save:
      if (notification == BN_CLICKED) behaviour_.SaveClicked();
      return;
    default:
      return;
  }
}

void ToolboxWindow::TakeProgress() {
  if (auto progress = mailbox_.TakeProgress()) behaviour_.Progress(*progress);
}

void ToolboxWindow::TakeOutcome() {
  auto outcome = mailbox_.TakeOutcome();
  if (!outcome) return;
  if (run_.joinable()) run_.join();
  mailbox_.TakeProgress();  // older than the outcome
  behaviour_.Finished(std::move(*outcome));
  if (closing_) return Close();
  SetFocus(ControlWindow(Control::Start));
  MarkDefaultButton();
}

std::string ToolboxWindow::Text(Control control) const {
  return Utf8Text(WideWindowText(ControlWindow(control)));
}

void ToolboxWindow::SetText(Control control, const std::string& text) {
  SetWindowTextW(ControlWindow(control), WideText(text).c_str());
}

bool ToolboxWindow::Checked(Control control) const {
  return SendMessageW(ControlWindow(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ToolboxWindow::SetChecked(Control control, bool checked) {
  SendMessageW(ControlWindow(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void ToolboxWindow::SetEnabled(Control control, bool enabled) {
  const HWND window = ControlWindow(control);
  // A disabled control loses the focus to no window at all, and keys then reach nothing that
  // serves Escape, Tab or Enter: the window itself holds it until the run says where it goes.
  if (!enabled && GetFocus() == window) SetFocus(window_);
  EnableWindow(window, enabled);
  if (const auto label = labels_.find(control); label != labels_.end()) {
    EnableWindow(label->second, enabled);
  }
}

void ToolboxWindow::ShowDrives(const std::vector<std::string>& entries, int chosen) {
  const HWND box = ControlWindow(Control::Drive);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  for (const std::string& entry : entries) {
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideText(entry).c_str()));
  }
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

std::optional<std::string> ToolboxWindow::ChooseFile(const std::string& current) {
  return SaveDialog(window_, L"Testdatei wählen", WideText(current), L"Alle Dateien\0*.*\0", 0);
}

std::optional<std::string> ToolboxWindow::ChooseSaveBase() {
  const std::string home = HomeFolder();
  // No question of the dialog's own: the window asks once about all three files it replaces.
  auto chosen = SaveDialog(window_, L"Verlauf, Bild und Ergebnis speichern",
                           WideText(home.empty() ? "durchsatz" : home + "\\durchsatz"),
                           L"Verlauf (*.csv;*.svg;*.json)\0*.csv;*.svg;*.json\0", 0);
  if (!chosen) return std::nullopt;
  for (const std::string extension : {".csv", ".svg", ".json"}) {
    if (chosen->size() > extension.size() &&
        chosen->compare(chosen->size() - extension.size(), extension.size(), extension) == 0) {
      chosen->resize(chosen->size() - extension.size());
    }
  }
  return chosen;
}

bool ToolboxWindow::AskYesNo(const std::string& question) {
  return AskYesNoBox(window_, durchsatz::toolbox::kWindowTitle, question, {"&Ja", "&Nein"});
}

void ToolboxWindow::StartRun(const durchsatz::TestPlan& options) {
  if (run_.joinable()) run_.join();
  stop_.Reset();
  run_ = std::thread([this, options] {
    mailbox_.PostOutcome(durchsatz::toolbox::RunToolboxTest(
        options,
        [this](durchsatz::toolbox::RunProgress progress) {
          mailbox_.PostProgress(std::move(progress));
        },
        stop_, durchsatz::os::MonotonicSeconds));
  });
  SetFocus(ControlWindow(Control::Stop));
  MarkDefaultButton();
}

void ToolboxWindow::RequestStop() { stop_.Request(); }

void ToolboxWindow::ShowProgress(int percent, const std::string& text) {
  SendMessageW(ControlWindow(Control::Progress), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  SetWindowTextW(progressText_,
                 WideText(text.empty() ? std::to_string(percent) + " %" : text).c_str());
  AnnounceProgress();
}

void ToolboxWindow::AnnounceProgress() {
  const HWND bar = ControlWindow(Control::Progress);
  const int percent = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
  const ULONGLONG now = GetTickCount64();
  if (percent == announcedPercent_) return;
  if (announcedPercent_ >= 0 && now - announcedAt_ < kAnnounceMilliseconds) return;
  announcedPercent_ = percent;
  announcedAt_ = now;
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, bar, OBJID_CLIENT, CHILDID_SELF);
}

void ToolboxWindow::ShowChart(const durchsatz::ChartModel& chart) { chart_->Show(chart); }

void ToolboxWindow::ShowResults(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  SetWindowTextW(ControlWindow(Control::Results), WideText(text).c_str());
  // Said when it appears, wherever the focus is: a refusal leaves it in the field.
  if (!text.empty()) {
    NotifyWinEvent(EVENT_SYSTEM_ALERT, ControlWindow(Control::Results), OBJID_CLIENT, CHILDID_SELF);
  }
}
