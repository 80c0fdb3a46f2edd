// Looks at another program's windows from inside the same Windows session, which X tools
// cannot, waiting up to ten seconds for the window:
//   window_probe place CLASS   the outer place and size of the top-level window of that class
//                              as Windows sees it ("204,106 336x188")
//   window_probe state CLASS   "maximiert", "minimiert" or "normal" for that window
//   window_probe work CLASS    the work area of the monitor that window is on ("0,0 1280x800")
//   window_probe focus CLASS   the class and text of the control with the keyboard focus in
//                              that window's thread ("Button St&opp"), "-" for none
//   window_probe lines CLASS   the text of the first multi-line field in that window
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

void PrintPlace(const RECT& place) {
  std::printf("%ld,%ld %ldx%ld\n", place.left, place.top, place.right - place.left,
              place.bottom - place.top);
}

// The focus of another program's thread, which GetFocus cannot see.
void PrintFocus(HWND window) {
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) ||
      thread.hwndFocus == nullptr) {
    std::printf("-\n");
    return;
  }
  char className[64] = {};
  GetClassNameA(thread.hwndFocus, className, sizeof className);
  char text[256] = {};
  GetWindowTextA(thread.hwndFocus, text, sizeof text);
  std::printf("%s %s\n", className, text);
}

// The text of the first multi-line field, the window's result lines.
void PrintLines(HWND window) {
  for (HWND edit = FindWindowExA(window, nullptr, "Edit", nullptr); edit != nullptr;
       edit = FindWindowExA(window, edit, "Edit", nullptr)) {
    if ((GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE) == 0) continue;
    wchar_t text[4096] = {};
    SendMessageW(edit, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    char lines[16384] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, lines, sizeof lines, nullptr, nullptr);
    std::printf("%s\n", lines);
    return;
  }
}

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "start") == 0) {
    return StartShown(std::atoi(argv[2]), argv[3]);
  }
  if (argc != 3) {
    std::fprintf(
        stderr,
        "Aufruf: window_probe place|state|close|work|focus|lines KLASSE | box|gone TITEL | "
        "start N PROGRAMM\n");
    return 2;
  }
  if (std::strcmp(argv[1], "place") == 0) {
    HWND window = WaitFor(argv[2], nullptr);
    if (window == nullptr) return 1;
    RECT place;
    GetWindowRect(window, &place);
    PrintPlace(place);
    return 0;
  }
  if (std::strcmp(argv[1], "work") == 0) {
    HWND window = WaitFor(argv[2], nullptr);
    if (window == nullptr) return 1;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return 1;
    PrintPlace(monitor.rcWork);
    return 0;
  }
  if (std::strcmp(argv[1], "lines") == 0) {
    HWND window = WaitFor(argv[2], nullptr);
    if (window == nullptr) return 1;
    PrintLines(window);
    return 0;
  }
  if (std::strcmp(argv[1], "focus") == 0) {
    HWND window = WaitFor(argv[2], nullptr);
    if (window == nullptr) return 1;
    PrintFocus(window);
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
