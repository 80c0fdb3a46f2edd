#pragma once

#include <windows.h>

#include "win32/gdi_object.h"

// "MS Sans Serif" at a character height of 11 pixels, as the form was drawn. Where the system
// draws it wider than that (Wine's stand-in), it is narrowed until the captions fit their
// rooms in the window.
GdiObject<HFONT> WindowFont(HWND window);
