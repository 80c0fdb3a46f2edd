/*
 * Builds the compare page from child windows and carries messages between them and page_, which
 * decides what a click leads to. CreateChildren makes the windows from the control table and files
 * their handles in controls_ and labels_, which Show and LayOut then walk or look up. They are
 * created without a size, so LayOut has to run before anything can be seen. Clicks and choices
 * come in through Command and go to page_; the methods below it fill the controls, read them, or
 * open the system's dialogs.
 */
#include "win32/toolbox/compare_page_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <utility>

#include "toolbox/toolbox_controls.h"
#include "win32/accessible_control.h"
#include "win32/question_box.h"
#include "win32/toolbox/clipboard_text.h"
#include "win32/toolbox/compare_picture.h"
#include "win32/toolbox/file_dialogs.h"
#include "win32/toolbox/keyboard_focus.h"
#include "win32/toolbox/wide_text.h"
#include "win32/window_text.h"

namespace {

using durchsatz::toolbox::CompareControl;
using durchsatz::toolbox::CompareControlEntry;
using durchsatz::toolbox::ControlKind;
using durchsatz::toolbox::SpecOf;

// Above the other pages' ids: the other test's start at 100, the profile's at 400.
constexpr int kFirstId = 600;

// Command undoes this sum to find the control, so both must change together.
int IdOf(CompareControl control) { return kFirstId + static_cast<int>(control); }

struct WindowKind {
  const wchar_t* ClassName;
  DWORD Style;
  DWORD ExtendedStyle;
};

WindowKind KindOf(const CompareControlEntry& entry) {
  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  switch (entry.Kind) {
    case ControlKind::Choice:
      return {WC_COMBOBOXW, child | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
    case ControlKind::Button:
      return {WC_BUTTONW, child | BS_PUSHBUTTON, 0};
    default:
      break;
  }
  // What remains is a box of lines: read-only, but still open to selecting and scrolling. The
  // chart does not come this way, as CreateChildren deals with it first.
  return {WC_EDITW,
          child | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
              ES_AUTOHSCROLL,
          WS_EX_CLIENTEDGE};
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  // The break goes in front of a line, so none trails at the end: "a" and "b" give "a\nb".
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The runs' lines line up only in a font of one width.
GdiObject<HFONT> FixedOf(HFONT font) {
  // Starts from the page's font, so that height and weight carry over and only the face and pitch
  // change.
  LOGFONTW shape{};
  GetObjectW(font, sizeof shape, &shape);
  shape.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  wcscpy_s(shape.lfFaceName, L"Courier New");
  return GdiObject<HFONT>(CreateFontIndirectW(&shape));
}

}  // namespace

ComparePageWindow::ComparePageWindow(HWND window, HINSTANCE instance,
                                     durchsatz::toolbox::KeptRunSource& source)
    : window_(window), page_(*this, source) {
  // page_ has been given this object before any child exists. Its constructor must not call back,
  // for instance into ShowChart, which needs chart_.
  CreateChildren(instance);
}

// In the table's order, which is the tab order; each choice's label just before it, so that
// the system names the choice by it and Alt with its key goes on to the choice.
void ComparePageWindow::CreateChildren(HINSTANCE instance) {
  for (const CompareControlEntry& entry : durchsatz::toolbox::CompareControls()) {
    const std::wstring label = WideText(entry.KeyedLabel);
    if (entry.Kind == ControlKind::Chart) {
      chart_ = std::make_unique<ChartView>(window_, WideText(entry.AccessibleName).c_str(),
                                           IdOf(entry.Id));
      // Entered beside the plain controls, so that showing, hiding and moving need no special case
      // for the chart.
      controls_[entry.Id] = chart_->Handle();
      continue;
    }
    if (entry.Kind == ControlKind::Choice) {
      labels_[entry.Id] = CreateWindowExW(0, WC_STATICW, label.c_str(), WS_CHILD | WS_VISIBLE, 0, 0,
                                          0, 0, window_, nullptr, instance, nullptr);
    }
    const WindowKind kind = KindOf(entry);
    const HWND control = CreateWindowExW(
        kind.ExtendedStyle, kind.ClassName, entry.Kind == ControlKind::Button ? label.c_str() : L"",
        kind.Style | (entry.TabStop ? WS_TABSTOP : 0), 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(entry.Id))), instance, nullptr);
    controls_[entry.Id] = control;
    if (entry.Kind == ControlKind::Lines) KeepDialogKeys(control);
    accessible_control::Install(
        control, {entry.Kind == ControlKind::Choice ? ROLE_SYSTEM_COMBOBOX : 0, nullptr, 0,
                  WideText(entry.AccessibleName), WideText(entry.Description)});
  }
}

