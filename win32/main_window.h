#pragma once

#include <windows.h>

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "form/stored_form.h"
#include "form/window_behaviour.h"
#include "win32/base_window.h"
#include "win32/gdi_object.h"
#include "win32/open_dialog.h"
#include "win32/scroll_area.h"
#include "win32/status_line.h"

class TApplication;

// The program's one window on Windows: the stored form's controls as the system's own. What
// the window does, the display of every test run included, is the shared behaviour; this
// class draws it.
class TForm1 : public BaseWindow<TForm1>, private durchsatz::form::WindowView {
 public:
  // Creates the window hidden, with all its controls.
  explicit TForm1(TApplication& application);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND HandleOf(durchsatz::form::ControlId id) const;
  void Show(int showState);

  // The controls, in the order of the stored form.
  HWND Button1 = nullptr;
  TStatusLine Label1;
  TStatusLine Label2;
  HWND Edit1 = nullptr;
  TOpenDialog OpenDialog1;
  HWND Button2 = nullptr;
  HWND Label3 = nullptr;
  HWND Label4 = nullptr;
  HWND Edit2 = nullptr;
  HWND Label5 = nullptr;
  HWND Label6 = nullptr;
  HWND Label7 = nullptr;

  durchsatz::form::WindowBehaviour Behaviour{*this};

  void Button1Click() { Behaviour.Button1Click(); }
  void Button2Click() { Behaviour.Button2Click(); }
  void Label6Click() { Behaviour.Label6Click(); }

 private:
  std::string Text(durchsatz::form::ControlId control) const override;
  void SetText(durchsatz::form::ControlId control, const std::string& text) override;
  std::string FileName(durchsatz::form::ControlId field) const override;
  void PaintNow(durchsatz::form::ControlId line) override;
  void Settled(durchsatz::form::ControlId line) override;
  std::optional<std::string> ChooseFile() override;
  void ShowVisited(durchsatz::form::ControlId link) override;
  void OpenWebAddress(std::string_view address) override;
  bool AskYesNo(const std::string& question) override;

  friend class BaseWindow<TForm1>;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void HandleFailure(const std::exception& failure);

  void createWindow();
  void buildWindow();
  void createControls();
  HWND createControl(const durchsatz::form::Control& control);
  void nameControls();

  void onCommand(WPARAM wParam);
  LRESULT onLabelColour(HDC dc, HWND label) const;
  bool onSetCursor(HWND below);
  void onActivate(WPARAM wParam);

  TStatusLine* statusLine(durchsatz::form::ControlId line);

  TApplication& application_;
  GdiObject<HFONT> font_;
  std::array<HWND, durchsatz::form::kControlCount> controls_{};
  HWND focus_ = nullptr;  // the control that had the focus when the window was left
  bool visited_ = false;  // the address was clicked: it stays navy
  ScrollArea scrollArea_{durchsatz::form::ContentWidth(), durchsatz::form::ContentHeight()};
};
