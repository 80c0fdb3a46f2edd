#pragma once

#include <windows.h>

// The size the extended window asks for grows with the density, and on a small or densely
// scaled screen it would reach past the edges or under the taskbar.

// Never larger than the screen leaves room for, or the window could not be made to fit.
void LimitToWorkArea(HWND window, UINT dpi, MINMAXINFO& limits);

// Shrinks the window to its monitor's work area and moves it into it.
void FitToWorkArea(HWND window);
