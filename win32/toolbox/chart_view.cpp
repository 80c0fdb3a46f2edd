/*
 * Shows a chart in a child window that repaints itself from a stored model. Show replaces the
 * model and only marks the window as stale; the drawing happens when WM_PAINT arrives and Paint
 * runs. Paint lets PaintChart fill a bitmap in memory and then copies it to the screen. A new font
 * or size also leads to a repaint, so nothing drawn is kept between paints.
 */
#include "win32/toolbox/chart_view.h"

#include "win32/gdi_object.h"
#include "win32/toolbox/chart_painter.h"

namespace {

constexpr const wchar_t* kClassName = L"DurchsatzVerlauf";

void RegisterChartClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  // Every view shares one class, and registering the name a second time would fail.
  if (GetClassInfoExW(instance, kClassName, &windowClass)) return;
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);
}

// A memory device context with a bitmap the size of the window, released in reverse order.
class OffScreen {
 public:
  // The bitmap is made to match the screen, not dc_: a new memory context holds a monochrome
  // bitmap, and one made to match it would have no colours.
  OffScreen(HDC screen, int width, int height)
      : dc_(CreateCompatibleDC(screen)),
        bitmap_(CreateCompatibleBitmap(screen, width, height)),
        previous_(SelectObject(dc_, bitmap_.get())) {}
  ~OffScreen() {
    // The bitmap must be out of the context before bitmap_ is destroyed, which happens after this
    // body.
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  OffScreen(const OffScreen&) = delete;
  OffScreen& operator=(const OffScreen&) = delete;

  HDC Dc() const { return dc_; }

 private:
  HDC dc_;
  GdiObject<HBITMAP> bitmap_;
  HGDIOBJ previous_;
};

}  // namespace

ChartView::ChartView(HWND parent, const wchar_t* name, int id) {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  RegisterChartClass(instance, WindowProc);
  CreateWindowExW(0, kClassName, name, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
}

void ChartView::Show(durchsatz::ChartModel chart) {
  chart_ = std::move(chart);
  InvalidateRect(window_, nullptr, FALSE);
}

void ChartView::Paint() {
  PAINTSTRUCT paint;
  const HDC screen = BeginPaint(window_, &paint);
  RECT client;
  GetClientRect(window_, &client);
  // A window without area needs no bitmap, but EndPaint must still run, or WM_PAINT would keep
  // coming.
  if (client.right > 0 && client.bottom > 0) {
    const OffScreen canvas(screen, client.right, client.bottom);
    PaintChart(canvas.Dc(), client, chart_, font_, GetDpiForWindow(window_));
    BitBlt(screen, 0, 0, client.right, client.bottom, canvas.Dc(), 0, 0, SRCCOPY);
  }
  EndPaint(window_, &paint);
}

LRESULT ChartView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SETFONT:
      SetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
      // The whole picture depends on the size, so uncovering just the new strip would not do.
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void ChartView::SetFont(HFONT font, bool redraw) {
  font_ = font;
  if (redraw) InvalidateRect(window_, nullptr, FALSE);
}
