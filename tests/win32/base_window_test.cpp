// The one window procedure, on a message-only window of a class of the test's own.
#include "win32/base_window.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

constexpr UINT kFail = WM_APP + 1;   // its handler throws
constexpr UINT kCount = WM_APP + 2;  // its handler counts it

class Probe : public BaseWindow<Probe> {
 public:
  Probe() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"DurchsatzProbe";
    RegisterClassExW(&windowClass);
    CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                    windowClass.hInstance, this);
  }
  ~Probe() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  using BaseWindow::Detach;

  HWND handleAtCreate = nullptr;
  int counted = 0;
  std::string failure;

 private:
  friend class BaseWindow<Probe>;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_CREATE:
        handleAtCreate = window_;
        return 0;
      case kFail:
        throw std::runtime_error("Fehler im Handler");
      case kCount:
        return ++counted;
      default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
  }
  void HandleFailure(const std::exception& thrown) { failure = thrown.what(); }
};

// The object knows its window from the first message it answers to the last.
TEST(BaseWindow, TheObjectAnswersFromCreationToDestruction) {
  Probe probe;
  ASSERT_NE(probe.Handle(), nullptr);
  EXPECT_EQ(probe.handleAtCreate, probe.Handle());
  EXPECT_EQ(SendMessageW(probe.Handle(), kCount, 0, 0), 1);
  DestroyWindow(probe.Handle());
  EXPECT_EQ(probe.Handle(), nullptr);
}

// A failure ends in the window's own handler, and the window goes on answering.
TEST(BaseWindow, AFailureEndsInTheWindowsHandler) {
  Probe probe;
  EXPECT_EQ(SendMessageW(probe.Handle(), kFail, 0, 0), 0);
  EXPECT_EQ(probe.failure, "Fehler im Handler");
  EXPECT_EQ(SendMessageW(probe.Handle(), kCount, 0, 0), 1);
}

TEST(BaseWindow, ADetachedWindowIsAnsweredByTheSystem) {
  Probe probe;
  const HWND window = probe.Detach();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(probe.Handle(), nullptr);
  EXPECT_EQ(SendMessageW(window, kCount, 0, 0), 0);
  EXPECT_EQ(probe.counted, 0);
  DestroyWindow(window);
}

}  // namespace
