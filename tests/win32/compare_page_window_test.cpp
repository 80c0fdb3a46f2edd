// The comparison page on the system's own controls under Wine, on a history in a folder of the
// test's own: the system names the user's data folder whatever %LOCALAPPDATA% says.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "history/record.h"
#include "history/store.h"
#include "tests/support/temp_folder.h"
#include "toolbox/compare_page_controls.h"
#include "toolbox/kept_runs.h"
#include "toolbox/toolbox_controls.h"
#include "win32/toolbox/compare_page_window.h"
#include "win32/toolbox/compare_picture.h"
#include "win32/toolbox/wide_text.h"

namespace {

using durchsatz::toolbox::CompareControl;
namespace history = durchsatz::history;

// A run as --json prints it, with what the page reads of it.
std::string RunJson(const std::string& started, double write, double read) {
  // std::to_string writes six decimals, so 40 becomes "40.000000", which JSON reads as a plain
  // number. With a single run in the record, the same text serves as its rate and as min, median
  // and max.
  const std::string w = std::to_string(write), r = std::to_string(read);
  return R"({"program":"durchsatz-cli","path":"E:\\t.dat","started":")" + started +
         R"(","size_mib":1000,"mode":{"sync":false,"direct":true},"device":"E:",)"
         R"("runs":[{"write":{"seconds":1,"mib_per_s":)" +
         w + R"(,"slowdown":null},"read":{"seconds":1,"mib_per_s":)" + r +
         R"(}}],"write":{"min":)" + w + R"(,"median":)" + w + R"(,"max":)" + w +
         R"(},"read":{"min":)" + r + R"(,"median":)" + r + R"(,"max":)" + r +
         R"(},"error":null,"queue_depth":1,"data":"zero"})";
}

// The length leaves out the terminating null, hence the one character more. GetWindowTextW returns
// the count it copied without that null, and the second resize cuts the buffer to it; a window
// with no text gives an empty string.
std::string TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Utf8Text(text);
}

// The name a screen reader reads for the control, asked as it would ask.
std::string AccessibleName(HWND control) {
  IAccessible* object = nullptr;
  std::string name;
  if (SUCCEEDED(AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                           reinterpret_cast<void**>(&object)))) {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    // A control without a name may answer S_FALSE, which counts as success, and leave the pointer
    // null, so both are checked. The string belongs to the caller and is freed once copied.
    if (SUCCEEDED(object->get_accName(self, &text)) && text != nullptr) {
      name = Utf8Text(std::wstring(text, SysStringLen(text)));
      SysFreeString(text);
    }
    object->Release();
  }
  return name;
}

