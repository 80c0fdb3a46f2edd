#include "win32/main_window.h"

#include <shellapi.h>

#include <vector>

#include "bench/failures.h"
#include "win32/accessible_control.h"
#include "win32/application.h"
#include "win32/question_box.h"
#include "win32/window_font.h"
#include "win32/window_text.h"

namespace {

using durchsatz::form::Control;
using durchsatz::form::ControlId;
using durchsatz::form::ControlKind;

constexpr int kFirstId = 100;  // clear of IDOK and IDCANCEL, which dialog keys send
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);

struct ControlClass {
  const char* Name;
  DWORD Style, ExStyle;
};

ControlClass ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Button:
      return {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::Edit:
      return {"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::Link:
      return {"STATIC", SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0};
    case ControlKind::Label:
    case ControlKind::StatusLine:
      break;
  }
  return {"STATIC", SS_LEFT | SS_NOPREFIX, 0};
}

bool IsCaption(ControlId id) {
  for (const Control& control : durchsatz::form::Controls()) {
    if (control.Caption == id) return true;
  }
  return false;
}

// Tab follows the order of the windows, and a screen reader names a field by the label just
// before it: first whatever takes no focus, then each tab stop in its order, its label first.
std::vector<ControlId> CreationOrder() {
  std::vector<ControlId> order;
  for (const Control& control : durchsatz::form::Controls()) {
    if (control.TabOrder < 0 && !IsCaption(control.Id)) order.push_back(control.Id);
  }
  for (ControlId stop : durchsatz::form::TabOrder()) {
    if (const std::optional<ControlId> caption = durchsatz::form::ControlOf(stop).Caption) {
      order.push_back(*caption);
    }
    order.push_back(stop);
  }
  return order;
}

int IdOf(ControlId control) { return kFirstId + static_cast<int>(control); }

}  // namespace

TForm1::TForm1(TApplication& application) : application_(application) {
  createWindow();
  try {
    buildWindow();
  } catch (...) {
    // The window must not outlive this object: the last-resort box's own message loop would
    // hand it messages for a form that no longer exists.
    DestroyWindow(Detach());
    throw;
  }
}

void TForm1::buildWindow() {
  font_ = WindowFont(window_);
  createControls();
  nameControls();
  scrollArea_.Fit(window_);
}

void TForm1::createWindow() {
  TStatusLine::Register(application_.Instance());
  const std::string className(durchsatz::form::kWindow.ClassName);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = application_.Instance();
  windowClass.hIcon = application_.Icon();
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = className.c_str();
  WNDCLASSEXA registered{};
  registered.cbSize = sizeof registered;
  const bool known = GetClassInfoExA(application_.Instance(), className.c_str(), &registered) != 0;
  if (!known && RegisterClassExA(&windowClass) == 0) {
    throw durchsatz::Exception("Die Fensterklasse " + className + " lässt sich nicht anmelden");
  }
  const durchsatz::form::Window& place = durchsatz::form::kWindow;
  CreateWindowExA(WS_EX_CONTROLPARENT, className.c_str(), application_.Title().c_str(),
                  WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN, place.Left,
                  place.Top, place.Width, place.Height, nullptr, nullptr, application_.Instance(),
                  this);
  if (window_ == nullptr) throw durchsatz::Exception("Das Hauptfenster lässt sich nicht anlegen");
}

void TForm1::createControls() {
  for (ControlId id : CreationOrder()) {
    const Control& control = durchsatz::form::ControlOf(id);
    if (TStatusLine* line = statusLine(id)) {
      line->Create(window_, control, IdOf(id), font_.get());
      controls_[static_cast<std::size_t>(id)] = line->Handle();
    } else {
      controls_[static_cast<std::size_t>(id)] = createControl(control);
    }
  }
  // A screen reader reads the status lines as text and can open the address as a link.
  for (HWND line : {Label1.Handle(), Label2.Handle()}) {
    accessible_control::Install(line, {ROLE_SYSTEM_STATICTEXT, nullptr, 0});
  }
  accessible_control::Install(HandleOf(ControlId::Label6),
                              {ROLE_SYSTEM_LINK, L"Springen", STN_CLICKED});
}

void TForm1::nameControls() {
  Button1 = HandleOf(ControlId::Button1);
  Edit1 = HandleOf(ControlId::Edit1);
  Button2 = HandleOf(ControlId::Button2);
  Label3 = HandleOf(ControlId::Label3);
  Label4 = HandleOf(ControlId::Label4);
  Edit2 = HandleOf(ControlId::Edit2);
  Label5 = HandleOf(ControlId::Label5);
  Label6 = HandleOf(ControlId::Label6);
  Label7 = HandleOf(ControlId::Label7);
}

HWND TForm1::HandleOf(ControlId id) const { return controls_[static_cast<std::size_t>(id)]; }

