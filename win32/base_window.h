#pragma once

#include <windows.h>

#include <exception>
#include <utility>

// The window procedure of each of our window classes. The object that owns the window comes
// with CreateWindowEx's last argument, is kept at WM_NCCREATE in the window's user data, and
// answers every message through its member HandleMessage (a friend of this base, as is
// HandleFailure). Before WM_NCCREATE and after Detach the system answers.
template <typename Window>
class BaseWindow {
 public:
  HWND Handle() const { return window_; }

 protected:
  // The procedure to register with the class.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      Attach(window, static_cast<Window*>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
      return IsWindowUnicode(window) ? DefWindowProcW(window, message, wParam, lParam)
                                     : DefWindowProcA(window, message, wParam, lParam);
    }
    const LRESULT answer = Answer(*self, message, wParam, lParam);
    if (message == WM_NCDESTROY) static_cast<BaseWindow&>(*self).window_ = nullptr;
    return answer;
  }

  // Gives up the window, for an object that goes before it: the system answers the messages
  // still to come. Returns the window.
  HWND Detach() {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    return std::exchange(window_, nullptr);
  }

  // A window that shows its failures hides this with its own, so that none unwinds through the
  // system's frames that called the procedure. Without one the failure goes on to whoever
  // sent the message, as if no procedure stood in between.
  void HandleFailure(const std::exception&) { throw; }

  HWND window_ = nullptr;  // from WM_NCCREATE to WM_NCDESTROY

 private:
  static void Attach(HWND window, Window* self) {
    static_cast<BaseWindow&>(*self).window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }

  static LRESULT Answer(Window& self, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
      return self.HandleMessage(message, wParam, lParam);
    } catch (const std::exception& failure) {
      self.HandleFailure(failure);
      return 0;
    }
  }
};
