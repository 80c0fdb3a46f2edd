// Looks at another program's windows from inside the same Windows session, which X tools
// cannot, waiting up to ten seconds for the window:
//   window_probe place CLASS   the outer place and size of the top-level window of that class
//                              as Windows sees it ("204,106 336x188")
//   window_probe state CLASS   "maximiert", "minimiert" or "normal" for that window
//   window_probe close CLASS   asks that window to close, as Close on its taskbar button does
//   window_probe start N EXE   starts EXE with the start show state N, as a shortcut does, and
//                              returns its exit code when it ends
//   window_probe box CAPTION   the texts of the message box with that caption, one a line
//   window_probe gone CAPTION  waits for that message box to close
// Exit code 1 when the window does not appear (or, with gone, does not close).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

BOOL CALLBACK PrintText(HWND child, LPARAM) {
  char className[64] = {};
  GetClassNameA(child, className, sizeof className);
  char text[1024] = {};
  GetWindowTextA(child, text, sizeof text);
  if (lstrcmpiA(className, "Static") == 0 && text[0] != '\0') std::printf("%s\n", text);
  return TRUE;
}

HWND WaitFor(const char* className, const char* caption) {
  for (int tenth = 0; tenth < 100; ++tenth) {
    if (HWND window = FindWindowA(className, caption)) return window;
    Sleep(100);
  }
  return nullptr;
}

// The window exists before the program shows it in its start state: its state counts only
// once it is visible.
HWND WaitForShown(const char* className) {
  HWND window = WaitFor(className, nullptr);
  for (int tenth = 0; window != nullptr && !IsWindowVisible(window) && tenth < 100; ++tenth) {
    Sleep(100);
  }
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

}  // namespace

int StartShown(int showState, char* program) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showState);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "start") == 0) {
    return StartShown(std::atoi(argv[2]), argv[3]);
  }
  if (argc != 3) {
    std::fprintf(
        stderr,
        "Aufruf: window_probe place|state|close KLASSE | box|gone TITEL | start N PROGRAMM\n");
    return 2;
  }
  if (std::strcmp(argv[1], "place") == 0) {
    HWND window = WaitFor(argv[2], nullptr);
    if (window == nullptr) return 1;
    RECT place;
    GetWindowRect(window, &place);
    std::printf("%ld,%ld %ldx%ld\n", place.left, place.top, place.right - place.left,
                place.bottom - place.top);
    return 0;
  }
  if (std::strcmp(argv[1], "state") == 0) {
    HWND window = WaitForShown(argv[2]);
    if (window == nullptr) return 1;
    std::printf("%s\n", IsZoomed(window) ? "maximiert" : IsIconic(window) ? "minimiert" : "normal");
    return 0;
  }
  if (std::strcmp(argv[1], "close") == 0) {
    HWND window = WaitFor(argv[2], nullptr);
    if (window == nullptr) return 1;
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (std::strcmp(argv[1], "gone") == 0) {
    for (int tenth = 0; tenth < 100; ++tenth) {
      if (FindWindowA("#32770", argv[2]) == nullptr) return 0;
      Sleep(100);
    }
    return 1;
  }
  HWND box = WaitFor("#32770", argv[2]);
  if (box == nullptr) return 1;
  EnumChildWindows(box, PrintText, 0);
  return 0;
}
