// The native window, built from the stored form, on a real Windows session (Wine on X).
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/failures.h"
#include "bench/test_path.h"
#include "form/stored_form.h"
#include "form/window_behaviour.h"
#include "tests/support/temp_folder.h"
#include "win32/application.h"
#include "win32/main_window.h"

namespace {

using durchsatz::form::ControlKind;

std::string TextOf(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

RECT ClientRectOf(HWND control, HWND parent) {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

class NativeWindow : public ::testing::Test {
 protected:
  TApplication application_{GetModuleHandleA(nullptr)};
  TForm1 form_{application_};
};

TEST_F(NativeWindow, OpensAtItsStoredPlaceAndOuterSize) {
  RECT outer;
  GetWindowRect(form_.Handle(), &outer);
  EXPECT_EQ(outer.left, 204);
  EXPECT_EQ(outer.top, 106);
  EXPECT_EQ(outer.right - outer.left, 336);
  EXPECT_EQ(outer.bottom - outer.top, 188);
  char className[32] = {};
  GetClassNameA(form_.Handle(), className, sizeof className);
  EXPECT_STREQ(className, "TForm1");
}

// Texts outside ASCII ("Größe", "auswählen") come through only with the UTF-8 code page.
TEST_F(NativeWindow, EveryControlStandsWhereTheStoredFormPutsIt) {
  for (const durchsatz::form::Control& control : durchsatz::form::Controls()) {
    SCOPED_TRACE(std::string(control.Name));
    HWND handle = form_.HandleOf(control.Id);
    ASSERT_NE(handle, nullptr);
    const RECT place = ClientRectOf(handle, form_.Handle());
    EXPECT_EQ(place.left, control.Left);
    EXPECT_EQ(place.top, control.Top);
    EXPECT_EQ(TextOf(handle), control.Text);
    const bool sizedToText =
        control.Kind == ControlKind::Label || control.Kind == ControlKind::Link;
    if (!sizedToText) {
      EXPECT_EQ(place.right - place.left, control.Width);
      EXPECT_EQ(place.bottom - place.top, control.Height);
    }
  }
}

// Wine draws "MS Sans Serif" with a wider stand-in: the window narrows the font, keeping its
// height, until every caption fits the room the form gave it.
TEST_F(NativeWindow, EveryCaptionFitsItsRoomInTheWindowsFont) {
  const auto font = reinterpret_cast<HFONT>(SendMessageA(form_.Button1, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  HDC dc = GetDC(form_.Handle());
  const HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 11);
  for (const durchsatz::form::TextRoom& room : durchsatz::form::TextRooms()) {
    SCOPED_TRACE(std::string(room.Text));
    SIZE size{};
    GetTextExtentPoint32A(dc, room.Text.data(), static_cast<int>(room.Text.size()), &size);
    EXPECT_LE(size.cx, room.Pixels);
  }
  SelectObject(dc, previous);
  ReleaseDC(form_.Handle(), dc);
}

TEST_F(NativeWindow, TabGoesThroughButtonsAndFieldsInTheirStoredOrder) {
  HWND expected[] = {form_.Button1, form_.Edit1, form_.Button2, form_.Edit2, form_.Button1};
  for (int i = 0; i + 1 < 5; ++i) {
    EXPECT_EQ(GetNextDlgTabItem(form_.Handle(), expected[i], FALSE), expected[i + 1]) << i;
  }
}

bool HasScrollBar(HWND window, int bar) {
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  GetScrollBarInfo(window, bar == SB_HORZ ? OBJID_HSCROLL : OBJID_VSCROLL, &info);
  return (info.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0;
}

// Smaller than its controls the window scrolls; larger, it moves nothing and shows no bar.
TEST_F(NativeWindow, ScrollsWhenSmallerAndMovesNothingWhenLarger) {
  ShowWindow(form_.Handle(), SW_SHOWNOACTIVATE);
  SetWindowPos(form_.Handle(), nullptr, 0, 0, 200, 120, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(HasScrollBar(form_.Handle(), SB_HORZ));
  EXPECT_TRUE(HasScrollBar(form_.Handle(), SB_VERT));
  SendMessageA(form_.Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_LT(ClientRectOf(form_.Button1, form_.Handle()).top, 16);
  SetWindowPos(form_.Handle(), nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_FALSE(HasScrollBar(form_.Handle(), SB_HORZ));
  EXPECT_FALSE(HasScrollBar(form_.Handle(), SB_VERT));
  EXPECT_EQ(ClientRectOf(form_.Button1, form_.Handle()).top, 16);
  EXPECT_EQ(ClientRectOf(form_.Button1, form_.Handle()).left, 8);
}

TEST_F(NativeWindow, StartButtonRunsATestIntoTheStatusLines) {
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "Messung.dat";
  SetWindowTextA(form_.Edit1, path.c_str());
  // Enough blocks that neither phase ends within the clock's millisecond.
  SetWindowTextA(form_.Edit2, "100");
  form_.Button1Click();
  EXPECT_EQ(TextOf(form_.Label1.Handle()).rfind("Dauer Schreiben: ", 0), 0u);
  EXPECT_EQ(TextOf(form_.Label2.Handle()).rfind("Dauer Lesen: ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A folder that does not exist fails at the create, before any progress text.
TEST_F(NativeWindow, FailedRunLeavesItsFailureAndTheStatusLines) {
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "fehlt\\Messung.dat";
  SetWindowTextA(form_.Edit1, path.c_str());
  try {
    form_.Button1Click();
    FAIL() << "kein Fehler";
  } catch (const durchsatz::EInOutError& failure) {
    EXPECT_EQ(failure.IoCode, 3);
  }
  EXPECT_EQ(TextOf(form_.Label1.Handle()), "Label1");
  EXPECT_EQ(TextOf(form_.Label2.Handle()), "Label2");
}

// The empty path is refused before anything is written, after the size rule has run.
TEST_F(NativeWindow, InvalidSizeTextIsReplacedBy200) {
  SetWindowTextA(form_.Edit1, "");
  SetWindowTextA(form_.Edit2, "1.5");
  EXPECT_THROW(form_.Button1Click(), durchsatz::EInOutError);
  EXPECT_EQ(TextOf(form_.Edit2), "200");
}

enum class Answer { Yes, No, Escape, Enter };

// Answers the question box, should one open while the test waits in its loop, and keeps what
// it showed. A thread timer, since nothing but the box's own loop serves messages then.
class QuestionAnswerer {
 public:
  explicit QuestionAnswerer(Answer answer) : answer_(answer) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 10, OnTimer);
  }
  ~QuestionAnswerer() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  QuestionAnswerer(const QuestionAnswerer&) = delete;
  QuestionAnswerer& operator=(const QuestionAnswerer&) = delete;

  bool asked = false;
  std::string caption, text, yes, no;
  bool warningIcon = false;
  bool noIsDefault = false;
  int focused = 0;         // the button's identity
  bool stillOpen = false;  // the answer did not close the box

 private:
  static BOOL CALLBACK FindBox(HWND window, LPARAM found) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::string(className) != "#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }

  static BOOL CALLBACK ReadChild(HWND child, LPARAM self) {
    auto* answerer = reinterpret_cast<QuestionAnswerer*>(self);
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") != 0) return TRUE;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      const auto icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
      answerer->warningIcon = icon == LoadIcon(nullptr, IDI_WARNING);
    } else if (!TextOf(child).empty()) {
      answerer->text = TextOf(child);
    }
    return TRUE;
  }

  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    QuestionAnswerer* self = current_;
    if (self == nullptr) return;
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr) return;
    if (self->asked) {
      // A box that the answer did not close would hold up the test for good.
      if (++self->ticksSinceAnswer == 200) {
        self->stillOpen = true;
        EndDialog(box, IDNO);
      }
      return;
    }
    self->asked = true;
    self->caption = TextOf(box);
    EnumChildWindows(box, ReadChild, reinterpret_cast<LPARAM>(self));
    self->yes = TextOf(GetDlgItem(box, IDYES));
    self->no = TextOf(GetDlgItem(box, IDNO));
    const LONG noStyle = GetWindowLongA(GetDlgItem(box, IDNO), GWL_STYLE);
    self->noIsDefault = (noStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    const HWND focus = GetFocus();
    self->focused = GetDlgCtrlID(focus);
    // Keys go through the box's loop as typed keys do, into the button that has the focus.
    switch (self->answer_) {
      case Answer::Yes:
        SendMessageA(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
        break;
      case Answer::No:
        SendMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
        break;
      case Answer::Escape:
        PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
        break;
      case Answer::Enter:
        PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0);
        break;
    }
  }

  static inline QuestionAnswerer* current_ = nullptr;
  Answer answer_;
  UINT_PTR timer_ = 0;
  int ticksSinceAnswer = 0;
};

std::string ContentsOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A file picked in the open dialog may be someone's document: "Nein", Escape and Enter (the
// default) leave it and the status lines as they were; "Ja" runs and deletes it.
TEST_F(NativeWindow, AsksBeforeOverwritingAFileThatHoldsData) {
  durchsatz::testing::TempFolder folder;
  const std::string path = folder / "wichtig.txt";
  const std::string data = "Brief an die Bank\n";
  std::ofstream(path, std::ios::binary) << data;
  SetWindowTextA(form_.Edit1, path.c_str());
  SetWindowTextA(form_.Edit2, "100");
  // The wording is the form's (tests/form); here it must reach the box unchanged.
  const std::string question = durchsatz::OverwriteQuestion(path, data.size());
  struct Case {
    const char* what;
    Answer answer;
  };
  const Case refusals[] = {
      {"Nein", Answer::No}, {"Escape", Answer::Escape}, {"Enter", Answer::Enter}};
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.what);
    QuestionAnswerer answerer(c.answer);
    form_.Button1Click();
    ASSERT_TRUE(answerer.asked);
    EXPECT_FALSE(answerer.stillOpen);
    EXPECT_EQ(answerer.caption, application_.Title());
    EXPECT_EQ(answerer.text, question);
    EXPECT_TRUE(answerer.warningIcon);
    EXPECT_EQ(answerer.yes, "Ja");
    EXPECT_EQ(answerer.no, "Nein");
    EXPECT_TRUE(answerer.noIsDefault);
    EXPECT_EQ(answerer.focused, IDNO);
    EXPECT_EQ(ContentsOf(path), data);
    EXPECT_EQ(TextOf(form_.Label1.Handle()), "Label1");
    EXPECT_EQ(TextOf(form_.Label2.Handle()), "Label2");
    EXPECT_EQ(TextOf(form_.Edit2), "100");
  }
  QuestionAnswerer answerer(Answer::Yes);
  form_.Button1Click();
  EXPECT_TRUE(answerer.asked);
  EXPECT_EQ(TextOf(form_.Label2.Handle()).rfind("Dauer Lesen: ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Nothing to lose: an empty file and a new name run at once.
TEST_F(NativeWindow, RunsWithoutAskingOnAnEmptyOrNewFile) {
  durchsatz::testing::TempFolder folder;
  const std::string empty = folder / "leer.dat";
  std::ofstream(empty).close();
  for (const std::string& path : {empty, folder / "neu.dat"}) {
    SCOPED_TRACE(path);
    form_.Label2.SetText("Label2");
    SetWindowTextA(form_.Edit1, path.c_str());
    SetWindowTextA(form_.Edit2, "100");
    QuestionAnswerer answerer(Answer::No);
    form_.Button1Click();
    EXPECT_FALSE(answerer.asked);
    EXPECT_EQ(TextOf(form_.Label2.Handle()).rfind("Dauer Lesen: ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// What a screen reader asks of a control, in this process as it would from its own.
class AccessibleOf {
 public:
  explicit AccessibleOf(HWND control) {
    CoInitialize(nullptr);
    AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                               reinterpret_cast<void**>(&object_));
  }
  ~AccessibleOf() {
    if (object_ != nullptr) object_->Release();
    CoUninitialize();
  }
  AccessibleOf(const AccessibleOf&) = delete;
  AccessibleOf& operator=(const AccessibleOf&) = delete;

  IAccessible* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  LONG Role() const {
    VARIANT role{};
    object_->get_accRole(Self(), &role);
    return role.vt == VT_I4 ? role.lVal : -1;
  }
  std::wstring Name() const { return Text(&IAccessible::get_accName); }
  std::wstring DefaultAction() const { return Text(&IAccessible::get_accDefaultAction); }

  static VARIANT Self() {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
  }

 private:
  std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) const {
    BSTR text = nullptr;
    if (FAILED((object_->*get)(Self(), &text)) || text == nullptr) return L"";
    std::wstring copy(text, SysStringLen(text));
    SysFreeString(text);
    return copy;
  }

  IAccessible* object_ = nullptr;
};

TEST_F(NativeWindow, StatusLinesReadAsTextWithTheirCurrentWords) {
  AccessibleOf line(form_.Label1.Handle());
  ASSERT_TRUE(line);
  EXPECT_EQ(line.Role(), ROLE_SYSTEM_STATICTEXT);
  EXPECT_EQ(line.Name(), L"Label1");
  form_.Behaviour.SetStatusText(durchsatz::Phase::Write, "Schreibe 0 MByte von 3 MByte");
  EXPECT_EQ(line.Name(), L"Schreibe 0 MByte von 3 MByte");
}

// Without a name of their own a screen reader says only "edit".
TEST_F(NativeWindow, FieldsAreNamedByTheirLabels) {
  struct Case {
    HWND field;
    const wchar_t* name;
  };
  const Case cases[] = {{form_.Edit1, L"Datei"}, {form_.Edit2, L"Größe"}};
  for (const Case& c : cases) {
    AccessibleOf field(c.field);
    ASSERT_TRUE(field);
    EXPECT_EQ(field.Name(), c.name);
  }
}

// The default action clicks the address as the mouse would: it turns navy.
TEST_F(NativeWindow, AddressIsALinkWhoseDefaultActionOpensIt) {
  AccessibleOf link(form_.Label6);
  ASSERT_TRUE(link);
  EXPECT_EQ(link.Role(), ROLE_SYSTEM_LINK);
  EXPECT_FALSE(link.DefaultAction().empty());
  HDC dc = GetDC(form_.Handle());
  const auto colour = [&] {
    SendMessageA(form_.Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(form_.Label6));
    return GetTextColor(dc);
  };
  EXPECT_EQ(colour(), RGB(0, 0, 255));
  EXPECT_EQ(link->accDoDefaultAction(AccessibleOf::Self()), S_OK);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_EQ(colour(), RGB(0, 0, 128));
  ReleaseDC(form_.Handle(), dc);
}

}  // namespace
