// The extended window on a real Windows session (Wine on X): its controls as a screen reader
// and the keyboard meet them, and whole runs on real folders.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "toolbox/compare_page_controls.h"
#include "toolbox/profile_page_controls.h"
#include "toolbox/toolbox_controls.h"
#include "win32/toolbox/toolbox_window.h"
#include "win32/toolbox/wide_text.h"

namespace {

namespace fs = std::filesystem;
using durchsatz::toolbox::Control;
using durchsatz::toolbox::ControlKind;

std::string TextOf(HWND window) {
  // One character more than the length, for the terminating null that GetWindowTextW writes. The
  // resize then cuts the text to the count really copied, so an empty window gives an empty
  // string.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Utf8Text(text);
}

// What a screen reader learns of the control (its name, its description), asked as it would ask
// from its own process.
using Question = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
std::string Accessible(HWND control, Question question) {
  CoInitialize(nullptr);
  IAccessible* object = nullptr;
  std::string name;
  if (SUCCEEDED(AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                           reinterpret_cast<void**>(&object)))) {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (SUCCEEDED((object->*question)(self, &text)) && text != nullptr) {
      name = Utf8Text(std::wstring(text, SysStringLen(text)));
      SysFreeString(text);
    }
    object->Release();
  }
  CoUninitialize();
  return name;
}