// An empty result stands both for a clipboard that could not be opened and for one without text.
// The handle stays the clipboard's property: it is unlocked after the copy, not freed, and the
// clipboard is closed so that others can open it.
std::string ClipboardText(HWND owner) {
  std::string text;
  if (!OpenClipboard(owner)) return text;
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    text = Utf8Text(static_cast<const wchar_t*>(GlobalLock(data)));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

// The buttons send WM_COMMAND to their parent, and this hands the control's number and the
// notification code on to the page. The page pointer is null until the fixture stores it and again
// during teardown; commands arriving then take the default path.
LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* page = reinterpret_cast<ComparePageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_COMMAND && page != nullptr) {
    page->Command(LOWORD(wParam), HIWORD(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The question's box, once it is up, answered with the button of this text; what it asked.
class Answerer {
 public:
  // The box runs its own loop inside the click that opened it, so the test's thread is stuck there
  // and the answer has to come from another one. The thread looks every 20 ms, at most 1000 times,
  // and gives up early once done_ is set.
  explicit Answerer(const wchar_t* button)
      : thread_([this, button] {
          for (int tries = 0; tries < 1000 && !done_; ++tries) {
            const HWND box =
                FindWindowW(L"#32770", WideText(durchsatz::toolbox::kWindowTitle).c_str());
            if (box != nullptr) {
              EnumChildWindows(box, Collect, reinterpret_cast<LPARAM>(&texts_));
              if (const HWND answer = FindWindowExW(box, nullptr, L"Button", button)) {
                // Posted, not sent: the click is handled in the box's own loop and this thread
                // ends without waiting for it.
                PostMessageW(answer, BM_CLICK, 0, 0);
                return;
              }
            }
            Sleep(20);
          }
        }) {}
  ~Answerer() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Joining first makes texts_ readable here without a lock. A second call finds nothing left to
  // join and returns the same texts.
  std::string Texts() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    std::string all;
    for (const std::string& text : texts_) all += text + "\n";
    return all;
  }

 private:
  static BOOL CALLBACK Collect(HWND child, LPARAM texts) {
    reinterpret_cast<std::vector<std::string>*>(texts)->push_back(TextOf(child));
    return TRUE;
  }

  // Declared before thread_, since members are initialised in this order and the thread uses both
  // as soon as it starts.
  std::atomic<bool> done_{false};
  std::vector<std::string> texts_;
  std::thread thread_;
};

class ComparePageWindowTest : public ::testing::Test {
 protected:
  ComparePageWindowTest() {
    CoInitialize(nullptr);
    history_ = std::make_unique<history::History>((folder_.Path() / "Durchsatz").string());
    runs_ = std::make_unique<durchsatz::toolbox::HistoryRuns>(*history_);
    WNDCLASSW host{};
    host.lpfnWndProc = HostProcedure;
    host.hInstance = GetModuleHandleW(nullptr);
    host.lpszClassName = L"VergleichTestHost";
    // Runs for each test. Once the class exists in the process a further registration fails, and
    // the window is created from the first one.
    RegisterClassW(&host);
    window_ = CreateWindowExW(0, L"VergleichTestHost", L"Vergleich", WS_OVERLAPPEDWINDOW, 0, 0,
                              1000, 760, nullptr, nullptr, host.hInstance, nullptr);
    page_ = std::make_unique<ComparePageWindow>(window_, host.hInstance, *runs_);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(page_.get()));
    page_->Show(false);
    RECT area;
    GetClientRect(window_, &area);
    page_->LayOut(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), area);
    ShowWindow(window_, SW_SHOW);
  }
  ~ComparePageWindowTest() override {
    // The pointer is cleared first, so that no message sent while the page goes away reaches it
    // through HostProcedure. The page goes before the window it was built on.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    page_.reset();
    DestroyWindow(window_);
  }

  // Kept is the same for each record, so the dates the tests expect come from the run's own
  // "started". Append reports success as an empty string; a failed assertion leaves only this
  // function, not the test that called it.
  void Keep(const std::string& id, const std::string& model, const std::string& runJson) {
    history::RecordContext context;
    context.Id = id;
    context.Kept = "2027-01-02T19:00:00+01:00";
    context.Host = "prüfstand";
    context.FileSystem = "NTFS";
    context.Drive.Device = "E:";
    context.Drive.Model = model;
    ASSERT_EQ(history_->Append(history::RecordLine(runJson, context)), "");
  }

  // Two runs of a stick a day apart, the later one slower to read, and one of an SSD between.
  void KeepThree() {
    Keep("id1", "Stick", RunJson("2027-01-01T10:00:00+01:00", 40, 3412));
    Keep("id2", "SSD 980", RunJson("2027-01-01T12:00:00+01:00", 1900, 3100));
    Keep("id3", "Stick", RunJson("2027-01-02T10:00:00+01:00", 38, 2950));
  }

  // SendMessageW returns only after the page has handled the command, so a test can check the
  // outcome on its next line.
  void Click(CompareControl control) {
    SendMessageW(page_->ControlWindow(control), BM_CLICK, 0, 0);
  }

  std::string Text(CompareControl control) { return TextOf(page_->ControlWindow(control)); }

  // Destroyed in reverse: runs_ goes before the history it was built on, and the folder goes last.
  durchsatz::testing::TempFolder folder_;
  std::unique_ptr<history::History> history_;
  std::unique_ptr<durchsatz::toolbox::HistoryRuns> runs_;
  HWND window_ = nullptr;
  std::unique_ptr<ComparePageWindow> page_;
};

TEST_F(ComparePageWindowTest, ControlsAreFoundByTheirNames) {
  for (const auto& entry : durchsatz::toolbox::CompareControls()) {
    SCOPED_TRACE(entry.AccessibleName);
    EXPECT_EQ(AccessibleName(page_->ControlWindow(entry.Id)), entry.AccessibleName);
  }
}

