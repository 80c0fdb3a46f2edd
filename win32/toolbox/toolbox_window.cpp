/*
 * Runs the extended window, which has a test, a profile and a comparison page under one row of
 * tabs. The constructor builds the window, its controls, its font and its layout in that order;
 * Run then pumps the messages that HandleMessage hands on. What the user does on the test page
 * goes through Command to behaviour_, which answers through the view methods further down.
 * StartRun puts the test on the thread run_, which reports only through mailbox_ and is stopped
 * through stop_. TakeOutcome joins it on the window's thread, and a close during a run waits for
 * that.
 */
#include "win32/toolbox/toolbox_window.h"

#include <commctrl.h>
#include <dbt.h>

#include <cctype>
#include <cstring>
#include <cwctype>
#include <exception>
#include <span>
#include <stdexcept>
#include <utility>

#include "os/os.h"
#include "session/plan/test_plan.h"
#include "win32/question_box.h"
#include "win32/toolbox/file_dialogs.h"
#include "win32/toolbox/wide_text.h"
#include "win32/toolbox/work_area.h"
#include "win32/window_text.h"

namespace {

using durchsatz::toolbox::Control;

// The comparison page's first control that Tab visits, where the page's focus goes.
durchsatz::toolbox::CompareControl FirstTabStop(
    std::span<const durchsatz::toolbox::CompareControlEntry> controls) {
  for (const auto& entry : controls) {
    if (entry.TabStop) return entry.Id;
  }
  // Reached when no entry is a tab stop; the table must not be empty, as front() has no answer
  // then.
  return controls.front().Id;
}

constexpr const wchar_t* kClassName = L"DurchsatzErweitert";
// Marks the default button once the dialog keys are done with the focus; after the mailbox's.
constexpr UINT kMarkDefaultMessage = RunMailbox::kFinishedMessage + 1;

// The letter after '&', lower case.
wchar_t KeyOf(const char* keyed) {
  // "&Nein" gives 'n'. A label without '&' gives 0. The cast to unsigned char keeps tolower within
  // its range for bytes above 127.
  const char* key = std::strchr(keyed, '&');
  return key == nullptr ? 0
                        : static_cast<wchar_t>(std::tolower(static_cast<unsigned char>(key[1])));
}

}  // namespace

// behaviour_ gets this object as its view before stop_, mailbox_ and run_ are constructed and
// before any control exists, so its constructor must not call back. Open, at the end of the body,
// is the first point where the view can serve it.
ToolboxWindow::ToolboxWindow(HINSTANCE instance, std::string settingsFile)
    : instance_(instance), behaviour_(*this, HomeFolder(), std::move(settingsFile)) {
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS |
                                                   ICC_STANDARD_CLASSES | ICC_TAB_CLASSES |
                                                   ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&classes);
  // This window follows each monitor's density itself; the other window leaves it to the
  // system's scaling, as its manifest says.
  if (!SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  }
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"MAINICON");
  if (windowClass.hIcon == nullptr) windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);
  const std::wstring title = WideText(durchsatz::toolbox::kWindowTitle);
  // The result is not stored: `this` travels as the creation parameter and window_ is set while
  // the call runs. The size stays 0 until the window is on a monitor whose density can be asked
  // for.
  CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, title.c_str(),
                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                  nullptr, nullptr, instance, this);
  if (window_ == nullptr) throw std::runtime_error("Das Fenster ließ sich nicht anlegen");
  mailbox_.SetWindow(window_);
  CreateControls();
  // The sizes below hold for 96 dots per inch: at 144, 1100 by 680 becomes 1650 by 1020. The
  // WM_SIZE this causes lays nothing out, since font_ is still empty; FitToDpi does so afterwards.
  const UINT dpi = GetDpiForWindow(window_);
  // Wide enough for the profile's table with its rows' starts beside it.
  SetWindowPos(window_, nullptr, 0, 0, MulDiv(1100, static_cast<int>(dpi), 96),
               MulDiv(680, static_cast<int>(dpi), 96), SWP_NOMOVE | SWP_NOZORDER);
  FitToWorkArea(window_);
  FitToDpi(dpi);
  behaviour_.Open();
}

ToolboxWindow::~ToolboxWindow() {
  // The thread uses stop_ and mailbox_, so it must end before the members go; besides, destroying
  // a std::thread that is still joinable ends the process.
  stop_.Request();
  if (run_.joinable()) run_.join();
  profile_.reset();
  if (window_ != nullptr) DestroyWindow(window_);
}

