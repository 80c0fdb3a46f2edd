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
// A control of that window is named as a screen reader names it: a button or check box by its
// text, a field by the label just before it, a tab by its text; access keys' '&' left out.
//   window_probe find CLASS NAME       "sichtbar" or "verborgen" for that control
//   window_probe focused CLASS         the name of the control with the keyboard focus
//   window_probe set CLASS NAME TEXT   gives the control that text (WM_SETTEXT)
//   window_probe get CLASS NAME        the control's text (WM_GETTEXT)
//   window_probe click CLASS NAME      clicks the button (BM_CLICK, posted)
//   window_probe table CLASS           the cells of the window's list, tab-separated, a line
//                                      each: the header first
//   window_probe clipboard             the clipboard's text
//   window_probe save CAPTION PATH     answers that file dialog with PATH
// Exit code 1 when the window does not appear (or, with gone, does not close).
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

std::string Utf8(const wchar_t* text) {
  char utf8[16384] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  return utf8;
}

std::wstring Wide(const char* utf8) {
  wchar_t text[4096] = {};
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text, 4096);
  return text;
}

std::string TextOf(HWND window) {
  wchar_t text[4096] = {};
  SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
  return Utf8(text);
}

std::string WithoutKeys(std::string text) {
  std::erase(text, '&');
  return text;
}

bool IsClass(HWND window, const char* name) {
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  return lstrcmpiA(className, name) == 0;
}

// Memory in another program's process, for the messages whose answer the system does not carry
// across: a list's cells, a tab's text.
class Remote {
 public:
  explicit Remote(HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
    memory_ = static_cast<char*>(
        VirtualAllocEx(process_, nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  ~Remote() {
    VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
    CloseHandle(process_);
  }
  Remote(const Remote&) = delete;
  Remote& operator=(const Remote&) = delete;

  // An item with its text buffer behind it, as LVITEMW and TCITEMW are asked.
  template <typename Item>
  std::string Ask(HWND window, UINT message, WPARAM which, Item item) {
    item.pszText = reinterpret_cast<wchar_t*>(memory_ + sizeof item);
    item.cchTextMax = 1024;
    WriteProcessMemory(process_, memory_, &item, sizeof item, nullptr);
    SendMessageW(window, message, which, reinterpret_cast<LPARAM>(memory_));
    wchar_t text[1024] = {};
    ReadProcessMemory(process_, memory_ + sizeof item, text, sizeof text - sizeof(wchar_t),
                      nullptr);
    return Utf8(text);
  }

 private:
  static constexpr SIZE_T kSize = 4096;
  HANDLE process_;
  char* memory_;
};

template <typename Item>
Item Texted(UINT mask) {
  Item item{};
  item.mask = mask;
  return item;
}

HWND FindTab(HWND tabs, const std::string& name) {
  Remote remote(tabs);
  const auto count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
  for (int tab = 0; tab < count; ++tab) {
    if (WithoutKeys(remote.Ask(tabs, TCM_GETITEMW, static_cast<WPARAM>(tab),
                               Texted<TCITEMW>(TCIF_TEXT))) == name) {
      return tabs;
    }
  }
  return nullptr;
}

HWND NamedChild(HWND child, const std::string& name) {
  if (IsClass(child, "SysTabControl32")) return FindTab(child, name);
  if (WithoutKeys(TextOf(child)) != name) return nullptr;
  if (IsClass(child, "Button")) return child;
  if (IsClass(child, "Static")) return GetWindow(child, GW_HWNDNEXT);
  return nullptr;
}

// The window's child named so, the one shown where a page hides another of that name.
HWND Named(HWND window, const std::string& name) {
  HWND hidden = nullptr;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const HWND named = NamedChild(child, name);
    if (named != nullptr && IsWindowVisible(named)) return named;
    if (hidden == nullptr) hidden = named;
  }
  return hidden;
}

void PrintTable(HWND list) {
  Remote remote(list);
  const auto header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const auto columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int column = 0; column < columns; ++column) {
    std::printf(
        "%s%s", column == 0 ? "" : "\t",
        remote.Ask(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), Texted<LVCOLUMNW>(LVCF_TEXT))
            .c_str());
  }
  std::printf("\n");
  const auto rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      auto item = Texted<LVITEMW>(LVIF_TEXT);
      item.iSubItem = column;
      std::printf("%s%s", column == 0 ? "" : "\t",
                  remote.Ask(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), item).c_str());
    }
    std::printf("\n");
  }
}

int PrintClipboard() {
  if (!OpenClipboard(nullptr)) return 1;
  const HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data != nullptr)
    std::printf("%s", Utf8(static_cast<const wchar_t*>(GlobalLock(data))).c_str());
  if (data != nullptr) GlobalUnlock(data);
  CloseClipboard();
  return data == nullptr ? 1 : 0;
}

// The name field of the system's file dialog, an edit or a combo box with one.
int AnswerFileDialog(const char* caption, const char* path) {
  HWND dialog = WaitFor("#32770", caption);
  if (dialog == nullptr) return 1;
  Sleep(300);
  for (const int id : {0x480, 0x47c}) {  // edt1, cmb13
    if (HWND name = GetDlgItem(dialog, id)) {
      SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(path).c_str()));
    }
  }
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  return 0;
}

// As Named finds it: a button by its text, another control by the label before it.
std::string NameOf(HWND control) {
  if (IsClass(control, "Button")) return WithoutKeys(TextOf(control));
  const HWND before = GetWindow(control, GW_HWNDPREV);
  return before != nullptr && IsClass(before, "Static") ? WithoutKeys(TextOf(before)) : "";
}

int AboutControl(int argc, char** argv) {
  HWND window = WaitFor(argv[2], nullptr);
  if (window == nullptr) return 1;
  if (std::strcmp(argv[1], "focused") == 0) {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread)) return 1;
    std::printf("%s\n", thread.hwndFocus == nullptr ? "-" : NameOf(thread.hwndFocus).c_str());
    return 0;
  }
  if (std::strcmp(argv[1], "table") == 0) {
    HWND list = FindWindowExA(window, nullptr, "SysListView32", nullptr);
    if (list == nullptr) return 1;
    PrintTable(list);
    return 0;
  }
  HWND control = Named(window, argv[3]);
  if (control == nullptr) return 1;
  if (std::strcmp(argv[1], "find") == 0) {
    std::printf("%s\n", IsWindowVisible(control) ? "sichtbar" : "verborgen");
  } else if (std::strcmp(argv[1], "get") == 0) {
    std::printf("%s\n", TextOf(control).c_str());
  } else if (std::strcmp(argv[1], "click") == 0) {
    PostMessageW(control, BM_CLICK, 0, 0);
  } else if (std::strcmp(argv[1], "set") == 0 && argc == 5) {
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(argv[4]).c_str()));
  } else {
    return 2;
  }
  return 0;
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
  if (argc == 2 && std::strcmp(argv[1], "clipboard") == 0) return PrintClipboard();
  if (argc == 4 && std::strcmp(argv[1], "save") == 0) return AnswerFileDialog(argv[2], argv[3]);
  for (const char* command : {"find", "set", "get", "click", "table", "focused"}) {
    if (argc >= 3 && std::strcmp(argv[1], command) == 0) return AboutControl(argc, argv);
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "Aufruf: window_probe place|state|close|work|focus|focused|lines|table KLASSE | "
                 "find|get|click KLASSE NAME | set KLASSE NAME TEXT | box|gone TITEL | "
                 "save TITEL PFAD | clipboard | start N PROGRAMM\n");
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
