#include "win32/main_window.h"

#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "bench/failures.h"
#include "win32/accessible_control.h"
#include "win32/application.h"

namespace {

using durchsatz::form::Control;
using durchsatz::form::ControlKind;

constexpr char kClassName[] = "TForm1";
constexpr int kFirstId = 100;  // clear of IDOK and IDCANCEL, which dialog keys send
constexpr int kLineStep = 8;   // pixels a scroll arrow moves
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);

SIZE TextSize(HWND window, HFONT font, std::string_view text) {
  HDC dc = GetDC(window);
  const HGDIOBJ oldFont = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, oldFont);
  ReleaseDC(window, dc);
  return size;
}

HFONT CreateWindowFont(int averageWidth) {
  return CreateFontA(-11, averageWidth, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

// How much narrower the font must be for every text to fit its room; 1 when all fit.
double Squeeze(HWND window, HFONT font) {
  double squeeze = 1;
  for (const durchsatz::form::TextRoom& room : durchsatz::form::TextRooms()) {
    const SIZE size = TextSize(window, font, room.Text);
    if (size.cx > room.Pixels) squeeze = std::min(squeeze, double(room.Pixels) / size.cx);
  }
  return squeeze;
}

// "MS Sans Serif" at a character height of 11 pixels, as the form was drawn. Where the system
// draws it wider than that (Wine's stand-in), it is narrowed until the captions fit.
HFONT CreateFittingFont(HWND window) {
  HFONT font = CreateWindowFont(0);
  const double squeeze = Squeeze(window, font);
  if (squeeze >= 1) return font;
  HDC dc = GetDC(window);
  const HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, oldFont);
  ReleaseDC(window, dc);
  // Character widths round to whole pixels, so the first guess may still be a little wide.
  for (int width = static_cast<int>(metrics.tmAveCharWidth * squeeze); width > 1; --width) {
    DeleteObject(font);
    font = CreateWindowFont(width);
    if (Squeeze(window, font) >= 1) break;
  }
  return font;
}

std::string WindowText(HWND window) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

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

}  // namespace

TForm1::TForm1(TApplication& application) : application_(application) {
  createWindow();
  try {
    buildWindow();
  } catch (...) {
    // The window must not outlive this object: the last-resort box's own message loop would
    // hand it messages for a form that no longer exists.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    throw;
  }
}

void TForm1::buildWindow() {
  font_ = GdiObject<HFONT>(CreateFittingFont(window_));
  createControls();
  orderTabStops();
  updateScrollBars();
}

void TForm1::createWindow() {
  TStatusLine::Register(application_.Instance());
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = application_.Instance();
  windowClass.hIcon = application_.Icon();
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  WNDCLASSEXA registered{};
  registered.cbSize = sizeof registered;
  const bool known = GetClassInfoExA(application_.Instance(), kClassName, &registered) != 0;
  if (!known && RegisterClassExA(&windowClass) == 0) {
    throw durchsatz::Exception("Die Fensterklasse TForm1 lässt sich nicht anmelden");
  }
  const durchsatz::form::Window& place = durchsatz::form::kWindow;
  CreateWindowExA(WS_EX_CONTROLPARENT, kClassName, application_.Title().c_str(),
                  WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN, place.Left,
                  place.Top, place.Width, place.Height, nullptr, nullptr, application_.Instance(),
                  this);
  if (window_ == nullptr) throw durchsatz::Exception("Das Hauptfenster lässt sich nicht anlegen");
}

void TForm1::createControls() {
  createFromForm();
  // A screen reader reads the status lines as text and can open the address as a link.
  for (HWND line : {Label1.Handle(), Label2.Handle()}) {
    accessible_control::Install(line, {ROLE_SYSTEM_STATICTEXT, nullptr, 0});
  }
  accessible_control::Install(Label6, {ROLE_SYSTEM_LINK, L"Springen", STN_CLICKED});
}

void TForm1::createFromForm() {
  const auto controls = durchsatz::form::Controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& control = controls[i];
    const int id = kFirstId + static_cast<int>(i);
    if (control.Kind == ControlKind::StatusLine) {
      (control.Name == "Label1" ? Label1 : Label2).Create(window_, control, id, font_.get());
      continue;
    }
    HWND handle = createControl(control, id);
    if (control.TabOrder >= 0) tabStops_.push_back(handle);
    for (auto [name, member] : {std::pair{"Button1", &Button1},
                                {"Edit1", &Edit1},
                                {"Button2", &Button2},
                                {"Label3", &Label3},
                                {"Label4", &Label4},
                                {"Edit2", &Edit2},
                                {"Label5", &Label5},
                                {"Label6", &Label6},
                                {"Label7", &Label7}}) {
      if (control.Name == name) *member = handle;
    }
  }
}

// Labels take the size of their text in the window's font; the others their stored size.
HWND TForm1::createControl(const Control& control, int id) {
  const ControlClass kind = ClassOf(control.Kind);
  const std::string text(control.Text);
  SIZE size{control.Width, control.Height};
  if (control.Kind == ControlKind::Label || control.Kind == ControlKind::Link) {
    size = TextSize(window_, font_.get(), text);
  }
  HWND handle = CreateWindowExA(
      kind.ExStyle, kind.Name, text.c_str(), WS_CHILD | WS_VISIBLE | kind.Style, control.Left,
      control.Top, size.cx, size.cy, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      application_.Instance(), nullptr);
  if (handle == nullptr) {
    throw durchsatz::Exception("Das Steuerelement " + std::string(control.Name) +
                               " lässt sich nicht anlegen");
  }
  SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  return handle;
}

