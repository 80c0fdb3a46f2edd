#pragma once

#include <windows.h>

#include "win32/toolbox/toolbox_children.h"

// Places the children in `area` of the window's client area, everything measured in the font's
// line height, so that the window grows with the font the user chose and with the monitor's
// density.
void LayOut(HWND window, HFONT font, const ToolboxChildren& children, const RECT& area);