// Serves the window's messages, as a desktop does, until `done` or the seconds have passed.
bool ServeUntil(HWND window, const std::function<bool()>& done, double seconds) {
  // The condition is asked before the clock, so one that already holds succeeds without serving a
  // message. A condition that is always false turns the function into a plain wait that keeps the
  // window alive.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // IsDialogMessageW gives Tab, Enter and Escape their meaning in the window; without it the
      // posted keys of the tests below would reach only the control. IsWindow is asked for every
      // message, since one of them may destroy the window.
      if (IsWindow(window) && IsDialogMessageW(window, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Leaves the processor to the run between two rounds.
    Sleep(10);
  }
  return true;
}

// Keys as the keyboard gives them: they reach the focus of the foreground window through the
// system's input queue, as a user's do, not posted to a window the test chose.
void Press(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    inputs.push_back(input);
  }
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = *key;
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// What a screen reader hears of the window: the events it is sent, with what the window
// showed at that moment.
struct Heard {
  DWORD Event;
  HWND Window;
  DWORD At;             // milliseconds, the system's stamp of the event
  LRESULT BarValue;     // the progress bar's position
  std::string BarText;  // the text beside the bar
  std::string Said;     // the window's text, for the result box
  std::string Value;    // the window's value as a screen reader asks for it
};

class Listener {
 public:
  Listener(HWND bar, HWND barText) : bar_(bar), barText_(barText) {
    current_ = this;
    hook_ = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_OBJECT_VALUECHANGE, nullptr, Hear,
                            GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  }
  ~Listener() {
    UnhookWinEvent(hook_);
    current_ = nullptr;
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  std::vector<Heard> Of(DWORD event, HWND window) const {
    std::vector<Heard> found;
    std::copy_if(heard_.begin(), heard_.end(), std::back_inserter(found),
                 [&](const Heard& h) { return h.Event == event && h.Window == window; });
    return found;
  }

 private:
  static void CALLBACK Hear(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD,
                            DWORD at) {
    Listener* self = current_;
    if (self == nullptr || object != OBJID_CLIENT) return;
    if (event != EVENT_SYSTEM_ALERT && event != EVENT_OBJECT_VALUECHANGE &&
        event != EVENT_OBJECT_NAMECHANGE) {
      return;
    }
    std::wstring said(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    said.resize(static_cast<std::size_t>(
        GetWindowTextW(window, said.data(), static_cast<int>(said.size()))));
    std::wstring barText(256, L'\0');
    barText.resize(static_cast<std::size_t>(GetWindowTextW(self->barText_, barText.data(), 256)));
    self->heard_.push_back({event, window, at, SendMessageW(self->bar_, PBM_GETPOS, 0, 0),
                            Utf8Text(barText), Utf8Text(said),
                            Accessible(window, &IAccessible::get_accValue)});
  }

  static inline Listener* current_ = nullptr;
  HWND bar_;
  HWND barText_;
  HWINEVENTHOOK hook_ = nullptr;
  std::vector<Heard> heard_;
};

std::string ContentsOf(const std::string& path) {
  // Binary, so that line ends are compared as they stand in the file. A file that cannot be opened
  // reads as empty.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The window as the screen shows it, as a 24-bit BMP, for the read-me's picture.
void SavePicture(HWND window, const std::string& path) {
  // The picture is copied from the screen and not drawn by the window, so the window must be
  // visible, painted and uncovered when this is called.
  RECT place;
  GetWindowRect(window, &place);
  const int width = place.right - place.left, height = place.bottom - place.top;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
  // GetDIBits needs a bitmap that is not selected into a device context, so the old one goes back
  // first.
  SelectObject(memory, previous);
  BITMAPINFOHEADER header{sizeof header, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // BMP rows are padded to a multiple of four bytes: 101 pixels take 303 bytes, and (303 + 3) & ~3
  // makes 304. The positive height in the header means that the bottom row comes first, in
  // GetDIBits as in the file.
  const DWORD rowBytes = ((static_cast<DWORD>(width) * 3 + 3) & ~3u);
  std::string pixels(rowBytes * static_cast<DWORD>(height), '\0');
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
            reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // The pixels begin right after both headers, at 14 + 40 = 54 bytes; the file's size is that
  // offset plus the pixels.
  BITMAPFILEHEADER file{0x4d42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof header};
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

// Answers the next dialog with that caption the window opens while the test serves it: a
// timer of the test's thread runs inside the dialog's own loop. Several answerers wait beside
// each other for dialogs that follow one another.
class DialogAnswerer {
 public:
  // `fits`: whether a dialog of that caption is the one to answer.
  DialogAnswerer(
      const std::wstring& caption, std::function<void(HWND)> answer,
      std::function<bool(HWND)> fits = [](HWND) { return true; })
      : caption_(caption), answer_(std::move(answer)), fits_(std::move(fits)) {
    waiting_.push_back(this);
    timer_ = SetTimer(nullptr, 0, 100, Tick);
  }
  ~DialogAnswerer() {
    KillTimer(nullptr, timer_);
    std::erase(waiting_, this);
  }
  DialogAnswerer(const DialogAnswerer&) = delete;
  DialogAnswerer& operator=(const DialogAnswerer&) = delete;

  bool answered = false;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    for (DialogAnswerer* self : std::vector<DialogAnswerer*>(waiting_)) {
      if (self->answered) continue;
      HWND dialog = nullptr;
      while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", self->caption_.c_str()))) {
        if (!IsWindowVisible(dialog) || !self->fits_(dialog)) continue;
        self->answered = true;
        self->answer_(dialog);
        break;
      }
    }
  }

  static inline std::vector<DialogAnswerer*> waiting_;
  std::wstring caption_;
  std::function<void(HWND)> answer_;
  std::function<bool(HWND)> fits_;
  UINT_PTR timer_ = 0;
};

class ExtendedWindow : public ::testing::Test {
 protected:
  HWND Field(Control control) const { return window_.ControlWindow(control); }
  void Fill(const std::string& path, const std::string& size, bool verify) {
    SetWindowTextW(Field(Control::File), WideText(path).c_str());
    SetWindowTextW(Field(Control::Size), WideText(size).c_str());
    SendMessageW(Field(Control::Verify), BM_SETCHECK, verify ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  bool IsDefault(Control control) const {
    return (SendMessageW(Field(control), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0;
  }
  void Click(Control control) { SendMessageW(Field(control), BM_CLICK, 0, 0); }
  std::string Results() const { return TextOf(Field(Control::Results)); }
  // Shown and in front, as for a user at the keyboard: the keys of Press reach it.
  void InFront() {
    ShowWindow(window_.Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(window_.Handle());
    ServeUntil(
        window_.Handle(), [this] { return GetForegroundWindow() == window_.Handle(); }, 10);
  }
  bool FocusOn(Control control) {
    return ServeUntil(
        window_.Handle(), [&] { return GetFocus() == Field(control); }, 5);
  }
  bool Writing(const std::string& path) {
    return ServeUntil(
        window_.Handle(), [&] { return fs::exists(path) && fs::file_size(path) > (16u << 20); },
        60);
  }
  bool RunEnded(double seconds) {
    return ServeUntil(
        window_.Handle(), [this] { return IsWindowEnabled(Field(Control::Start)) != FALSE; },
        seconds);
  }

  ToolboxWindow window_{GetModuleHandleW(nullptr), ""};  // keeps nothing between the tests
};

// Without a name of their own a screen reader says only "edit"; each field's label comes
// just before it, so that the system names the field by it.
// Each control also says in one line what it does.
TEST_F(ExtendedWindow, EveryControlIsNamedByItsLabelDescribedAndTabbedInOrder) {
  HWND previous = nullptr;
  for (const auto& entry : durchsatz::toolbox::Controls()) {
    SCOPED_TRACE(entry.AccessibleName);
    const HWND control = Field(entry.Id);
    ASSERT_NE(control, nullptr);
    if (entry.Kind == ControlKind::Choice || entry.Kind == ControlKind::Edit ||
        entry.Kind == ControlKind::Number || entry.Kind == ControlKind::Button ||
        entry.Kind == ControlKind::Check || entry.Kind == ControlKind::Lines ||
        entry.Kind == ControlKind::Chart) {
      EXPECT_EQ(Accessible(control, &IAccessible::get_accName), entry.AccessibleName);
    }
    EXPECT_EQ(Accessible(control, &IAccessible::get_accDescription), entry.Description);
    if (entry.Kind == ControlKind::Button || entry.Kind == ControlKind::Check) {
      EXPECT_EQ(TextOf(control), entry.KeyedLabel);
    }
    const bool reachable = entry.TabStop && IsWindowEnabled(control);
    EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) != 0, entry.TabStop);
    if (!reachable) continue;
    if (previous != nullptr) {
      EXPECT_EQ(GetNextDlgTabItem(window_.Handle(), previous, FALSE), control);
    }
    previous = control;
  }
}

// The profile page as a screen reader and the keyboard meet it once Alt+F has shown it: each
// control named (a row's start by the row it shows) and described as the page's table says,
// Tab in the table's order, and Alt with a field's key in the field, a check box's toggling it;
// Alt+E leads back to the other test.
TEST_F(ExtendedWindow, ProfilePageIsNamedKeyedAndTabbedAsItsTableSays) {
  using durchsatz::toolbox::ProfileControl;
  const auto page = [this](ProfileControl control) {
    return window_.ProfileControlWindow(control);
  };
  InFront();
  SetFocus(Field(Control::Results));
  Press({VK_MENU, 'F'});
  ASSERT_TRUE(ServeUntil(
      window_.Handle(), [&] { return IsWindowVisible(page(ProfileControl::StartAll)) != FALSE; },
      5));
  EXPECT_FALSE(IsWindowVisible(Field(Control::Start)));
  EXPECT_EQ(GetFocus(), page(ProfileControl::Preset));
  HWND previous = nullptr;
  for (const auto& entry : durchsatz::toolbox::ProfileControls()) {
    SCOPED_TRACE(entry.AccessibleName);
    const HWND control = page(entry.Id);
    ASSERT_NE(control, nullptr);
    const bool rowStart = durchsatz::toolbox::RowOfStart(entry.Id).has_value();
    if (rowStart && !IsWindowVisible(control)) continue;  // beyond the preset's rows
    std::string keyed = rowStart ? TextOf(control) : entry.KeyedLabel;
    if (entry.Kind == ControlKind::Button || entry.Kind == ControlKind::Check) {
      EXPECT_EQ(TextOf(control), keyed);
    }
    if (entry.Kind != ControlKind::Note) {
      std::erase(keyed, '&');
      EXPECT_EQ(Accessible(control, &IAccessible::get_accName),
                rowStart ? keyed : std::string(entry.AccessibleName));
    }
    EXPECT_EQ(Accessible(control, &IAccessible::get_accDescription), entry.Description);
    EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) != 0, entry.TabStop);
    if (!entry.TabStop || !IsWindowEnabled(control)) continue;
    if (previous != nullptr) {
      EXPECT_EQ(GetNextDlgTabItem(window_.Handle(), previous, FALSE), control);
    }
    previous = control;
  }
  for (const auto& entry : durchsatz::toolbox::ProfileControls()) {
    const bool field = entry.Kind == ControlKind::Choice || entry.Kind == ControlKind::Edit ||
                       entry.Kind == ControlKind::Number;
    if (!field && entry.Kind != ControlKind::Check) continue;
    SCOPED_TRACE(entry.AccessibleName);
    const HWND control = page(entry.Id);
    if (!IsWindowEnabled(control)) continue;  // as the rows set by hand for a preset
    const LRESULT wasChecked = SendMessageW(control, BM_GETCHECK, 0, 0);
    const char key = durchsatz::toolbox::AccessKey(entry);
    ASSERT_NE(key, 0);
    SetFocus(page(ProfileControl::Results));
    Press({VK_MENU, static_cast<WORD>(LOBYTE(VkKeyScanW(static_cast<wchar_t>(key))))});
    EXPECT_TRUE(ServeUntil(
        window_.Handle(),
        [&] {
          return field ? GetFocus() == control
                       : SendMessageW(control, BM_GETCHECK, 0, 0) != wasChecked;
        },
        5));
  }
  Press({VK_MENU, 'E'});
  EXPECT_TRUE(ServeUntil(
      window_.Handle(), [&] { return IsWindowVisible(Field(Control::Start)) != FALSE; }, 5));
  EXPECT_FALSE(IsWindowVisible(page(ProfileControl::StartAll)));
  EXPECT_TRUE(FocusOn(Control::Drive));
}

// The third tab: Alt+V shows the comparison page in place of the others, with the focus in its
// first field and its controls named for a screen reader; Alt+E leads back.
TEST_F(ExtendedWindow, ComparisonIsTheThirdTabAndAltVShowsIt) {
  using durchsatz::toolbox::CompareControl;
  const auto page = [this](CompareControl control) {
    return window_.Comparison()->ControlWindow(control);
  };
  EXPECT_EQ(SendMessageW(window_.Tabs(), TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_FALSE(IsWindowVisible(page(CompareControl::Compare)));
  InFront();
  SetFocus(Field(Control::Results));
  Press({VK_MENU, 'V'});
  ASSERT_TRUE(ServeUntil(
      window_.Handle(), [&] { return IsWindowVisible(page(CompareControl::Compare)) != FALSE; },
      5));
  EXPECT_EQ(SendMessageW(window_.Tabs(), TCM_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(IsWindowVisible(Field(Control::Start)));
  EXPECT_FALSE(
      IsWindowVisible(window_.ProfileControlWindow(durchsatz::toolbox::ProfileControl::StartAll)));
  EXPECT_EQ(GetFocus(), page(CompareControl::Runs));
  for (const auto& entry : durchsatz::toolbox::CompareControls()) {
    if (entry.Kind == ControlKind::Note) continue;
    SCOPED_TRACE(entry.AccessibleName);
    EXPECT_EQ(Accessible(page(entry.Id), &IAccessible::get_accName), entry.AccessibleName);
  }
  Press({VK_MENU, 'E'});
  EXPECT_TRUE(ServeUntil(
      window_.Handle(), [&] { return IsWindowVisible(Field(Control::Start)) != FALSE; }, 5));
  EXPECT_FALSE(IsWindowVisible(page(CompareControl::Compare)));
}

// As during the other test's run: the profile stops at its next request and removes its file,
// and the window closes after it.
TEST_F(ExtendedWindow, ClosingDuringAProfileStopsItAndRemovesTheFile) {
  using durchsatz::toolbox::ProfileControl;
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "profil.dat";
  SetWindowTextW(Field(Control::File), WideText(path).c_str());
  SetWindowTextW(window_.ProfileControlWindow(ProfileControl::TestSize), L"64");
  SetWindowTextW(window_.ProfileControlWindow(ProfileControl::Seconds), L"30");
  InFront();
  Press({VK_MENU, 'F'});
  ASSERT_TRUE(ServeUntil(
      window_.Handle(),
      [&] { return IsWindowVisible(window_.ProfileControlWindow(ProfileControl::StartAll)); }, 5));
  SendMessageW(window_.ProfileControlWindow(ProfileControl::StartAll), BM_CLICK, 0, 0);
  ASSERT_TRUE(ServeUntil(
      window_.Handle(), [&] { return fs::exists(path); }, 60));
  const HWND window = window_.Handle();
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(ServeUntil(
      window, [&] { return !IsWindow(window); }, 30));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ExtendedWindow, VerifiedRunShowsBothRatesAndSoundData) {
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "test.dat";
  Fill(path, "16", true);
  Click(Control::Start);
  EXPECT_FALSE(IsWindowEnabled(Field(Control::Start)));
  EXPECT_TRUE(IsWindowEnabled(Field(Control::Stop)));
  ASSERT_TRUE(RunEnded(120)) << Results();
  const std::string results = Results();
  // rfind from position 0 finds the text only at the very start, so this asks what the results
  // begin with.
  EXPECT_EQ(results.rfind("Dauer Schreiben: ", 0), 0u) << results;
  EXPECT_NE(results.find("\r\nDauer Lesen: "), std::string::npos) << results;
  EXPECT_NE(results.find("unversehrt"), std::string::npos) << results;
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(TextOf(window_.ProgressText()), "Fertig.");
  EXPECT_EQ(SendMessageW(Field(Control::Progress), PBM_GETPOS, 0, 0), 100);
  EXPECT_TRUE(IsWindowEnabled(Field(Control::Save)));
  EXPECT_EQ(window_.Chart().Series.size(), 2u);
  // The picture is taken only when a folder for it is named. The window serves its messages for
  // 1.5 seconds first, so that it is shown and painted.
  if (const char* artifacts = std::getenv("DURCHSATZ_TEST_ARTIFACTS")) {
    ShowWindow(window_.Handle(), SW_SHOWNORMAL);
    ServeUntil(
        window_.Handle(), [] { return false; }, 1.5);
    SavePicture(window_.Handle(), (fs::path(artifacts) / "toolbox_window_win32.bmp").string());
  }
}

// Found as a screen reader finds them, by the names the system gives out for them.
TEST_F(ExtendedWindow, ARandomTimeBasedRunSetByTheNamedFieldsShowsIopsAndLatency) {
  const auto named = [this](const std::string& name) {
    struct Search {
      std::string Name;
      HWND Found = nullptr;
    } search{name};
    EnumChildWindows(
        window_.Handle(),
        [](HWND child, LPARAM data) -> BOOL {
          auto& wanted = *reinterpret_cast<Search*>(data);
          if (GetDlgCtrlID(child) != 0 &&
              Accessible(child, &IAccessible::get_accName) == wanted.Name) {
            wanted.Found = child;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
  };
  const HWND access = named("Zugriff");
  ASSERT_NE(access, nullptr);
  ASSERT_EQ(SendMessageW(access, CB_GETCOUNT, 0, 0), 2);
  SendMessageW(access, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(TextOf(access), "zufällig");
  const std::pair<const char*, const char*> fields[] = {
      {"Block", "4K"}, {"Threads", "2"}, {"Sekunden", "0,3"}, {"Mischung", "50"}, {"Läufe", "1"}};
  for (const auto& [name, text] : fields) {
    SCOPED_TRACE(name);
    const HWND field = named(name);
    ASSERT_NE(field, nullptr);
    RECT shown{};
    GetWindowRect(field, &shown);
    EXPECT_GT(shown.right - shown.left, 0);
    SetWindowTextW(field, WideText(text).c_str());
  }
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "test.dat";
  Fill(path, "16", false);
  Click(Control::Start);
  ASSERT_TRUE(RunEnded(120)) << Results();
  const std::string results = Results();
  for (const char* phase :
       {"RND4K Q1T2 Schreiben: ", "RND4K Q1T2 Lesen: ", "RND4K Q1T2 Gemischt (50 % Lesen): "}) {
    EXPECT_NE(results.find(phase), std::string::npos) << results;
  }
  EXPECT_NE(results.find(" IOPS · Latenz µs Mittel "), std::string::npos) << results;
  EXPECT_EQ(TextOf(window_.ProgressText()), "Fertig.");
  EXPECT_FALSE(fs::exists(path));
}

// Escape stops as the button does, from the keyboard, wherever the focus is.
TEST_F(ExtendedWindow, StopEndsALongRunWithinTwoSecondsAndRemovesTheFile) {
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "lang.dat";
  struct Case {
    const char* way;
    std::function<void()> stop;
  };
  const Case cases[] = {
      {"Stopp", [this] { Click(Control::Stop); }},
      {"Escape",
       [this] {
         SetFocus(Field(Control::Results));
         // Posted, so that the key passes through the loop in ServeUntil and IsDialogMessageW
         // there; a sent key would go straight to the results field.
         PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    Fill(path, "4000", false);
    Click(Control::Start);
    // More than 16 << 20 = 16777216 bytes must be in the file, so the stop meets a run in the
    // middle of its writing.
    ASSERT_TRUE(ServeUntil(
        window_.Handle(), [&] { return fs::exists(path) && fs::file_size(path) > (16u << 20); },
        60));
    // The window answers during the run.
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(window_.Handle(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer),
              0);
    c.stop();
    EXPECT_TRUE(ServeUntil(
        window_.Handle(),
        [&] { return !fs::exists(path) && IsWindowEnabled(Field(Control::Start)); }, 2));
    // Returns at once if the stop was in time. If it was late, this waits for the end, so that the
    // next case does not start into a run still going.
    ASSERT_TRUE(RunEnded(30));
    EXPECT_NE(Results().find("Abgebrochen."), std::string::npos) << Results();
    EXPECT_FALSE(fs::exists(path));
  }
}

// The keyboard alone, through the system's input: Enter starts from a field and again from
// where the last run left the focus, the focus waits on Stopp during the run and comes back to
// Start after it, and Escape stops from wherever the focus is. A disabled control that kept
// the focus would leave the keys with no window.
TEST_F(ExtendedWindow, KeyboardAloneStartsAndStopsRunsAndKeepsItsPlace) {
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "lang.dat";
  Fill(path, "20000", false);
  InFront();
  SetFocus(Field(Control::Size));
  struct Case {
    const char* where;
    std::vector<WORD> moves;  // keys that move the focus during the run
    Control focused;
  };
  const Case cases[] = {
      {"Stopp", {}, Control::Stop},
      {"Ergebnis", {VK_TAB}, Control::Results},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Press({VK_RETURN});
    ASSERT_TRUE(Writing(path)) << Results();
    EXPECT_TRUE(FocusOn(Control::Stop));
    EXPECT_TRUE(IsDefault(Control::Stop));
    for (const WORD key : c.moves) Press({key});
    EXPECT_TRUE(FocusOn(c.focused));
    const auto pressed = std::chrono::steady_clock::now();
    Press({VK_ESCAPE});
    ASSERT_TRUE(ServeUntil(
        window_.Handle(),
        [&] { return !fs::exists(path) && IsWindowEnabled(Field(Control::Start)); }, 20));
    // The speed of the stop is the run's; the figure is for the reader of the log.
    std::printf("Escape bis zur gelöschten Datei: %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count());
    EXPECT_NE(Results().find("Abgebrochen."), std::string::npos) << Results();
    EXPECT_TRUE(FocusOn(Control::Start));
  }
}

// Alt with a control's key, through the system's input: a field's label hands the focus on to
// the field, a check box toggles, a button acts (its dialog is cancelled, the run its key
// started is stopped by Stopp's). Every button and check box has a key.
TEST_F(ExtendedWindow, EveryAccessKeyReachesItsControl) {
  durchsatz::testing::TempFolder folder;
  Fill(folder / "lang.dat", "20000", false);
  InFront();
  SetFocus(Field(Control::Results));
  const auto checked = [this](Control control) {
    return SendMessageW(Field(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
  const auto cancel = [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); };
  for (const auto& entry : durchsatz::toolbox::Controls()) {
    SCOPED_TRACE(entry.AccessibleName);
    const char key = durchsatz::toolbox::AccessKey(entry);
    if (entry.Kind == ControlKind::Button || entry.Kind == ControlKind::Check) {
      EXPECT_NE(key, 0);
    }
    if (key == 0) continue;
    const bool wasChecked = checked(entry.Id);
    const wchar_t* dialog = entry.Id == Control::ChooseFile ? L"Testdatei wählen"
                            : entry.Id == Control::Save ? L"Verlauf, Bild und Ergebnis speichern"
                                                        : nullptr;
    std::unique_ptr<DialogAnswerer> answerer;
    if (dialog != nullptr) answerer = std::make_unique<DialogAnswerer>(dialog, cancel);
    Press({VK_MENU, static_cast<WORD>(LOBYTE(VkKeyScanW(static_cast<wchar_t>(key))))});
    if (answerer) {
      EXPECT_TRUE(ServeUntil(
          window_.Handle(), [&] { return answerer->answered; }, 10));
    } else if (entry.Kind == ControlKind::Check) {
      EXPECT_TRUE(ServeUntil(
          window_.Handle(), [&] { return checked(entry.Id) != wasChecked; }, 5));
    } else if (entry.Id == Control::Start) {
      EXPECT_TRUE(ServeUntil(
          window_.Handle(), [&] { return IsWindowEnabled(Field(Control::Stop)) != FALSE; }, 10));
    } else if (entry.Id == Control::Stop) {
      EXPECT_TRUE(RunEnded(20));
    } else {
      EXPECT_TRUE(FocusOn(entry.Id));
    }
  }
}

// Enter means Start, and the button says so; the focus on another button makes that one the
// default only while it lasts (Stopp during a run, checked with the keyboard above).
TEST_F(ExtendedWindow, StartIsTheDefaultButton) {
  InFront();
  SetFocus(Field(Control::File));
  EXPECT_TRUE(IsDefault(Control::Start));
  EXPECT_EQ(LOWORD(SendMessageW(window_.Handle(), DM_GETDEFID, 0, 0)),
            GetDlgCtrlID(Field(Control::Start)));
  Press({VK_TAB});
  ASSERT_TRUE(FocusOn(Control::ChooseFile));
  Press({VK_TAB});
  ASSERT_TRUE(FocusOn(Control::Size));
  EXPECT_TRUE(IsDefault(Control::Start));
  EXPECT_FALSE(IsDefault(Control::ChooseFile));
}

// A screen reader hears the bar's value while the run goes, every few seconds rather than at
// each of its four updates a second, and hears the result or the refusal when it appears,
// even where the focus stays in a field.
TEST_F(ExtendedWindow, ProgressIsAnnouncedEveryFewSecondsAndTheResultWhenItAppears) {
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "lang.dat";
  const HWND bar = Field(Control::Progress);
  Listener listener(bar, window_.ProgressText());
  Fill(path, "20000", false);
  Click(Control::Start);
  EXPECT_TRUE(ServeUntil(
      window_.Handle(), [&] { return listener.Of(EVENT_OBJECT_VALUECHANGE, bar).size() >= 3; },
      60));
  Click(Control::Stop);
  ASSERT_TRUE(RunEnded(30));
  const std::vector<Heard> values = listener.Of(EVENT_OBJECT_VALUECHANGE, bar);
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i].BarText);
    // What is heard is what is read beside the bar.
    const std::size_t share = values[i].BarText.find(" %");
    if (share != std::string::npos) {
      const std::size_t number = values[i].BarText.rfind(' ', share - 1) + 1;
      EXPECT_EQ(values[i].BarText.substr(number, share - number),
                std::to_string(values[i].BarValue));
    }
    EXPECT_EQ(values[i].Value.rfind(std::to_string(values[i].BarValue), 0), 0u) << values[i].Value;
    if (i == 0) continue;
    EXPECT_GE(values[i].At - values[i - 1].At, 2500u);
    EXPECT_NE(values[i].BarValue, values[i - 1].BarValue);
  }
  struct Case {
    const char* what;
    std::string path, size;
    std::string said;  // the start of the result box's text as it is announced
  };
  const Case cases[] = {
      {"stopped", path, "", "Abgebrochen."},
      {"refused", "", "4", "Keine Testdatei angegeben."},
      {"completed", path, "8", "Dauer Schreiben: "},
  };
  const auto lastSaid = [&] {
    const std::vector<Heard> alerts = listener.Of(EVENT_SYSTEM_ALERT, Field(Control::Results));
    return alerts.empty() ? std::string() : alerts.back().Said;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.size.empty()) {
      Fill(c.path, c.size, false);
      Click(Control::Start);
      ASSERT_TRUE(RunEnded(60));
    }
    EXPECT_TRUE(ServeUntil(
        window_.Handle(), [&] { return lastSaid().find(c.said) != std::string::npos; }, 10))
        << lastSaid();
  }
}

TEST_F(ExtendedWindow, ClosingDuringARunStopsItAndRemovesTheFile) {
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "lang.dat";
  Fill(path, "4000", false);
  Click(Control::Start);
  ASSERT_TRUE(ServeUntil(
      window_.Handle(), [&] { return fs::exists(path); }, 60));
  // Kept in a variable, because the handle is still asked about after the window is destroyed.
  const HWND window = window_.Handle();
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(ServeUntil(
      window, [&] { return !IsWindow(window); }, 30));
  // Checked as soon as the window is gone: the file has to be removed by then, not some time
  // later.
  EXPECT_FALSE(fs::exists(path));
}

// At a logoff or shutdown Windows may end the process once WM_ENDSESSION is answered: the
// file must be gone by then.
TEST_F(ExtendedWindow, EndOfTheSessionStopsTheRunAndRemovesTheFileFirst) {
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "lang.dat";
  Fill(path, "4000", false);
  Click(Control::Start);
  ASSERT_TRUE(ServeUntil(
      window_.Handle(), [&] { return fs::exists(path); }, 60));
  SendMessageW(window_.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(fs::exists(path));
}

// Enter starts from any field; a file with data brings the question, and "Nein" leaves it.
TEST_F(ExtendedWindow, FileWithDataAndNeinLeavesItByteForByte) {
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "wichtig.txt";
  const std::string data = "Brief an die Bank\n";
  std::ofstream(path, std::ios::binary) << data;
  Fill(path, "4", false);
  std::string question, yes, no;
  DialogAnswerer answerer(WideText(durchsatz::toolbox::kWindowTitle), [&](HWND box) {
    yes = TextOf(GetDlgItem(box, IDYES));
    no = TextOf(GetDlgItem(box, IDNO));
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) {
          const std::string text = TextOf(child);
          if (text.find("enthält bereits Daten") != std::string::npos) {
            *reinterpret_cast<std::string*>(found) = text;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&question));
    SendMessageW(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
  });
  SetFocus(Field(Control::Size));
  PostMessageW(Field(Control::Size), WM_KEYDOWN, VK_RETURN, 0);
  ServeUntil(
      window_.Handle(), [&] { return answerer.answered; }, 10);
  ASSERT_TRUE(answerer.answered);
  ServeUntil(
      window_.Handle(), [] { return false; }, 0.3);
  EXPECT_EQ(question, "Die Datei „" + path +
                          "“ enthält bereits Daten (18 Bytes). Der Test überschreibt sie und "
                          "löscht sie danach. Fortfahren?");
  EXPECT_EQ(yes, "&Ja");
  EXPECT_EQ(no, "&Nein");
  EXPECT_TRUE(IsWindowEnabled(Field(Control::Start)));
  EXPECT_EQ(ContentsOf(path), data);
}

// What can never be a test file is refused in the command line's words, before any run or
// question: a device as administrator is a disk, and a missing folder is named where it
// begins.
TEST_F(ExtendedWindow, PathsThatCanNeverBeTestedAreRefusedInTheCommandLinesWords) {
  durchsatz::testing::TempFolder folder;
  fs::create_directory(folder.Path() / "Ordner");
  const std::string device = " ist ein Gerät, keine Datei; der Test würde es überschreiben.";
  struct Case {
    std::string path;
    std::string said;
  };
  const Case cases[] = {
      {folder / "Ordner", "„" + folder / "Ordner" + "“ ist ein Ordner."},
      {"NUL", "„NUL“" + device},
      {"COM1", "„COM1“" + device},
      {folder / "con.dat", "„" + folder / "con.dat" + "“" + device},
      {"\\\\.\\PhysicalDrive0", "„\\\\.\\PhysicalDrive0“" + device},
      {"", "Keine Testdatei angegeben."},
      {folder / "fehlt\\tiefer\\test.dat",
       "Der Ordner „" + folder / "fehlt" + "“ existiert nicht."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Fill(c.path, "4", false);
    Click(Control::Start);
    EXPECT_EQ(Results(), c.said);
    EXPECT_TRUE(IsWindowEnabled(Field(Control::Start)));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
  }
}

// The three files of the command line's --trace, --plot and --json, chosen in the system's
// save dialog.
TEST_F(ExtendedWindow, SaveWritesTheCommandLinesFormats) {
  durchsatz::testing::TempFolder folder;
  Fill(folder / "test.dat", "8", false);
  Click(Control::Start);
  ASSERT_TRUE(RunEnded(120)) << Results();
  const std::string base = folder / "verlauf";
  DialogAnswerer answerer(L"Verlauf, Bild und Ergebnis speichern", [&](HWND dialog) {
    SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13,
                 reinterpret_cast<LPARAM>(WideText(base + ".csv").c_str()));
    SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1,
                 reinterpret_cast<LPARAM>(WideText(base + ".csv").c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  Click(Control::Save);
  ASSERT_TRUE(answerer.answered);
  EXPECT_NE(Results().find("Gespeichert: " + base + ".csv, .svg, .json"), std::string::npos)
      << Results();
  EXPECT_EQ(ContentsOf(base + ".csv").rfind("run,phase,start_s,end_s,mbyte_done,mbyte_per_s\n", 0),
            0u);
  EXPECT_NE(ContentsOf(base + ".svg").find("<svg"), std::string::npos);
  const std::string json = ContentsOf(base + ".json");
  EXPECT_EQ(json.rfind("{\"program\":\"durchsatz\",", 0), 0u) << json;
  EXPECT_NE(json.find("\"write\""), std::string::npos);
  EXPECT_FALSE(fs::exists(base + ".csv.csv"));

  // The same name again: one question, the window's, and "Nein" keeps the three files.
  std::string question;
  DialogAnswerer again(L"Verlauf, Bild und Ergebnis speichern", [&](HWND dialog) {
    SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13,
                 reinterpret_cast<LPARAM>(WideText(base + ".csv").c_str()));
    SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1,
                 reinterpret_cast<LPARAM>(WideText(base + ".csv").c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  // A question of the file dialog's own would ask a second time; answered "Nein" and the
  // dialog cancelled, so that it fails the test instead of waiting for a click.
  DialogAnswerer dialogsOwn(
      L"Verlauf, Bild und Ergebnis speichern",
      [](HWND box) {
        const HWND dialog = GetWindow(box, GW_OWNER);
        SendMessageW(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      },
      [](HWND box) { return GetDlgItem(box, IDNO) != nullptr; });
  DialogAnswerer nein(WideText(durchsatz::toolbox::kWindowTitle), [&](HWND box) {
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) {
          const std::string text = TextOf(child);
          if (text.find("gibt es bereits") != std::string::npos) {
            *reinterpret_cast<std::string*>(found) = text;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&question));
    SendMessageW(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
  });
  Click(Control::Save);
  ASSERT_TRUE(again.answered);
  EXPECT_FALSE(dialogsOwn.answered);
  ASSERT_TRUE(nein.answered) << Results();
  EXPECT_EQ(question, "Die Dateien „" + base + ".csv“, „" + base + ".svg“ und „" + base +
                          ".json“ gibt es bereits. Sollen sie ersetzt werden?");
  EXPECT_EQ(ContentsOf(base + ".json"), json);
}

// A small tmpfs that the test's wrapper mounts: the run fails there, says so and leaves
// nothing behind.
TEST_F(ExtendedWindow, FullMediumShowsTheFailureAndLeavesNoFile) {
  const char* small = std::getenv("DURCHSATZ_SMALL_FOLDER");
  if (small == nullptr) GTEST_SKIP() << "kein kleiner Datenträger";
  // The folder must be empty beforehand and have room for less than the 64 MByte asked for, or the
  // checks below fail.
  const std::string path = (fs::path(small) / "voll.dat").string();
  Fill(path, "64", false);
  Click(Control::Start);
  ASSERT_TRUE(RunEnded(60));
  const std::string results = Results();
  // Either message passes, but both have to name the file.
  EXPECT_TRUE(results.find(path + ": Zu wenig Speicherplatz") != std::string::npos ||
              results.find(path + ": E/A-Fehler 112") != std::string::npos)
      << results;
  EXPECT_NE(results.find("Die angelegte Testdatei wurde wieder gelöscht."), std::string::npos)
      << results;
  EXPECT_FALSE(fs::exists(path));
  // Looks at the whole folder, so a leftover under another name is noticed too.
  EXPECT_TRUE(fs::is_empty(small));
}

// The fields a window shows, as text.
struct Fields {
  std::string file, size, requests;
  bool direct, verify;
  LRESULT drive;
  bool operator==(const Fields&) const = default;
};

Fields Shown(const ToolboxWindow& window) {
  const auto checked = [&](Control control) {
    return SendMessageW(window.ControlWindow(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
  return {TextOf(window.ControlWindow(Control::File)),
          TextOf(window.ControlWindow(Control::Size)),
          TextOf(window.ControlWindow(Control::Queue)),
          checked(Control::Direct),
          checked(Control::Verify),
          SendMessageW(window.ControlWindow(Control::Drive), CB_GETCURSEL, 0, 0)};
}

TEST(ExtendedWindowSettings, StartsWithTheOptionsItHadWhenLastClosed) {
  durchsatz::testing::TempFolder folder;
  const std::string settings = folder / "Durchsatz\\erweitert.ini";
  const std::string path = folder / "Messung für Größe.dat";
  {
    ToolboxWindow window(GetModuleHandleW(nullptr), settings);
    const auto set = [&](Control control, const std::string& text) {
      SetWindowTextW(window.ControlWindow(control), WideText(text).c_str());
    };
    set(Control::File, path);
    set(Control::Size, "frei");
    set(Control::Queue, "16");
    for (const Control control : {Control::Direct, Control::Verify}) {
      SendMessageW(window.ControlWindow(control), BM_SETCHECK, BST_CHECKED, 0);
    }
    EXPECT_FALSE(fs::exists(settings)) << "written only when the window closes";
    const HWND handle = window.Handle();
    PostMessageW(handle, WM_CLOSE, 0, 0);
    ASSERT_TRUE(ServeUntil(
        handle, [&] { return !IsWindow(handle); }, 10));
  }
  const ToolboxWindow next(GetModuleHandleW(nullptr), settings);
  const Fields shown = Shown(next);
  EXPECT_EQ(shown.file, path);
  EXPECT_EQ(shown.size, "frei");
  EXPECT_EQ(shown.requests, "16");
  EXPECT_TRUE(shown.direct);
  EXPECT_TRUE(shown.verify);
}

TEST(ExtendedWindowSettings, StartsWithTheDefaultsWhenTheFileIsMissingEmptyOrGarbage) {
  durchsatz::testing::TempFolder folder;
  const Fields defaults = Shown(ToolboxWindow(GetModuleHandleW(nullptr), ""));
  EXPECT_EQ(defaults.size, "200");
  EXPECT_EQ(defaults.requests, "1");
  EXPECT_FALSE(defaults.direct || defaults.verify);
  struct Case {
    const char* what;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"missing", std::nullopt},
      {"empty", ""},
      {"garbage", std::string("\0\xff\xfe\x01durchsatz --erweitert 1\r\n\0\0", 31)},
      {"another program's", "[General]\r\nanfragen=8\r\ndirekt=ja\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string settings = folder / (std::string(c.what) + ".ini");
    if (c.text) std::ofstream(settings, std::ios::binary) << *c.text;
    EXPECT_EQ(Shown(ToolboxWindow(GetModuleHandleW(nullptr), settings)), defaults);
  }
}

}  // namespace
