#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "bench/run.h"
#include "form/stored_form.h"
#include "win32/gdi_object.h"
#include "win32/open_dialog.h"
#include "win32/status_line.h"

class TApplication;

// The program's one window, built from the stored form with the system's own controls. It is
// the display of every test run: the run reads the two fields and writes the two status lines
// through it.
class TForm1 : public durchsatz::Display {
 public:
  // Creates the window hidden, with all its controls.
  explicit TForm1(TApplication& application);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return window_; }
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

  void Button1Click();
  void Button2Click();
  void Label6Click();

  std::string PathText() override;
  std::string SizeText() override;
  void SetSizeText(const std::string& text) override;
  void SetStatusText(durchsatz::Phase line, const std::string& text) override;
  void RepaintStatus(durchsatz::Phase line) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void createWindow();
  void buildWindow();
  void createControls();
  void createFromForm();
  HWND createControl(const durchsatz::form::Control& control, int id);
  void orderTabStops();

  void onCommand(WPARAM wParam);
  LRESULT onLabelColour(HDC dc, HWND label) const;
  bool onSetCursor(HWND below);
  void onActivate(WPARAM wParam);
  void onScroll(int bar, int request);
  void updateScrollBars();
  void scrollTo(int x, int y);

  TStatusLine& statusLine(durchsatz::Phase line);

  TApplication& application_;
  HWND window_ = nullptr;
  GdiObject<HFONT> font_;
  std::vector<HWND> tabStops_;  // in tab order
  HWND focus_ = nullptr;        // the control that had the focus when the window was left
  bool visited_ = false;        // the address was clicked: it stays navy
  int scrollX_ = 0, scrollY_ = 0;
};
