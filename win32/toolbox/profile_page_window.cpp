/*
 * Shows the profile page with system controls and runs its measurement on a thread of its own. The
 * controls are made from the page's control table; Command turns their notifications into calls on
 * page_, which answers through the view methods that fill, enable and read them. The measuring
 * thread touches no control: it queues closures with Post, and TakeEvents runs them on the
 * window's thread. events_ is shared between the two threads under guard_, and stop_ carries the
 * wish to end the run. LayOut has to have supplied a font before columns can be measured.
 */
#include "win32/toolbox/profile_page_window.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "session/plan/test_plan.h"
#include "toolbox/toolbox_behaviour.h"
#include "win32/accessible_control.h"
#include "win32/question_box.h"
#include "win32/toolbox/clipboard_text.h"
#include "win32/toolbox/file_dialogs.h"
#include "win32/toolbox/keyboard_focus.h"
#include "win32/toolbox/profile_picture.h"
#include "win32/toolbox/wide_text.h"
#include "win32/window_text.h"

namespace {

using durchsatz::toolbox::ControlKind;
using durchsatz::toolbox::ProfileControl;
using durchsatz::toolbox::ProfileControlEntry;
using durchsatz::toolbox::SpecOf;

// Above the other test's ids, which start at 100 and grow with its table.
constexpr int kFirstId = 400;

bool IsPushButton(ProfileControl control) { return SpecOf(control).Kind == ControlKind::Button; }

// Command finds a control by the same sum: the entry with value 3 has the id 403.
int IdOf(ProfileControl control) { return kFirstId + static_cast<int>(control); }

// Buttons and check boxes carry their caption themselves. Of the entries shown as lines only the
// results get a label, which LayOut relies on when it looks that label up with at().
bool Labelled(const ProfileControlEntry& entry) {
  return entry.Kind == ControlKind::Choice || entry.Kind == ControlKind::Edit ||
         entry.Kind == ControlKind::Number || entry.Id == ProfileControl::Results;
}

// What CreateWindowExW needs to know of an entry's kind; WS_TABSTOP is added from the table in
// CreateChildren.
struct WindowKind {
  const wchar_t* ClassName;
  DWORD Style;
  DWORD ExtendedStyle;
};

WindowKind KindOf(const ProfileControlEntry& entry) {
  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  switch (entry.Kind) {
    case ControlKind::Choice:
      return {WC_COMBOBOXW, child | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
    case ControlKind::Edit:
      return {WC_EDITW, child | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::Number:
      return {WC_EDITW, child | ES_NUMBER, WS_EX_CLIENTEDGE};
    case ControlKind::Button:
      return {WC_BUTTONW, child | BS_PUSHBUTTON, 0};
    case ControlKind::Check:
      // Without BS_NOTIFY a check box would not send BN_SETFOCUS, by which FieldFocused notices
      // that the focus came to it.
      return {WC_BUTTONW, child | BS_AUTOCHECKBOX | BS_NOTIFY, 0};
    case ControlKind::Note:
      return {WC_STATICW, child | SS_NOPREFIX | SS_LEFTNOWORDWRAP, 0};
    case ControlKind::Lines:
      // The table and the results share one kind in the control table, but the table needs columns
      // and cells drawn one by one, so it becomes a list view.
      if (entry.Id == ProfileControl::Table) {
        return {WC_LISTVIEWW, child | LVS_REPORT | LVS_NOSORTHEADER | LVS_SINGLESEL,
                WS_EX_CLIENTEDGE};
      }
      // Scrolling sideways instead of wrapping keeps the columns of the result text under each
      // other.
      return {WC_EDITW,
              child | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                  ES_AUTOHSCROLL,
              WS_EX_CLIENTEDGE};
    case ControlKind::ProgressBar:
    case ControlKind::Chart:
      break;
  }
  return {WC_STATICW, child, 0};
}

// The width of a choice's widest entry in the font.
int WidestEntry(HWND box, HFONT font) {
  int widest = 0;
  const auto entries = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
  for (int entry = 0; entry < entries; ++entry) {
    // One more than the length, for the null that CB_GETLBTEXT writes; the resize to the returned
    // length drops it again before the text is measured.
    std::wstring text(static_cast<std::size_t>(SendMessageW(box, CB_GETLBTEXTLEN, entry, 0)) + 1,
                      L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(box, CB_GETLBTEXT, entry, reinterpret_cast<LPARAM>(text.data()))));
    widest = std::max(widest, static_cast<int>(TextSize(box, font, text).cx));
  }
  return widest;
}

// Only the weight differs, so bold cells keep the size and face of the others. The caller owns the
// new font.
GdiObject<HFONT> BoldOf(HFONT font) {
  LOGFONTW shape{};
  GetObjectW(font, sizeof shape, &shape);
  shape.lfWeight = FW_BOLD;
  return GdiObject<HFONT>(CreateFontIndirectW(&shape));
}

// The result box's table lines up only in a font of one width.
GdiObject<HFONT> FixedOf(HFONT font) {
  LOGFONTW shape{};
  GetObjectW(font, sizeof shape, &shape);
  shape.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  wcscpy_s(shape.lfFaceName, L"Courier New");
  return GdiObject<HFONT>(CreateFontIndirectW(&shape));
}

}  // namespace

// The children come before page_.Open(), since the view methods through which the page shows
// itself work on their windows.
ProfilePageWindow::ProfilePageWindow(HWND window, HINSTANCE instance,
                                     std::function<std::string()> testFile)
    : window_(window), testFile_(std::move(testFile)), page_(*this) {
  CreateChildren(instance);
  page_.Open();
}

// The measuring thread uses this object, and destroying a std::thread that is still joinable ends
// the program, so the run is stopped and joined first.
ProfilePageWindow::~ProfilePageWindow() { WaitForRun(); }

// In the table's order, which is the tab order; each field's label just before it, so that
// the system names the field by it and Alt with its key goes on to the field.
void ProfilePageWindow::CreateChildren(HINSTANCE instance) {
  for (const ProfileControlEntry& entry : durchsatz::toolbox::ProfileControls()) {
    const std::wstring label = WideText(entry.KeyedLabel);
    if (Labelled(entry)) {
      // Only the results' label has no access key: it shows the accessible name, and SS_NOPREFIX
      // keeps an ampersand in it from being read as a key mark.
      const bool keyed = entry.Kind != ControlKind::Lines;
      labels_[entry.Id] = CreateWindowExW(
          0, WC_STATICW, keyed ? label.c_str() : WideText(entry.AccessibleName).c_str(),
          WS_CHILD | WS_VISIBLE | (keyed ? 0 : SS_NOPREFIX), 0, 0, 0, 0, window_, nullptr, instance,
          nullptr);
    }
    const WindowKind kind = KindOf(entry);
    const bool captioned = entry.Kind == ControlKind::Button || entry.Kind == ControlKind::Check;
    // For a child window the menu parameter carries the control's id, which comes back in its
    // notifications. Size and place stay zero until LayOut.
    const HWND control = CreateWindowExW(
        kind.ExtendedStyle, kind.ClassName, captioned ? label.c_str() : L"",
        kind.Style | (entry.TabStop ? WS_TABSTOP : 0), 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(entry.Id))), instance, nullptr);
    controls_[entry.Id] = control;
    if (entry.Kind == ControlKind::Number) {
      // UDS_AUTOBUDDY attaches the arrows to the window created just before them, so they have to
      // follow their edit field directly. UDS_SETBUDDYINT lets them write the number into that
      // field.
      const HWND arrows = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                                          WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT |
                                              UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                                          0, 0, 0, 0, window_, nullptr, instance, nullptr);
      if (entry.Id == ProfileControl::Passes) {
        SendMessageW(arrows, UDM_SETRANGE32, durchsatz::kProfileRunsLimit.Least,
                     durchsatz::kProfileRunsLimit.Most);
      }
      arrows_[entry.Id] = arrows;
    }
    if (entry.Id == ProfileControl::Table) {
      // The first value is the mask of the styles to change and the second their new state, so the
      // list's other extended styles stay as they are.
      SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                   LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    } else if (entry.Kind == ControlKind::Lines) {
      KeepDialogKeys(control);
    }
    // A row's start is named by the row it shows, which the system reads from its text.
    const bool named = !durchsatz::toolbox::RowOfStart(entry.Id);
    accessible_control::Install(
        control, {entry.Kind == ControlKind::Choice ? ROLE_SYSTEM_COMBOBOX : 0, nullptr, 0,
                  named ? WideText(entry.AccessibleName) : L"", WideText(entry.Description)});
  }
  MarkDefaultButton();
}

