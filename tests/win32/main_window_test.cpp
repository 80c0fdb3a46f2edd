// The native window, built from the stored form, on a real Windows session (Wine on X).
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bench/failures.h"
#include "form/stored_form.h"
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
  HWND Named(std::string_view name) {
    if (name == "Label1") return form_.Label1.Handle();
    if (name == "Label2") return form_.Label2.Handle();
    for (auto [control, handle] : {std::pair{"Button1", form_.Button1},
                                   {"Edit1", form_.Edit1},
                                   {"Button2", form_.Button2},
                                   {"Label3", form_.Label3},
                                   {"Label4", form_.Label4},
                                   {"Edit2", form_.Edit2},
                                   {"Label5", form_.Label5},
                                   {"Label6", form_.Label6},
                                   {"Label7", form_.Label7}}) {
      if (name == control) return handle;
    }
    return nullptr;
  }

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
    HWND handle = Named(control.Name);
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
  form_.SetStatusText(durchsatz::Phase::Write, "Schreibe 0 MByte von 3 MByte");
  EXPECT_EQ(line.Name(), L"Schreibe 0 MByte von 3 MByte");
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
