#include "win32/toolbox/clipboard_text.h"

#include <algorithm>

#include "win32/toolbox/wide_text.h"

namespace {

// The clipboard may be held by another program for a moment.
bool OpenClipboardSoon(HWND owner) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(10);
  }
  return false;
}

}  // namespace

std::wstring WindowsLines(const std::string& text) {
  std::wstring lines;
  for (const wchar_t c : WideText(text)) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  return lines;
}

void CopyToClipboard(HWND owner, const std::string& text) {
  const std::wstring lines = WindowsLines(text);
  const std::size_t bytes = (lines.size() + 1) * sizeof(wchar_t);
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return;
  std::copy_n(lines.c_str(), lines.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
  GlobalUnlock(memory);
  if (!OpenClipboardSoon(owner)) {
    GlobalFree(memory);
    return;
  }
  EmptyClipboard();
  // The clipboard owns the memory once it takes it.
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  CloseClipboard();
}