// Row starts beyond the rows in use stay hidden even while the page is shown: with rowStarts_ at
// 3, rows 0 to 2 follow the page and row 3 onward is hidden. ShowRowStarts relies on this when the
// number of rows changes.
void ProfilePageWindow::Show(bool shown) {
  shown_ = shown;
  const int state = shown ? SW_SHOW : SW_HIDE;
  for (const auto& [id, control] : controls_) {
    const auto row = durchsatz::toolbox::RowOfStart(id);
    ShowWindow(control, row && *row >= rowStarts_ ? SW_HIDE : state);
  }
  for (const auto& [id, label] : labels_) ShowWindow(label, state);
  for (const auto& [id, arrows] : arrows_) ShowWindow(arrows, state);
}

// Works downward with y as the upper edge of the next block: fields, notes, buttons with the
// progress, the table beside its row starts, and the results in what is left. Font and area are
// kept so that ShowRowStarts can lay the page out again.
void ProfilePageWindow::LayOut(HFONT font, const RECT& area) {
  area_ = area;
  font_ = font;
  boldFont_ = BoldOf(font);
  // The old font goes only once the box has the new one.
  GdiObject<HFONT> fixed = FixedOf(font);
  SendMessageW(controls_.at(ProfileControl::Results), WM_SETFONT,
               reinterpret_cast<WPARAM>(fixed.get()), TRUE);
  fixedFont_ = std::move(fixed);
  const int line = static_cast<int>(TextSize(window_, font, L"Ag").cy);
  // All measures follow from the height of a text line: at 16 pixels the gap is 8, a field 28, a
  // button 32, and a label sits 6 below the top of its field.
  const int gap = line / 2, field = line * 7 / 4, button = line * 2;
  const int labelDrop = (field - line) / 2;
  const auto width = [&](const wchar_t* text) {
    return static_cast<int>(TextSize(window_, font, text).cx);
  };
  // In a small window the remaining width or height can become negative; it is taken as zero.
  const auto place = [](HWND child, int x, int y, int w, int h) {
    MoveWindow(child, x, y, std::max(w, 0), std::max(h, 0), TRUE);
  };
  const int left = static_cast<int>(area.left) + gap, right = static_cast<int>(area.right) - gap;
  int x = left, y = static_cast<int>(area.top) + gap;
  // The fields and check boxes in the table's order, in rows as wide as the page.
  for (const ProfileControlEntry& entry : durchsatz::toolbox::ProfileControls()) {
    const HWND control = controls_.at(entry.Id);
    int w = 0;
    switch (entry.Kind) {
      case ControlKind::Choice:
        // The extra three line heights leave room for the drop-down arrow and the borders beside
        // the text.
        w = WidestEntry(control, font) + 3 * line;
        break;
      case ControlKind::Edit:
        // The rows set by hand are a list of names, the other fields a number.
        w = entry.Id == ProfileControl::OwnRows ? width(L"SEQ1M Q8T1, SEQ1M Q1T1, RND4K Q32T1")
                                                : width(L"000000") + line;
        break;
      case ControlKind::Number:
        w = width(L"00") + 2 * line;
        break;
      case ControlKind::Check:
        w = width(WideWindowText(control).c_str()) + 2 * line;
        break;
      default:
        continue;
    }
    const auto label = labels_.find(entry.Id);
    const int labelWidth =
        label == labels_.end() ? 0 : width(WideWindowText(label->second).c_str()) + gap / 2;
    // A label and its field move to the next row together. With right at 600, x at 450, a label of
    // 60 and a field of 120 would end at 630, so they wrap. The first in a row never does, or a
    // field wider than the page would leave an empty row above it.
    if (x > left && x + labelWidth + w > right) {
      x = left;
      y += field + gap;
    }
    if (label != labels_.end()) place(label->second, x, y + labelDrop, labelWidth - gap / 2, line);
    x += labelWidth;
    // The height given to a drop-down box includes its opened list, so ten fields' height is the
    // room for the entries, not the size of the closed box.
    place(control, x, y, w, entry.Kind == ControlKind::Choice ? field * 10 : field);
    if (const auto arrows = arrows_.find(entry.Id); arrows != arrows_.end()) {
      // The arrows place themselves at their field's edge when the buddy is set, so it is set
      // again after each move of the field.
      SendMessageW(arrows->second, UDM_SETBUDDY, reinterpret_cast<WPARAM>(control), 0);
    }
    x += w + 3 * gap;
  }
  // The loop moves y on only when a row wraps, so the last row's height is added here.
  y += field + gap / 2;
  // Each note on a line of its own, but the progress, which follows the buttons.
  for (const ProfileControlEntry& entry : durchsatz::toolbox::ProfileControls()) {
    if (entry.Kind != ControlKind::Note || entry.Id == ProfileControl::Progress) continue;
    place(controls_.at(entry.Id), left, y, right - left, line);
    y += line;
  }
  y += gap;

  x = left;
  for (const ProfileControlEntry& entry : durchsatz::toolbox::ProfileControls()) {
    // The buttons that start a single row are placed beside the table further down.
    if (entry.Kind != ControlKind::Button || durchsatz::toolbox::RowOfStart(entry.Id)) continue;
    const HWND control = controls_.at(entry.Id);
    const int w = std::max(width(WideWindowText(control).c_str()) + 2 * line, 5 * line);
    place(control, x, y, w, button);
    x += w + gap;
  }
  // The progress takes the rest of the button row, centred on the buttons' height: with 16 and 32
  // pixels it sits 8 lower.
  place(controls_.at(ProfileControl::Progress), x + gap, y + (button - line) / 2, right - x - gap,
        line);
  y += button + gap;

  int startsWidth = 0;
  // The widest caption sets the width of all row starts in use, so that they form an even column.
  for (std::size_t row = 0; row < rowStarts_; ++row) {
    const HWND start = controls_.at(durchsatz::toolbox::RowStart(row));
    startsWidth = std::max(startsWidth, width(WideWindowText(start).c_str()) + 2 * line);
  }
  const int startsHeight = static_cast<int>(rowStarts_) * (button + gap / 2);
  // Six starts at a line height of 16 need 6 * 36 = 216 pixels, more than the least height of 24 *
  // 8 = 192, so the table becomes 216 high. With five, needing 180, it stays at 192.
  const int tableHeight = std::max(line * 3 / 2 * 8, startsHeight);
  for (std::size_t row = 0; row < rowStarts_; ++row) {
    place(controls_.at(durchsatz::toolbox::RowStart(row)), left,
          y + static_cast<int>(row) * (button + gap / 2), startsWidth, button);
  }
  const int tableLeft = rowStarts_ == 0 ? left : left + startsWidth + gap;
  place(controls_.at(ProfileControl::Table), tableLeft, y, right - tableLeft, tableHeight);
  y += tableHeight + gap;
  place(labels_.at(ProfileControl::Results), left, y, right - left, line);
  y += line + gap / 2;
  place(controls_.at(ProfileControl::Results), left, y, right - left,
        static_cast<int>(area.bottom) - gap - y);
  // The fonts may have changed, and the column widths are measured in them.
  SizeColumns(page_.Table());
}

