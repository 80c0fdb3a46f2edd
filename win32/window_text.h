#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "win32/gdi_object.h"

// The texts of our windows and the fonts they are shown in. The main window speaks to the
// system in the process's code page (UTF-8, as the manifest sets it), the extended window in
// UTF-16; each has its overload.

std::string WindowText(HWND window);
std::wstring WideWindowText(HWND window);

// The room the text takes on one line in the font, in the window's pixels.
SIZE TextSize(HWND window, HFONT font, std::string_view text);
SIZE TextSize(HWND window, HFONT font, std::wstring_view text);
// The same in the font that the device context has selected.
SIZE TextSize(HDC dc, std::wstring_view text);

// The font's measures (height, average character width) in the window's pixels.
TEXTMETRICA FontMetrics(HWND window, HFONT font);

// The system's font for messages and dialogs at the density (dots per inch).
GdiObject<HFONT> MessageFont(UINT dpi);
