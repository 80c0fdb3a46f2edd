#include "win32/toolbox/toolbox_window.h"

#include <commctrl.h>
#include <commdlg.h>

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

int IdOf(Control control) { return kFirstId + static_cast<int>(control); }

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
      return {WC_BUTTONW, child | BS_AUTOCHECKBOX, 0};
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
// screen readers and automation name a field by the static text that precedes it.
void ToolboxWindow::CreateControls() {
  for (const ControlEntry& entry : durchsatz::toolbox::Controls()) {
    const std::wstring label = WideText(entry.Label);
    if (Labelled(entry.Kind)) {
      labels_[entry.Id] =
          CreateWindowExW(0, WC_STATICW, label.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0,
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
    if (entry.Kind == ControlKind::Choice) {
      accessible_control::Install(
          control, {ROLE_SYSTEM_COMBOBOX, nullptr, 0, WideText(entry.AccessibleName)});
    }
  }
  SendMessageW(ControlWindow(Control::Progress), PBM_SETRANGE32, 0, 100);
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
    case RunMailbox::kProgressMessage:
      TakeProgress();
      return 0;
    case RunMailbox::kFinishedMessage:
      TakeOutcome();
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

void ToolboxWindow::LimitSize(MINMAXINFO& limits) const {
  limits.ptMinTrackSize = {MulDiv(560, static_cast<int>(dpi_), 96),
                           MulDiv(480, static_cast<int>(dpi_), 96)};
}

void ToolboxWindow::DpiChanged(UINT dpi, const RECT& suggested) {
  FitToDpi(dpi);
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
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
  if (closing_) Close();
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
  // A disabled control keeps no focus, and the keyboard must not lose its place.
  if (!enabled && GetFocus() == window) SendMessageW(window_, WM_NEXTDLGCTL, 0, FALSE);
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
  return AskYesNoBox(window_, durchsatz::toolbox::kWindowTitle, question);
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
}

void ToolboxWindow::RequestStop() { stop_.Request(); }

void ToolboxWindow::ShowProgress(int percent, const std::string& text) {
  SendMessageW(ControlWindow(Control::Progress), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  SetWindowTextW(progressText_,
                 WideText(text.empty() ? std::to_string(percent) + " %" : text).c_str());
}

void ToolboxWindow::ShowChart(const durchsatz::ChartModel& chart) { chart_->Show(chart); }

void ToolboxWindow::ShowResults(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  SetWindowTextW(ControlWindow(Control::Results), WideText(text).c_str());
}
