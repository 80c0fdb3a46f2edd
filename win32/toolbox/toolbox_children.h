#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "toolbox/toolbox_controls.h"
#include "win32/toolbox/chart_view.h"

// The extended window's children, made from the toolbox's control table.
struct ToolboxChildren {
  std::map<durchsatz::toolbox::Control, HWND> Controls;
  std::map<durchsatz::toolbox::Control, HWND> Labels;
  HWND ProgressText = nullptr;  // the bar's share and time left, read with it
  HWND QueueArrows = nullptr;
  std::unique_ptr<ChartView> Chart;
};

// The id a control's notifications carry, and the control an id names; ids that name none, as
// IDOK and IDCANCEL, give a control not in the table.
int IdOf(durchsatz::toolbox::Control control);
durchsatz::toolbox::Control ControlOfId(int id);

// In the table's order, which is the tab order. Each field's label comes just before it, as
// screen readers and automation name a field by the static text that precedes it, and Alt with
// the label's key goes to the control after it. Each is kept in children as soon as it is made,
// for the window's messages meanwhile.
void CreateChildren(HWND window, HINSTANCE instance, ToolboxChildren& children);