// True means that the id belongs to this page, even where the notification itself calls for
// nothing. An unknown id gives false, so the caller can ask elsewhere.
bool ProfilePageWindow::Command(int id, int notification) {
  const auto found = std::find_if(controls_.begin(), controls_.end(),
                                  [id](const auto& control) { return IdOf(control.first) == id; });
  if (found == controls_.end()) return false;
  const ProfileControl control = found->first;
  if (FieldFocused(SpecOf(control).Kind, notification)) MarkDefaultButton();
  switch (control) {
    case ProfileControl::Preset:
      // Sent for the user's choice but not for CB_SETCURSEL, so filling the box in ShowChoices
      // does not come back here.
      if (notification == CBN_SELCHANGE) page_.PresetChosen(Chosen(control));
      break;
    case ProfileControl::Direct:
      if (notification == BN_CLICKED) page_.DirectToggled();
      break;
    case ProfileControl::Mixed:
      if (notification == BN_CLICKED) page_.RowsEdited();
      break;
    // As a field's editing is finished when the focus leaves it.
    case ProfileControl::OwnRows:
    case ProfileControl::MixShare:
      if (notification == EN_KILLFOCUS) page_.RowsEdited();
      break;
    case ProfileControl::StartAll:
      if (notification == BN_CLICKED) page_.StartAllClicked();
      break;
    case ProfileControl::Stop:
      if (notification == BN_CLICKED) page_.StopClicked();
      break;
    case ProfileControl::Copy:
      if (notification == BN_CLICKED) page_.CopyClicked();
      break;
    case ProfileControl::SavePicture:
      if (notification == BN_CLICKED) page_.SavePictureClicked();
      break;
    default:
      // The remaining controls arrive here; those that are not a row's start have no row and do
      // nothing.
      if (const auto row = durchsatz::toolbox::RowOfStart(control);
          row && notification == BN_CLICKED) {
        page_.RowStartClicked(*row);
      }
      break;
  }
  if (notification == BN_SETFOCUS) MarkDefaultButton();
  return true;
}