// The history is read anew each time the page comes up: the other pages keep runs meanwhile.
void ComparePageWindow::Show(bool shown) {
  // True only on the change from hidden to shown; a repeated Show(true) does not read the history
  // again.
  const bool appears = shown && !shown_;
  shown_ = shown;
  const int state = shown ? SW_SHOW : SW_HIDE;
  for (const auto& [id, control] : controls_) ShowWindow(control, state);
  for (const auto& [id, label] : labels_) ShowWindow(label, state);
  if (appears) page_.Shown();
}

// The list of runs on top, the choices with their buttons beside them, the buttons for the
// result, then the chart and the result's lines below it.
void ComparePageWindow::LayOut(HFONT font, const RECT& area) {
  font_ = font;
  // Both boxes get the new font before it replaces the one in fixedFont_. A control keeps only the
  // handle, so the old font must not go while a box still uses it.
  GdiObject<HFONT> fixed = FixedOf(font);
  for (const CompareControl lines : {CompareControl::Runs, CompareControl::Results}) {
    SendMessageW(ControlWindow(lines), WM_SETFONT, reinterpret_cast<WPARAM>(fixed.get()), TRUE);
  }
  fixedFont_ = std::move(fixed);
  // All distances follow from this height. A line of 16 gives a gap of 8, fields 24 high, and
  // buttons 32 wider than their longest text.
  const int line = static_cast<int>(TextSize(window_, font, L"Ag").cy);
  const int gap = line / 2;
  const int left = area.left + gap;
  const int width = std::max(0, static_cast<int>(area.right) - gap - left);
  const int field = line + gap;
  int labelWidth = 0;
  for (const auto& [id, label] : labels_) {
    labelWidth =
        std::max(labelWidth, static_cast<int>(TextSize(window_, font, WideWindowText(label)).cx));
  }
  labelWidth += gap;
  int buttonWidth = 0;
  for (const CompareControlEntry& entry : durchsatz::toolbox::CompareControls()) {
    if (entry.Kind != ControlKind::Button) continue;
    buttonWidth =
        std::max(buttonWidth, static_cast<int>(TextSize(window_, font, WideText(entry.Label)).cx));
  }
  buttonWidth += 2 * line;

  int top = area.top + gap;
  // What the fixed rows leave over is shared out: a fifth to the runs, three fifths to the chart,
  // the rest to the results. With a line of 16 and an area 708 high, free is 708 - 8 - 192 - 8 =
  // 500. The runs get 100, the chart 300, and the results the remaining 116, as six rows are set
  // aside and five used.
  const int free = std::max(0, static_cast<int>(area.bottom) - top - 6 * (field + gap) - gap);
  MoveWindow(ControlWindow(CompareControl::Runs), left, top, width, free / 5, TRUE);
  top += free / 5 + gap;
  const auto choice = [&](CompareControl control, std::optional<CompareControl> beside) {
    // Moved down by half a gap, because the field is one gap higher than the label's line; this
    // centres the label beside it.
    MoveWindow(labels_.at(control), left, top + gap / 2, labelWidth, line, TRUE);
    // Room for a button is kept even in a row without one, so that all the boxes are equally wide.
    const int boxWidth = std::max(0, width - labelWidth - buttonWidth - gap);
    // A drop-down list's height is that of its open list.
    MoveWindow(ControlWindow(control), left + labelWidth, top, boxWidth, field + 12 * line, TRUE);
    if (beside) {
      MoveWindow(ControlWindow(*beside), left + width - buttonWidth, top, buttonWidth, field, TRUE);
    }
    top += field + gap;
  };
  choice(CompareControl::First, CompareControl::Remove);
  choice(CompareControl::Second, CompareControl::Compare);
  choice(CompareControl::Drive, std::nullopt);
  choice(CompareControl::Row, CompareControl::ShowHistory);
  MoveWindow(ControlWindow(CompareControl::Copy), left, top, buttonWidth, field, TRUE);
  MoveWindow(ControlWindow(CompareControl::SavePicture), left + buttonWidth + gap, top, buttonWidth,
             field, TRUE);
  top += field + gap;
  MoveWindow(ControlWindow(CompareControl::Chart), left, top, width, free * 3 / 5, TRUE);
  top += free * 3 / 5 + gap;
  // Reaches down to the lower margin, and so takes up what the divisions above rounded off.
  MoveWindow(ControlWindow(CompareControl::Results), left, top, width,
             std::max(0, static_cast<int>(area.bottom) - gap - top), TRUE);
}