int ToolboxWindow::Run(int showState) {
  ShowWindow(window_, showState);
  SetFocus(ControlWindow(Control::Drive));
  MSG message;
  // GetMessageW gives 0 for WM_QUIT and -1 for a failure, and both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, Enter and Escape as in a dialog: Enter sends IDOK, Escape IDCANCEL.
    if (window_ != nullptr && IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

// The tabs come after the other test's controls in the tab order.
void ToolboxWindow::CreateControls() {
  CreateChildren(window_, instance_, children_);
  SendMessageW(ControlWindow(Control::Progress), PBM_SETRANGE32, 0, 100);
  MarkDefaultButton(children_.Controls);
  // Gathers the test page's children, labels included, for ShowPage to hide and show. This must
  // come before the tabs and the other pages are created, or they would be hidden along with the
  // test.
  for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    testChildren_.push_back(child);
  }
  tabs_ = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0,
                          window_, nullptr, instance_, nullptr);
  for (const char* tab :
       {durchsatz::toolbox::kTestTabKeyedLabel, durchsatz::toolbox::kProfileTabKeyedLabel,
        durchsatz::toolbox::kCompareTabKeyedLabel}) {
    // Not const, because TCITEMW takes a pointer to writable text.
    std::wstring text = WideText(tab);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    // Inserting at the current count appends, so the tabs get the indices 0, 1 and 2. ShowPage and
    // Notify cast between these and Page, so the labels must stay in the order of that enum.
    SendMessageW(tabs_, TCM_INSERTITEMW, SendMessageW(tabs_, TCM_GETITEMCOUNT, 0, 0),
                 reinterpret_cast<LPARAM>(&item));
  }
  // The profile measures on the test file that "Datei" names.
  profile_ = std::make_unique<ProfilePageWindow>(window_, instance_,
                                                 [this] { return Text(Control::File); });
  profile_->Show(false);
  // compare_ is given a reference to these runs; keptRuns_ is declared before it in the class and
  // so is destroyed after it.
  keptRuns_ =
      std::make_unique<durchsatz::toolbox::HistoryRuns>(durchsatz::history::History::OfThisUser());
  compare_ = std::make_unique<ComparePageWindow>(window_, instance_, *keptRuns_);
  compare_->Show(false);
  // The dialog keys walk the children in z-order, so the bottom place makes the tabs the last
  // stop.
  SetWindowPos(tabs_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Sets the density, the font and then the layout; the layout comes last because the height of the
// tabs depends on their font. Also used when the window moves to a monitor of another density.
void ToolboxWindow::FitToDpi(UINT dpi) {
  dpi_ = dpi;
  font_ = MessageFont(dpi);
  // WM_SETFONT passes no ownership, so font_ has to live as long as the children draw with it. The
  // callback captures nothing, as the system wants a plain function, and gets the font through its
  // LPARAM.
  EnumChildWindows(
      window_,
      [](HWND child, LPARAM font) {
        SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(font_.get()));
  LayOutPages();
}

// The tabs take a strip above the page, which lies on the window's own background as before.
void ToolboxWindow::LayOutPages() {
  RECT page;
  GetClientRect(window_, &page);
  RECT tab{};
  SendMessageW(tabs_, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
  // With a tab ending at 24 the page starts at 26, and the tab control covers the 26 pixels above
  // it. The hidden pages are laid out too, so ShowPage need not do it.
  page.top = tab.bottom + 2;
  MoveWindow(tabs_, 0, 0, page.right, page.top, TRUE);
  LayOut(window_, font_.get(), children_, page);
  profile_->LayOut(font_.get(), page);
  compare_->LayOut(font_.get(), page);
}

// Read from the pages themselves, with no variable of its own to keep in step. While the pages are
// not yet created the answer is Test.
ToolboxWindow::Page ToolboxWindow::ShownPage() const {
  if (ProfileShown()) return Page::Profile;
  return ComparisonShown() ? Page::Comparison : Page::Test;
}

// One test at a time: both would take the same file; a run's page stays until it ends.
void ToolboxWindow::ShowPage(Page page, bool focus) {
  // Asking for the page already shown passes even during a run, so its tab's key can still bring
  // the focus back to its first field.
  if (page != ShownPage() && (behaviour_.Running() || profile_->Running())) return;
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so this does not come back here through Notify.
  SendMessageW(tabs_, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
  for (const HWND child : testChildren_) {
    ShowWindow(child, page == Page::Test ? SW_SHOW : SW_HIDE);
  }
  profile_->Show(page == Page::Profile);
  compare_->Show(page == Page::Comparison);
  if (!focus) return;
  switch (page) {
    case Page::Test:
      SetFocus(ControlWindow(Control::Drive));
      break;
    case Page::Profile:
      SetFocus(profile_->ControlWindow(durchsatz::toolbox::ProfileControl::Preset));
      break;
    case Page::Comparison:
      SetFocus(compare_->ControlWindow(FirstTabStop(durchsatz::toolbox::CompareControls())));
      break;
  }
}

// An empty answer means that nobody here took the notification, and HandleMessage passes it to the
// system.
std::optional<LRESULT> ToolboxWindow::Notify(const NMHDR& header) {
  if (header.hwndFrom != tabs_) return profile_ ? profile_->Notify(header) : std::nullopt;
  // A true answer forbids the change of tab, so the strip never gets ahead of the page that
  // ShowPage would refuse to leave.
  if (header.code == TCN_SELCHANGING) return behaviour_.Running() || profile_->Running();
  if (header.code == TCN_SELCHANGE) {
    // The tab control has already moved its selection by now. The focus stays on the tabs, so that
    // the arrow keys can go on from tab to tab.
    ShowPage(static_cast<Page>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0)), false);
  }
  return 0;
}

// Alt with a tab's key, which no control of the page shown has: the system asks the window
// as it would ask its menu.
bool ToolboxWindow::TabKey(WPARAM key) {
  // Lowered as KeyOf lowers the label's letter, so Shift and Caps Lock make no difference.
  const auto pressed = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(key)));
  const std::pair<const char*, Page> tabs[] = {
      {durchsatz::toolbox::kTestTabKeyedLabel, Page::Test},
      {durchsatz::toolbox::kProfileTabKeyedLabel, Page::Profile},
      {durchsatz::toolbox::kCompareTabKeyedLabel, Page::Comparison}};
  for (const auto& [label, page] : tabs) {
    if (pressed != KeyOf(label)) continue;
    ShowPage(page, true);
    // Taken even if ShowPage refuses during a run, so the system does not beep at a key that
    // belongs to a tab.
    return true;
  }
  return false;
}

void ToolboxWindow::HandleFailure(const std::exception& failure) {
  MessageBoxW(window_, WideText(failure.what()).c_str(),
              WideText(durchsatz::toolbox::kWindowTitle).c_str(), MB_OK | MB_ICONERROR);
}

LRESULT ToolboxWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_SIZE:
      // Sizes arrive during creation too, when the tabs and pages do not exist yet; font_ is
      // filled only after them.
      if (font_.get() != nullptr) LayOutPages();
      return 0;
    case WM_NOTIFY:
      if (const auto answer = Notify(*reinterpret_cast<const NMHDR*>(lParam))) return *answer;
      return DefWindowProcW(window_, message, wParam, lParam);
    case WM_MENUCHAR:
      if (TabKey(LOWORD(wParam))) return MAKELRESULT(0, MNC_CLOSE);
      return DefWindowProcW(window_, message, wParam, lParam);
    case ProfilePageWindow::kEventsMessage:
      profile_->TakeEvents();
      // A close during a profile run only asked it to stop; once the run is over, this second call
      // gets through.
      if (closing_ && !profile_->Running()) Close();
      return 0;
    case WM_GETMINMAXINFO:
      LimitToWorkArea(window_, dpi_, *reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_DPICHANGED:
      DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_ACTIVATE:
      if (Activated(LOWORD(wParam) != WA_INACTIVE)) return 0;
      return DefWindowProcW(window_, message, wParam, lParam);
    case DM_GETDEFID:
      // IsDialogMessageW asks this to learn which button Enter presses. A plain window has to
      // answer itself, with DC_HASDEFID in the high word.
      return MAKELRESULT(ProfileShown()      ? profile_->DefaultButtonId()
                         : ComparisonShown() ? compare_->DefaultButtonId()
                                             : IdOf(Control::Start),
                         DC_HASDEFID);
    case WM_NEXTDLGCTL:
      MoveFocus(window_, wParam, LOWORD(lParam) != 0);
      return 0;
    case WM_DEVICECHANGE:
      DevicesChanged(wParam);
      return TRUE;
    case RunMailbox::kProgressMessage:
      TakeProgress();
      return 0;
    case RunMailbox::kFinishedMessage:
      TakeOutcome();
      return 0;
    case kMarkDefaultMessage:
      MarkDefaultButton(children_.Controls);
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_ENDSESSION:
      EndSession(wParam != FALSE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void ToolboxWindow::DpiChanged(UINT dpi, const RECT& suggested) {
  // Before the move, because SetWindowPos asks for the size limits, which are reckoned from dpi_,
  // and lays the pages out again with the new font.
  FitToDpi(dpi);
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  FitToWorkArea(window_);
}

// False where the system's way is left to give the focus (the first activation).
bool ToolboxWindow::Activated(bool active) {
  if (!active) {
    focusKept_.Leave(window_);
    return false;
  }
  return focusKept_.Restore(
      window_, ProfileShown()
                   ? profile_->TaskButton()
                   : ControlWindow(behaviour_.Running() ? Control::Stop : Control::Start));
}

// A drive that comes or goes while the window is open belongs in the list.
void ToolboxWindow::DevicesChanged(WPARAM event) {
  if (event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) behaviour_.DrivesChanged();
}

// The run ends at its next block and removes its file; the window closes after it.
void ToolboxWindow::Close() {
  // run_ stays joinable until TakeOutcome has joined it, even if the thread is already done, so
  // the outcome is always taken before the window goes. The disabled window takes no input
  // meanwhile.
  if (run_.joinable() || profile_->Running()) {
    closing_ = true;
    stop_.Request();
    profile_->Stop();
    EnableWindow(window_, FALSE);
    return;
  }
  // While the window still exists, as the fields are read from its controls.
  behaviour_.Closed();
  DestroyWindow(window_);
}

// A logoff or shutdown may end the process as soon as this returns: the run stops at its next
// block and removes its file first, and the fields are kept as on a close.
void ToolboxWindow::EndSession(bool ending) {
  if (!ending) return;
  // Waits here instead of returning to the message loop as Close does, because no later message
  // can be counted on.
  profile_->WaitForRun();
  if (run_.joinable()) {
    stop_.Request();
    run_.join();
  }
  behaviour_.Closed();
}

void ToolboxWindow::Command(int id, int notification) {
  // Escape does nothing on this page, and Enter presses the page's own default button. Both are
  // settled before the lines below, which would otherwise start or stop the test.
  if (ComparisonShown() && (id == IDOK || id == IDCANCEL)) {
    if (id == IDOK) compare_->Command(compare_->DefaultButtonId(), BN_CLICKED);
    return;
  }
  if (id == IDOK) return ProfileShown() ? profile_->StartAll() : behaviour_.StartClicked();
  if (id == IDCANCEL) return ProfileShown() ? profile_->Stop() : behaviour_.StopClicked();
  // The pages' Command tells whether the id was theirs. Both pointers are tested because controls
  // can send notifications while the pages are still being created.
  if (profile_ && profile_->Command(id, notification)) return;
  if (compare_ && compare_->Command(id, notification)) return;
  const auto control = ControlOfId(id);
  if (children_.Controls.count(control) != 0 &&
      FieldFocused(durchsatz::toolbox::SpecOf(control).Kind, notification)) {
    // Posted, not called: IsDialogMessageW moves the default mark itself while it shifts the focus
    // and would undo a mark set now.
    PostMessageW(window_, kMarkDefaultMessage, 0, 0);
  }
  switch (control) {
    case Control::Drive:
      // Sent for the user's choice only; CB_SETCURSEL in ShowChoices does not cause it.
      if (notification == CBN_SELCHANGE) {
        behaviour_.DriveChosen(
            static_cast<int>(SendMessageW(ControlWindow(Control::Drive), CB_GETCURSEL, 0, 0)));
      }
      return;
    case Control::File:
      // Only the user's typing: the behaviour's own SetText sends EN_UPDATE too, but its
      // edit is not "modified".
      if (notification == EN_CHANGE &&
          SendMessageW(ControlWindow(Control::File), EM_GETMODIFY, 0, 0)) {
        // Cleared so that the next typed character sets it afresh and is reported in its turn.
        SendMessageW(ControlWindow(Control::File), EM_SETMODIFY, FALSE, 0);
        behaviour_.FileEdited();
      }
      return;
    case Control::ChooseFile:
      if (notification == BN_CLICKED) behaviour_.ChooseFileClicked();
      return;
    case Control::Start:
      if (notification == BN_CLICKED) behaviour_.StartClicked();
      return;
    case Control::Stop:
      if (notification == BN_CLICKED) behaviour_.StopClicked();
      return;
    case Control::Save:
      if (notification == BN_CLICKED) behaviour_.SaveClicked();
      return;
    default:
      return;
  }
}

void ToolboxWindow::TakeProgress() {
  // The mailbox may be empty, since TakeOutcome clears out progress whose message is still under
  // way.
  if (auto progress = mailbox_.TakeProgress()) behaviour_.Progress(*progress);
}

void ToolboxWindow::TakeOutcome() {
  auto outcome = mailbox_.TakeOutcome();
  if (!outcome) return;
  // Posting the outcome is the thread's last act, so this wait is short. EndSession may have
  // joined it already.
  if (run_.joinable()) run_.join();
  mailbox_.TakeProgress();  // older than the outcome
  behaviour_.Finished(std::move(*outcome));
  // run_ is joined now, so the close that was put off goes through.
  if (closing_) return Close();
  SetFocus(ControlWindow(Control::Start));
  MarkDefaultButton(children_.Controls);
}

std::string ToolboxWindow::Text(Control control) const {
  return Utf8Text(WideWindowText(ControlWindow(control)));
}

void ToolboxWindow::SetText(Control control, const std::string& text) {
  SetWindowTextW(ControlWindow(control), WideText(text).c_str());
}

bool ToolboxWindow::Checked(Control control) const {
  return SendMessageW(ControlWindow(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ToolboxWindow::SetChecked(Control control, bool checked) {
  SendMessageW(ControlWindow(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void ToolboxWindow::SetEnabled(Control control, bool enabled) {
  const HWND window = ControlWindow(control);
  // A disabled control loses the focus to no window at all, and keys then reach nothing that
  // serves Escape, Tab or Enter: the window itself holds it until the run says where it goes.
  if (!enabled && GetFocus() == window) SetFocus(window_);
  EnableWindow(window, enabled);
  // The label turns grey along with its field; a control without a label has no entry.
  if (const auto label = children_.Labels.find(control); label != children_.Labels.end()) {
    EnableWindow(label->second, enabled);
  }
}

void ToolboxWindow::ShowDrives(const std::vector<std::string>& entries, int chosen) {
  ShowChoices(Control::Drive, entries, chosen);
}

void ToolboxWindow::ShowChoices(Control control, const std::vector<std::string>& entries,
                                int chosen) {
  const HWND box = ControlWindow(control);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  for (const std::string& entry : entries) {
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideText(entry).c_str()));
  }
  // -1 leaves the box without a choice, and Chosen then returns -1 (CB_ERR).
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

int ToolboxWindow::Chosen(Control control) const {
  return static_cast<int>(SendMessageW(ControlWindow(control), CB_GETCURSEL, 0, 0));
}

std::optional<std::string> ToolboxWindow::ChooseFile(const std::string& current) {
  return ChooseTestFile(window_, current);
}

// The leading :: is needed, as the member of the same name hides the free function.
std::optional<std::string> ToolboxWindow::ChooseSaveBase() { return ::ChooseSaveBase(window_); }

bool ToolboxWindow::AskYesNo(const std::string& question) {
  return AskYesNoBox(window_, durchsatz::toolbox::kWindowTitle, question, {"&Ja", "&Nein"});
}

void ToolboxWindow::StartRun(const durchsatz::TestPlan& options) {
  // Assigning to a thread that is still joinable ends the process. The stop request is withdrawn
  // only after the join, so an earlier run cannot miss it.
  if (run_.joinable()) run_.join();
  stop_.Reset();
  // The plan is copied, as the caller's may be gone while the thread runs. The outcome is posted
  // once RunToolboxTest has returned.
  run_ = std::thread([this, options] {
    mailbox_.PostOutcome(durchsatz::toolbox::RunToolboxTest(
        options,
        [this](durchsatz::toolbox::RunProgress progress) {
          mailbox_.PostProgress(std::move(progress));
        },
        stop_, durchsatz::os::MonotonicSeconds));
  });
  SetFocus(ControlWindow(Control::Stop));
  MarkDefaultButton(children_.Controls);
}

// Returns at once; the run still ends through TakeOutcome.
void ToolboxWindow::RequestStop() { stop_.Request(); }

void ToolboxWindow::ShowProgress(int percent, const std::string& text) {
  SendMessageW(ControlWindow(Control::Progress), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  // Without a text of its own, 42 is shown as "42 %".
  SetWindowTextW(children_.ProgressText,
                 WideText(text.empty() ? std::to_string(percent) + " %" : text).c_str());
  announcement_.Announce(ControlWindow(Control::Progress));
}

void ToolboxWindow::ShowChart(const durchsatz::ChartModel& chart) { children_.Chart->Show(chart); }

void ToolboxWindow::ShowResults(const std::vector<std::string>& lines) {
  std::string text;
  // The break goes between lines, not after the last: "a" and "b" give "a\r\nb".
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  SetWindowTextW(ControlWindow(Control::Results), WideText(text).c_str());
  // Said when it appears, wherever the focus is: a refusal leaves it in the field.
  if (!text.empty()) {
    NotifyWinEvent(EVENT_SYSTEM_ALERT, ControlWindow(Control::Results), OBJID_CLIENT, CHILDID_SELF);
  }
}