// Draws the cells of running measurements in bold on a coloured ground. An empty result means the
// notification is not the table's custom drawing and nothing was decided about it.
std::optional<LRESULT> ProfilePageWindow::Notify(const NMHDR& header) {
  if (header.hwndFrom != controls_.at(ProfileControl::Table) || header.code != NM_CUSTOMDRAW) {
    return std::nullopt;
  }
  // The list reads the answer from the same structure, so colours have to be written through the
  // const header. The cast holds because a list view's NM_CUSTOMDRAW begins with that header.
  auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
  switch (draw.nmcd.dwDrawStage) {
    // The list asks about single cells only if told to at each stage: first for the items, then
    // for their cells.
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
      const auto cell = static_cast<std::size_t>(draw.iSubItem);
      // The list can hold rows before marked_ does, as ShowTable inserts them first; a cell
      // without an entry counts as not marked.
      const bool marked = row < marked_.size() && cell < marked_[row].size() && marked_[row][cell];
      // Set for plain cells too, because colours and font chosen for one cell would otherwise
      // carry over to the next.
      draw.clrText = GetSysColor(COLOR_WINDOWTEXT);
      draw.clrTextBk = marked ? RGB(0xff, 0xe8, 0xa0) : GetSysColor(COLOR_WINDOW);
      SelectObject(draw.nmcd.hdc, marked && boldFont_.get() != nullptr ? boldFont_.get() : font_);
      return CDRF_NEWFONT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

// Derived from the focus on each call, with no state of its own, so that Enter and the look set by
// MarkDefaultButton agree.
int ProfilePageWindow::DefaultButtonId() const {
  for (const auto& [control, button] : controls_) {
    if (IsPushButton(control) && GetFocus() == button) return IdOf(control);
  }
  return IdOf(ProfileControl::StartAll);
}

HWND ProfilePageWindow::TaskButton() const {
  return controls_.at(page_.Running() ? ProfileControl::Stop : ProfileControl::StartAll);
}

// Enter presses the focused button, elsewhere "Alle starten", and that button is drawn so.
void ProfilePageWindow::MarkDefaultButton() {
  const int chosen = DefaultButtonId();
  for (const auto& [button, control] : controls_) {
    if (!IsPushButton(button)) continue;
    const bool marked = (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    if (marked != (IdOf(button) == chosen)) {
      SendMessageW(control, BM_SETSTYLE, marked ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON, TRUE);
    }
  }
}

// Called on the measuring thread. The event is queued before the message goes out, so the message
// finds it. Posting does not wait for the window's thread, which may itself be waiting in
// WaitForRun for this one; a sent message would leave both waiting.
void ProfilePageWindow::Post(std::function<void()> event) {
  {
    const std::lock_guard lock(guard_);
    events_.push_back(std::move(event));
  }
  PostMessageW(window_, kEventsMessage, 0, 0);
}

// Takes the whole queue under the lock and runs it after releasing it, so that an event may call
// Post or take long without holding up the measurement. Two events posted close together may both
// run on the first message; the second then finds an empty queue. Their order is kept.
void ProfilePageWindow::TakeEvents() {
  std::vector<std::function<void()>> events;
  {
    const std::lock_guard lock(guard_);
    events.swap(events_);
  }
  for (const std::function<void()>& event : events) event();
}

// The run removes its file before its thread ends, so waiting is all an end needs.
void ProfilePageWindow::WaitForRun() {
  if (!run_.joinable()) return;
  // The request comes before the join, which would otherwise last until the measurement had run
  // its full course. Must not be called on the measuring thread, which cannot join itself.
  stop_.Request();
  run_.join();
}

std::string ProfilePageWindow::Text(ProfileControl control) const {
  return Utf8Text(WideWindowText(ControlWindow(control)));
}

void ProfilePageWindow::SetText(ProfileControl control, const std::string& text) {
  SetWindowTextW(ControlWindow(control), WideText(text).c_str());
}

bool ProfilePageWindow::Checked(ProfileControl control) const {
  return SendMessageW(ControlWindow(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ProfilePageWindow::SetChecked(ProfileControl control, bool checked) {
  SendMessageW(ControlWindow(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A disabled control that kept the focus would leave the keys with no window: the window
// holds it until the page says where it goes.
void ProfilePageWindow::SetEnabled(ProfileControl control, bool enabled) {
  const HWND handle = ControlWindow(control);
  // Done before the control is disabled, while the focus can still be seen to be on it.
  if (!enabled && GetFocus() == handle) SetFocus(window_);
  EnableWindow(handle, enabled);
  // Label and arrows are windows of their own and would otherwise stay enabled beside a disabled
  // field.
  if (const auto label = labels_.find(control); label != labels_.end()) {
    EnableWindow(label->second, enabled);
  }
  if (const auto arrows = arrows_.find(control); arrows != arrows_.end()) {
    EnableWindow(arrows->second, enabled);
  }
}

void ProfilePageWindow::ShowRowStarts(const std::vector<std::string>& keyedLabels) {
  // There are only kRowStarts buttons, so labels beyond that number get none.
  rowStarts_ = std::min(keyedLabels.size(), durchsatz::toolbox::kRowStarts);
  for (std::size_t row = 0; row < rowStarts_; ++row) {
    SetWindowTextW(ControlWindow(durchsatz::toolbox::RowStart(row)),
                   WideText(keyedLabels[row]).c_str());
  }
  // Show hides the starts no longer used and reveals new ones; LayOut then gives the table the
  // changed width. Before the first LayOut there is no font to measure with, and that call places
  // everything anyway.
  Show(shown_);
  if (font_ != nullptr) LayOut(font_, area_);
}

void ProfilePageWindow::Focus(ProfileControl control) {
  // A hidden page must not take the focus from the page that is shown.
  if (!shown_) return;
  SetFocus(ControlWindow(control));
  MarkDefaultButton();
}

void ProfilePageWindow::ShowChoices(ProfileControl control, const std::vector<std::string>& entries,
                                    int chosen) {
  const HWND box = ControlWindow(control);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  for (const std::string& entry : entries) {
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideText(entry).c_str()));
  }
  // The box does not sort, so an index means the same entry here, in Chosen and in the page's
  // list. A chosen of -1 leaves nothing selected, and Chosen then returns -1 as well.
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

int ProfilePageWindow::Chosen(ProfileControl control) const {
  return static_cast<int>(SendMessageW(ControlWindow(control), CB_GETCURSEL, 0, 0));
}

std::string ProfilePageWindow::TestFilePath() const { return testFile_(); }

bool ProfilePageWindow::AskYesNo(const std::string& question) {
  return AskYesNoBox(window_, durchsatz::toolbox::kWindowTitle, question, {"&Ja", "&Nein"});
}

// Runs the measurement on its own thread and reports phases, results and the outcome as events on
// the window's thread.
void ProfilePageWindow::StartRun(const durchsatz::toolbox::ProfileRequest& request) {
  // An earlier run is joined before stop_ is reset; the other way round, it could miss its request
  // to stop. Assigning to run_ while it is still joinable would end the program.
  WaitForRun();
  stop_.Reset();
  durchsatz::toolbox::ProfileCallbacks callbacks;
  callbacks.PhaseStarted = [this](int slot) { Post([this, slot] { page_.PhaseStarted(slot); }); };
  callbacks.Measured = [this](int slot, const durchsatz::TimedPhaseResult& result) {
    // The result is copied into the event, because the reference is not known to last until the
    // window's thread gets to it.
    Post([this, slot, result] { page_.Measured(slot, result); });
  };
  // Request and callbacks are copied into the thread, as the originals end with this call.
  run_ = std::thread([this, request, callbacks] {
    // A std::function has to be copyable; the shared pointer makes the event so without copying
    // the outcome, which is moved out when the event runs.
    auto outcome = std::make_shared<durchsatz::toolbox::ProfileOutcome>(
        durchsatz::toolbox::RunProfilePage(request, callbacks, stop_));
    Post([this, outcome] {
      // Posting this event is the thread's last act, so the join is short. WaitForRun may have
      // joined it already. Joined before Finished, the thread is gone by the time the page reacts
      // to the end.
      if (run_.joinable()) run_.join();
      page_.Finished(std::move(*outcome));
    });
  });
}

// Only asks and returns at once; the end of the run arrives later through Finished.
void ProfilePageWindow::RequestStop() { stop_.Request(); }

// Changes the list in place instead of emptying it: columns are kept while their number fits, and
// rows are added or removed only at the end. Redrawing is off meanwhile, so the steps between are
// not seen.
void ProfilePageWindow::ShowTable(const durchsatz::toolbox::ProfileTable& table) {
  const HWND list = ControlWindow(ProfileControl::Table);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const auto columns = static_cast<std::size_t>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  if (columns != table.Header.size()) {
    // From the last column to the first, so that the remaining indexes do not shift.
    for (std::size_t column = columns; column > 0; --column) {
      SendMessageW(list, LVM_DELETECOLUMN, column - 1, 0);
    }
    for (std::size_t column = 0; column < table.Header.size(); ++column) {
      std::wstring head = WideText(table.Header[column]);
      LVCOLUMNW shape{};
      shape.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
      shape.fmt = column == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
      shape.pszText = head.data();
      shape.iSubItem = static_cast<int>(column);
      SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&shape));
    }
  }
  auto rows = static_cast<std::size_t>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (; rows > table.Rows.size(); --rows) SendMessageW(list, LVM_DELETEITEM, rows - 1, 0);
  // With 5 rows in the list and 7 in the table, empty rows 5 and 6 are added; all texts are set in
  // the loop below.
  for (; rows < table.Rows.size(); ++rows) {
    LVITEMW item{};
    item.iItem = static_cast<int>(rows);
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<wchar_t*>(L"");
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  // Rebuilt with the same row and cell indexes as the list, by which Notify looks up whether a
  // cell is drawn as running.
  marked_.assign(table.Rows.size(), {});
  for (std::size_t row = 0; row < table.Rows.size(); ++row) {
    for (std::size_t cell = 0; cell < table.Rows[row].size(); ++cell) {
      std::wstring text = WideText(table.Rows[row][cell].Text);
      LVITEMW item{};
      item.iSubItem = static_cast<int>(cell);
      item.pszText = text.data();
      SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      marked_[row].push_back(table.Rows[row][cell].Running);
    }
  }
  SizeColumns(table);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  // Turning redrawing on again does not paint what changed meanwhile, so the whole list is marked
  // for painting.
  InvalidateRect(list, nullptr, TRUE);
}

// Each column as wide as its head or its widest cell, a cell in bold as a running one is drawn.
void ProfilePageWindow::SizeColumns(const durchsatz::toolbox::ProfileTable& table) {
  const HWND list = ControlWindow(ProfileControl::Table);
  // Without fonts nothing can be measured; LayOut calls again once it has made them.
  if (font_ == nullptr || boldFont_.get() == nullptr) return;
  const int padding = static_cast<int>(TextSize(list, font_, L"Ag").cy);
  for (std::size_t column = 0; column < table.Header.size(); ++column) {
    int width = static_cast<int>(TextSize(list, font_, WideText(table.Header[column])).cx);
    for (const std::vector<durchsatz::toolbox::ProfileCell>& row : table.Rows) {
      // A row may have fewer cells than the head has columns.
      if (column >= row.size()) continue;
      const std::wstring cell = WideText(row[column].Text);
      width = std::max(width, static_cast<int>(TextSize(list, boldFont_.get(), cell).cx));
    }
    // One line height is added as padding: a widest text of 80 pixels at a line height of 16 gives
    // a column of 96.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, column, width + padding);
  }
}

void ProfilePageWindow::ShowResults(const std::vector<std::string>& lines) {
  std::string text;
  // The edit control breaks lines only at a carriage return with a line feed; the separator goes
  // before a line, so none trails at the end.
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  const HWND results = ControlWindow(ProfileControl::Results);
  SetWindowTextW(results, WideText(text).c_str());
  // Said when it appears, wherever the focus is: a refusal leaves it in the field.
  if (!text.empty()) NotifyWinEvent(EVENT_SYSTEM_ALERT, results, OBJID_CLIENT, CHILDID_SELF);
}

void ProfilePageWindow::CopyText(const std::string& text) { CopyToClipboard(window_, text); }

std::optional<std::string> ProfilePageWindow::ChoosePicturePath() {
  return ChooseProfilePicture(window_);
}

std::string ProfilePageWindow::PicturePng(const std::vector<std::string>& lines) {
  return LinesPng(lines);
}