bool ComparePageWindow::Command(int id, int notification) {
  const int index = id - kFirstId;
  // Counts on Results being the last control in the enumeration. False tells the caller that the
  // id is not this page's; every id in the range gives true, even where nothing is done.
  if (index < 0 || index > static_cast<int>(CompareControl::Results)) return false;
  const auto control = static_cast<CompareControl>(index);
  // The one choice whose change is passed on at once. For the other choices a new selection has no
  // effect here.
  if (control == CompareControl::Drive) {
    if (notification == CBN_SELCHANGE) page_.DriveChosen(Chosen(control));
    return true;
  }
  // BN_CLICKED is 0, a value other kinds of control may send with another meaning, so the kind is
  // checked too.
  if (notification != BN_CLICKED || SpecOf(control).Kind != ControlKind::Button) return true;
  switch (control) {
    case CompareControl::Compare:
      page_.CompareClicked();
      break;
    case CompareControl::Remove:
      page_.RemoveClicked();
      break;
    case CompareControl::ShowHistory:
      page_.ShowHistoryClicked();
      break;
    case CompareControl::Copy:
      page_.CopyClicked();
      break;
    case CompareControl::SavePicture:
      page_.SavePictureClicked();
      break;
    default:
      break;
  }
  return true;
}

int ComparePageWindow::DefaultButtonId() const { return IdOf(CompareControl::Compare); }

void ComparePageWindow::ShowChoices(CompareControl control, const std::vector<std::string>& entries,
                                    int chosen) {
  const HWND box = ControlWindow(control);
  // Emptied first, since CB_ADDSTRING appends. Setting the selection by message sends no
  // CBN_SELCHANGE, so filling the drives does not run DriveChosen.
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  for (const std::string& entry : entries) {
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideText(entry).c_str()));
  }
  SendMessageW(box, CB_SETCURSEL, chosen, 0);
}

int ComparePageWindow::Chosen(CompareControl control) const {
  // The index in the order given to ShowChoices, or -1 (CB_ERR) with nothing selected.
  return static_cast<int>(SendMessageW(ControlWindow(control), CB_GETCURSEL, 0, 0));
}

void ComparePageWindow::SetEnabled(CompareControl control, bool enabled) {
  EnableWindow(ControlWindow(control), enabled ? TRUE : FALSE);
}

void ComparePageWindow::ShowLines(CompareControl control, const std::vector<std::string>& lines) {
  // An edit control breaks lines at CR LF, not at a lone LF, hence the conversion after joining.
  SetWindowTextW(ControlWindow(control), WindowsLines(Joined(lines)).c_str());
}

void ComparePageWindow::ShowChart(const durchsatz::ChartModel& chart) { chart_->Show(chart); }

bool ComparePageWindow::AskYesNo(const std::string& question) {
  // These texts replace the default ones to give both buttons an access key.
  return AskYesNoBox(window_, durchsatz::toolbox::kWindowTitle, question, {"&Ja", "&Nein"});
}

void ComparePageWindow::CopyText(const std::string& text) { CopyToClipboard(window_, text); }

// The dialog asks before it replaces a file.
std::optional<std::string> ComparePageWindow::ChoosePicturePath() {
  const std::string home = HomeFolder();
  std::wstring name =
      WideText(home.empty() ? "durchsatz-vergleich.png" : home + "\\durchsatz-vergleich.png");
  // The dialog reads the suggested name from this buffer and writes the chosen path back into it.
  // It has to grow before data() is taken below, as growing may move it.
  name.resize(32768);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  // The list of filters ends with two zeros; the second is the one that closes the literal.
  dialog.lpstrFilter = L"PNG-Bild (*.png)\0*.png\0";
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrTitle = L"Bild speichern";
  dialog.lpstrDefExt = L"png";
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
  // Zero comes back for a cancelled dialog and for a failed one alike, and both count as no
  // choice.
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  // Read only up to the first zero, as the string itself is still 32768 characters long.
  return Utf8Text(name.c_str());
}

std::string ComparePageWindow::PicturePng(const durchsatz::ChartModel& chart,
                                          const std::vector<std::string>& lines) {
  return ChartAndLinesPng(chart, lines);
}
