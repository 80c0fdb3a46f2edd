#pragma once

#include <windows.h>

#include <string>

#include "form/stored_form.h"
#include "win32/base_window.h"

// A status line: one line of text drawn by the program, left-aligned, tabs expanded, cut at
// the right edge, never wrapped; the rectangle is filled with the window colour first, so a
// new text wholly replaces the old one. Its text is also the window's text (WM_GETTEXT),
// which is what screen readers read.
class TStatusLine : public BaseWindow<TStatusLine> {
 public:
  static void Register(HINSTANCE instance);

  void Create(HWND parent, const durchsatz::form::Control& control, int id, HFONT font);

  // Shown at the next ordinary paint (see Invalidate), unless PaintNow() draws it at once.
  void SetText(const std::string& text);
  // Asks for that paint, once the queue is served again.
  void Invalidate();
  // Draws the current text before it returns, without serving any message.
  void PaintNow();

 private:
  friend class BaseWindow<TStatusLine>;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint() const;
  LRESULT CopyText(std::size_t room, char* buffer) const;
  void Draw(HDC dc) const;

  HFONT font_ = nullptr;  // the window's, owned by the window
  std::string text_;
};