// Labels take the size of their text in the window's font; the others their stored size.
HWND TForm1::createControl(const durchsatz::form::Control& control) {
  const ControlClass kind = ClassOf(control.Kind);
  const std::string text(control.Text);
  SIZE size{control.Width, control.Height};
  if (control.Kind == ControlKind::Label || control.Kind == ControlKind::Link) {
    size = TextSize(window_, font_.get(), text);
  }
  HWND handle =
      CreateWindowExA(kind.ExStyle, kind.Name, text.c_str(), WS_CHILD | WS_VISIBLE | kind.Style,
                      control.Left, control.Top, size.cx, size.cy, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(control.Id))),
                      application_.Instance(), nullptr);
  if (handle == nullptr) {
    throw durchsatz::Exception("Das Steuerelement " + std::string(control.Name) +
                               " lässt sich nicht anlegen");
  }
  SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  return handle;
}

TForm1::~TForm1() {
  if (window_ != nullptr) DestroyWindow(window_);
}

// 3 opens maximised; 7 starts minimised without taking the focus; anything else opens at the
// stored place, activated.
void TForm1::Show(int showState) {
  if (showState == SW_SHOWMAXIMIZED || showState == SW_SHOWMINNOACTIVE) {
    ShowWindow(window_, showState);
  } else {
    ShowWindow(window_, SW_SHOWNORMAL);
  }
  UpdateWindow(window_);
}

// Failures end here, in the one place that shows them; the window goes on working.
void TForm1::HandleFailure(const std::exception& failure) {
  application_.ShowException(failure, window_);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      onCommand(wParam);
      return 0;
    case WM_CTLCOLORSTATIC:
      return onLabelColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETCURSOR:
      if (onSetCursor(reinterpret_cast<HWND>(wParam))) return TRUE;
      break;
    case WM_ACTIVATE:
      onActivate(wParam);
      return 0;
    case WM_SIZE:
      scrollArea_.Fit(window_);
      return 0;
    case WM_HSCROLL:
      scrollArea_.Scroll(window_, SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_VSCROLL:
      scrollArea_.Scroll(window_, SB_VERT, LOWORD(wParam));
      return 0;
    case WM_SETTINGCHANGE:
      application_.SettingsChanged();
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window_, message, wParam, lParam);
}

void TForm1::onCommand(WPARAM wParam) {
  const HWND control = GetDlgItem(window_, LOWORD(wParam));
  const WORD code = HIWORD(wParam);
  if (LOWORD(wParam) == IDOK) {
    // Enter, sent by the dialog keys: it clicks the focused button.
    const HWND focus = GetFocus();
    if (focus == Button1 || focus == Button2) SendMessageA(focus, BM_CLICK, 0, 0);
  } else if (control == Button1 && code == BN_CLICKED) {
    Button1Click();
  } else if (control == Button2 && code == BN_CLICKED) {
    Button2Click();
  } else if (control == Label6 && code == STN_CLICKED) {
    Label6Click();
  }
}

LRESULT TForm1::onLabelColour(HDC dc, HWND label) const {
  SetBkMode(dc, TRANSPARENT);
  COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
  if (label == Label6) colour = visited_ ? kNavy : kBlue;
  SetTextColor(dc, colour);
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

bool TForm1::onSetCursor(HWND below) {
  if (below != Label6) return false;
  SetCursor(LoadCursor(nullptr, IDC_HAND));
  return true;
}

// The focus comes back to where it was when the window was left; the first time to Button1.
void TForm1::onActivate(WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    focus_ = GetFocus();
  } else if (!IsIconic(window_)) {
    SetFocus(focus_ != nullptr ? focus_ : HandleOf(durchsatz::form::TabOrder().front()));
  }
}

std::string TForm1::Text(ControlId control) const { return WindowText(HandleOf(control)); }

void TForm1::SetText(ControlId control, const std::string& text) {
  if (TStatusLine* line = statusLine(control)) {
    line->SetText(text);
  } else {
    SetWindowTextA(HandleOf(control), text.c_str());
  }
}

// The manifest makes UTF-8 the process's code page: the system layer takes the text as it is.
std::string TForm1::FileName(ControlId field) const { return Text(field); }

void TForm1::PaintNow(ControlId line) { statusLine(line)->PaintNow(); }

void TForm1::Settled(ControlId line) { statusLine(line)->Invalidate(); }

std::optional<std::string> TForm1::ChooseFile() {
  if (!OpenDialog1.Execute(window_)) return std::nullopt;
  return OpenDialog1.FileName;
}

void TForm1::ShowVisited(ControlId link) {
  visited_ = true;
  InvalidateRect(HandleOf(link), nullptr, TRUE);
}

// The address goes to the system's handler for web addresses, never through a command line
// that could read it as a command; when there is none, nothing is shown.
void TForm1::OpenWebAddress(std::string_view address) {
  const std::string text(address);
  ShellExecuteA(window_, "open", text.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool TForm1::AskYesNo(const std::string& question) {
  return AskYesNoBox(window_, application_.Title(), question);
}

TStatusLine* TForm1::statusLine(ControlId line) {
  if (line == ControlId::Label1) return &Label1;
  if (line == ControlId::Label2) return &Label2;
  return nullptr;
}