// The page reads the history when it comes up, so that runs kept meanwhile appear.
TEST_F(ComparePageWindowTest, ListsTheKeptRunsByDriveWhenShown) {
  KeepThree();
  page_->Show(true);
  // Drives are headings, with the later run first beneath them. Rates such as 38 show one decimal,
  // those in the thousands none: 2950 reads "2.950".
  EXPECT_EQ(Text(CompareControl::Runs),
            "Stick (E:)\r\n"
            "  02.01.2027 10:00 · Schreiben 38,0 · Lesen 2.950 MByte/s\r\n"
            "  01.01.2027 10:00 · Schreiben 40,0 · Lesen 3.412 MByte/s\r\n"
            "SSD 980 (E:)\r\n"
            "  01.01.2027 12:00 · Schreiben 1.900 · Lesen 3.100 MByte/s");
  const HWND first = page_->ControlWindow(CompareControl::First);
  EXPECT_EQ(SendMessageW(first, CB_GETCOUNT, 0, 0), 3);
  EXPECT_TRUE(IsWindowEnabled(page_->ControlWindow(CompareControl::Compare)));
}

TEST_F(ComparePageWindowTest, ComparingFillsTheTextTheChartAndTheClipboard) {
  KeepThree();
  page_->Show(true);
  Click(CompareControl::Compare);
  const std::string shown = Text(CompareControl::Results);
  EXPECT_NE(shown.find("Erster Lauf: 01.01.2027 10:00 · Stick (E:)\r\n"), std::string::npos)
      << shown;
  // (2950 − 3412) / 3412 is −0.1354, shown as −13,5 %. Nothing was chosen beforehand, so this is
  // also the pair the page preselects: the stick's two runs.
  EXPECT_NE(shown.find("Lesen: 3.412 → 2.950 MByte/s, −13,5 %"), std::string::npos) << shown;
  // Two runs with a write and a read curve each; index 3 is the second run's read.
  ASSERT_EQ(page_->Chart().Series.size(), 4u);
  EXPECT_EQ(page_->Chart().Series[3].Name, "02.01.2027 10:00 · Stick (E:) · Lesen");
  Click(CompareControl::Copy);
  EXPECT_EQ(ClipboardText(window_), shown + "\r\n");
}

// The first run goes only after "Ja": "Nein" keeps it in the file and in the list.
TEST_F(ComparePageWindowTest, RemovingARunAsksFirst) {
  KeepThree();
  page_->Show(true);
  struct Case {
    const wchar_t* answer;
    std::size_t kept;
  };
  // The order matters: "Nein" has to leave all three for "Ja" to bring them down to two.
  const Case cases[] = {{L"&Nein", 3}, {L"&Ja", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Text(c.answer));
    // Must be waiting before the click, which does not return until the box is closed.
    Answerer answerer(c.answer);
    Click(CompareControl::Remove);
    EXPECT_NE(answerer.Texts().find(
                  "Den Lauf vom 01.01.2027 10:00 auf Stick (E:) aus dem Verlauf entfernen?"),
              std::string::npos)
        << answerer.Texts();
    EXPECT_EQ(history_->Read().Runs.size(), c.kept);
  }
  // The time is part of the search because the SSD's run of the same day, at 12:00, stays in the
  // list.
  EXPECT_EQ(Text(CompareControl::Runs).find("01.01.2027 10:00"), std::string::npos);
  EXPECT_NE(Text(CompareControl::Results).find("Der Lauf wurde entfernt."), std::string::npos);
}

// The chart above the lines in a PNG file that reads well: no narrower than the chart.
TEST(ComparePicture, IsAPngOfTheChartAndTheLines) {
  CoInitialize(nullptr);
  durchsatz::ChartModel chart;
  const std::string png = ChartAndLinesPng(chart, {"Erster Lauf", "Zweiter Lauf"});
  // The signature takes 8 bytes, the first chunk's length and type 4 each, then width and height 4
  // each: 24 in all.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Without the cast a byte from 0x80 up could turn negative and spoil the sums below.
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(png[at]); };
  // PNG stores numbers with the highest byte first: 0, 0, 3, 192 gives 3 · 256 + 192 = 960.
  const unsigned width = byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19);
  const unsigned height = byte(20) << 24 | byte(21) << 16 | byte(22) << 8 | byte(23);
  EXPECT_GE(width, 960u);
  EXPECT_GT(height, 480u);
}

}  // namespace
