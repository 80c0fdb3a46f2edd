#include "win32/status_line.h"

#include <algorithm>

#include "win32/gdi_object.h"

namespace {

constexpr char kClassName[] = "TStatusLine";

}  // namespace

void TStatusLine::Register(HINSTANCE instance) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // A device context of its own: the font and colours stay selected, and fetching it for
  // every block costs next to nothing.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  RegisterClassExA(&windowClass);
}

void TStatusLine::Create(HWND parent, const durchsatz::form::Control& control, int id, HFONT font) {
  font_ = font;
  text_ = std::string(control.Text);
  CreateWindowExA(0, kClassName, text_.c_str(), WS_CHILD | WS_VISIBLE, control.Left, control.Top,
                  control.Width, control.Height, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                  reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), this);
}

// Kept here alone: the window answers for its text itself (WM_GETTEXT), since storing it with
// the system on every block would cost a round trip to the window server under Wine. Screen
// readers hear of the change; the system tells only those that listen.
void TStatusLine::SetText(const std::string& text) {
  text_ = text;
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
}

void TStatusLine::Invalidate() { InvalidateRect(window_, nullptr, FALSE); }

// Straight onto the screen through the line's own device context: the message queue is not
// served, so the run's progress shows before its next block moves.
void TStatusLine::PaintNow() {
  {
    const WindowDc dc(window_);
    Draw(dc.get());
  }
  GdiFlush();
}

// A text without tabs goes out in one call that fills the rectangle, draws the text and clips
// it; tabs need the layout of DrawText.
void TStatusLine::Draw(HDC dc) const {
  RECT area;
  GetClientRect(window_, &area);
  SelectObject(dc, font_);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  if (text_.find('\t') == std::string::npos) {
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &area, text_.c_str(),
                static_cast<UINT>(text_.size()), nullptr);
    return;
  }
  FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, text_.c_str(), static_cast<int>(text_.size()), &area,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
  SetBkMode(dc, OPAQUE);
}

LRESULT TStatusLine::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_GETTEXT:
      return CopyText(static_cast<std::size_t>(wParam), reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(text_.size());
    case WM_ERASEBKGND:
      return 1;  // Draw fills every pixel
    default:
      return DefWindowProcA(window_, message, wParam, lParam);
  }
}

void TStatusLine::Paint() const {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  Draw(dc);
  EndPaint(window_, &paint);
}

LRESULT TStatusLine::CopyText(std::size_t room, char* buffer) const {
  if (room == 0) return 0;
  std::size_t length = std::min(room - 1, text_.size());
  // A short buffer takes whole UTF-8 characters only.
  while (length < text_.size() && length > 0 &&
         (static_cast<unsigned char>(text_[length]) & 0xC0) == 0x80) {
    --length;
  }
  text_.copy(buffer, length);
  buffer[length] = '\0';
  return static_cast<LRESULT>(length);
}
