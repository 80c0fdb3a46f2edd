#pragma once

#include <windows.h>

#include <string>

// UTF-8 text as Windows programs show and paste it: UTF-16, lines ending in CR LF.
std::wstring WindowsLines(const std::string& text);

// Puts the text on the clipboard as Unicode text in Windows' lines; nothing where the clipboard
// stays held by another program or no memory is left.
void CopyToClipboard(HWND owner, const std::string& text);
