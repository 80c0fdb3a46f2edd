/*
 * Runs a child window that keeps its own chart model and repaints from it whenever the system
 * asks. Show() just stores the model and marks the window as stale; the drawing follows in
 * WM_PAINT, where PaintChart fills a memory bitmap that is then copied to the screen. The window
 * finds its object through a pointer stored at WM_NCCREATE, so the ChartView must keep its address
 * and outlive the window.
 */
#include "win32/chart_view.h"

#include "win32/chart_painter.h"
#include "win32/gdi_object.h"

namespace {

constexpr const wchar_t* kClassName = L"DurchsatzVerlauf";

void RegisterChartClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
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
  // The bitmap is made to match the screen, because a new memory context holds a monochrome one
  // and would yield another of that kind.
  OffScreen(HDC screen, int width, int height)
      : dc_(CreateCompatibleDC(screen)),
        bitmap_(CreateCompatibleBitmap(screen, width, height)),
        previous_(SelectObject(dc_, bitmap_.get())) {}
  ~OffScreen() {
    // The bitmap must leave the context before it is deleted; bitmap_ deletes it after this body
    // has run.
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
  RegisterChartClass(instance, Procedure);
  handle_ = CreateWindowExW(0, kClassName, name, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
}

void ChartView::Show(durchsatz::ChartModel chart) {
  chart_ = std::move(chart);
  InvalidateRect(handle_, nullptr, FALSE);
}

void ChartView::Paint() {
  PAINTSTRUCT paint;
  const HDC screen = BeginPaint(handle_, &paint);
  RECT client;
  GetClientRect(handle_, &client);
  // A window without area needs no bitmap, but BeginPaint and EndPaint still run: they mark the
  // window as painted, and without them WM_PAINT would keep coming.
  if (client.right > 0 && client.bottom > 0) {
    const OffScreen canvas(screen, client.right, client.bottom);
    PaintChart(canvas.Dc(), client, chart_, font_, GetDpiForWindow(handle_));
    BitBlt(screen, 0, 0, client.right, client.bottom, canvas.Dc(), 0, 0, SRCCOPY);
  }
  EndPaint(handle_, &paint);
}

LRESULT CALLBACK ChartView::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* view = reinterpret_cast<ChartView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT:
      // The constructor assigns handle_ only once CreateWindowExW returns, and Paint() needs it
      // even if called earlier.
      view->handle_ = window;
      view->Paint();
      return 0;
    case WM_SETFONT:
      // The font is borrowed: whoever sends it must keep it alive while the window uses it.
      view->font_ = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(view->font_);
    case WM_SIZE:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