// Tab follows the order of the windows: put the tab stops last, in their stored order.
void TForm1::orderTabStops() {
  std::vector<std::pair<int, HWND>> order;
  const auto controls = durchsatz::form::Controls();
  for (HWND stop : tabStops_) {
    const int index = GetDlgCtrlID(stop) - kFirstId;
    order.emplace_back(controls[static_cast<std::size_t>(index)].TabOrder, stop);
  }
  std::sort(order.begin(), order.end());
  tabStops_.clear();
  for (const auto& [tabOrder, stop] : order) {
    SetWindowPos(stop, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    tabStops_.push_back(stop);
  }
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

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    form->window_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  // Failures end here, in the one place that shows them; the window goes on working. No
  // exception may unwind through the system's frames that called us.
  try {
    return form->HandleMessage(message, wParam, lParam);
  } catch (const std::exception& failure) {
    form->application_.ShowException(failure, window);
    return 0;
  }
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
      updateScrollBars();
      return 0;
    case WM_HSCROLL:
      onScroll(SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_VSCROLL:
      onScroll(SB_VERT, LOWORD(wParam));
      return 0;
    case WM_SETTINGCHANGE:
      application_.SettingsChanged();
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      break;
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
    SetFocus(focus_ != nullptr ? focus_ : tabStops_.front());
  }
}

// Below the size of its controls the window scrolls instead of cutting them. A bar takes room
// from the other direction, so the room is judged as if neither bar were shown.
void TForm1::updateScrollBars() {
  RECT client;
  GetClientRect(window_, &client);
  const LONG style = GetWindowLongA(window_, GWL_STYLE);
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
  const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
  int width = client.right + ((style & WS_VSCROLL) != 0 ? barWidth : 0);
  int height = client.bottom + ((style & WS_HSCROLL) != 0 ? barHeight : 0);
  const int contentWidth = durchsatz::form::ContentWidth();
  const int contentHeight = durchsatz::form::ContentHeight();
  bool across = contentWidth > width;
  const bool down = contentHeight > height || (across && contentHeight > height - barHeight);
  across = across || (down && contentWidth > width - barWidth);
  if (down) width -= barWidth;
  if (across) height -= barHeight;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMax = contentWidth - 1;
  info.nPage = static_cast<UINT>(across ? width : contentWidth);
  SetScrollInfo(window_, SB_HORZ, &info, TRUE);
  info.nMax = contentHeight - 1;
  info.nPage = static_cast<UINT>(down ? height : contentHeight);
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  info.fMask = SIF_POS;
  GetScrollInfo(window_, SB_HORZ, &info);
  const int x = info.nPos;
  GetScrollInfo(window_, SB_VERT, &info);
  scrollTo(x, info.nPos);
}

void TForm1::onScroll(int bar, int request) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(window_, bar, &info);
  const int page = static_cast<int>(info.nPage);
  int position = info.nPos;
  switch (request) {
    case SB_LINEUP:
      position -= kLineStep;
      break;
    case SB_LINEDOWN:
      position += kLineStep;
      break;
    case SB_PAGEUP:
      position -= page;
      break;
    case SB_PAGEDOWN:
      position += page;
      break;
    case SB_THUMBTRACK:
      position = info.nTrackPos;
      break;
    case SB_TOP:
      position = info.nMin;
      break;
    case SB_BOTTOM:
      position = info.nMax;
      break;
    default:
      return;
  }
  info.fMask = SIF_POS;
  info.nPos = position;
  SetScrollInfo(window_, bar, &info, TRUE);
  GetScrollInfo(window_, bar, &info);  // the system keeps it within the range
  if (bar == SB_HORZ) {
    scrollTo(info.nPos, scrollY_);
  } else {
    scrollTo(scrollX_, info.nPos);
  }
}

void TForm1::scrollTo(int x, int y) {
  if (x == scrollX_ && y == scrollY_) return;
  ScrollWindowEx(window_, scrollX_ - x, scrollY_ - y, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  scrollX_ = x;
  scrollY_ = y;
}

// The lines' last texts show at the next ordinary paint, however the run ended; the read
// result is the one the run sets without painting it.
void TForm1::Button1Click() {
  struct PaintAfterwards {
    TForm1& form;
    ~PaintAfterwards() {
      form.Label1.Invalidate();
      form.Label2.Invalidate();
    }
  } paintAfterwards{*this};
  durchsatz::RunTest(*this);
}

// A cancelled dialog leaves the path field as the user left it.
void TForm1::Button2Click() {
  if (OpenDialog1.Execute(window_)) SetWindowTextA(Edit1, OpenDialog1.FileName.c_str());
}

// The address goes to the system's handler for web addresses, never through a command line
// that could read it as a command; when there is none, nothing is shown.
void TForm1::Label6Click() {
  visited_ = true;
  InvalidateRect(Label6, nullptr, TRUE);
  const std::string address(durchsatz::form::WebAddress());
  ShellExecuteA(window_, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string TForm1::PathText() { return WindowText(Edit1); }

std::string TForm1::SizeText() { return WindowText(Edit2); }

void TForm1::SetSizeText(const std::string& text) { SetWindowTextA(Edit2, text.c_str()); }

void TForm1::SetStatusText(durchsatz::Phase line, const std::string& text) {
  statusLine(line).SetText(text);
}

void TForm1::RepaintStatus(durchsatz::Phase line) { statusLine(line).PaintNow(); }

TStatusLine& TForm1::statusLine(durchsatz::Phase line) {
  return line == durchsatz::Phase::Write ? Label1 : Label2;
}
