/*
 * Places the extended window's children by the font's line height and the widths of their texts,
 * so one pass fits any font and window size. The rows run down from the top with y as the cursor,
 * the results are fixed to the bottom edge, and the chart gets the height left between. Every
 * child must have been made before, as the lookups throw for a missing one.
 */
#include "win32/toolbox/toolbox_layout.h"

#include <commctrl.h>

#include <algorithm>

#include "win32/window_text.h"

using durchsatz::toolbox::Control;

void LayOut(HWND window, HFONT font, const ToolboxChildren& children, const RECT& client) {
  const int line = static_cast<int>(TextSize(window, font, L"Ag").cy);
  // A line of 16 pixels gives a gap of 8, fields of 28 and buttons of 32; nearly every other
  // distance is built from these.
  const int gap = line / 2, field = line * 7 / 4, button = line * 2;
  const auto width = [&](const wchar_t* text) {
    return static_cast<int>(TextSize(window, font, text).cx);
  };
  const auto place = [](HWND child, int x, int y, int w, int h) {
    // In a small window the differences below can turn negative; such a child shrinks to nothing.
    MoveWindow(child, x, y, std::max(w, 0), std::max(h, 0), TRUE);
  };
  // Both labels get the wider one's width, so the two fields under each other start at the same x.
  int labelWidth = 0;
  for (const Control control : {Control::Drive, Control::File}) {
    labelWidth = std::max(labelWidth, width(WideWindowText(children.Labels.at(control)).c_str()));
  }
  const int left = static_cast<int>(client.left) + gap,
            right = static_cast<int>(client.right) - gap;
  const int fieldLeft = left + labelWidth + gap;
  // Centres a label on its field: with a field of 28 and a line of 16 it sits 6 pixels lower.
  const int labelDrop = (field - line) / 2;
  int y = static_cast<int>(client.top) + gap;

  place(children.Labels.at(Control::Drive), left, y + labelDrop, labelWidth, line);
  // The closed list takes up only about a field's height, so y moves on by field and not by the
  // height given here.
  place(children.Controls.at(Control::Drive), fieldLeft, y, right - fieldLeft, field * 10);
  y += field + gap;

  const int chooseWidth = width(L"Wählen …") + 2 * line;
  place(children.Labels.at(Control::File), left, y + labelDrop, labelWidth, line);
  place(children.Controls.at(Control::File), fieldLeft, y, right - fieldLeft - chooseWidth - gap,
        field);
  // Buttons are taller than fields, 32 against 28, so this one starts 2 pixels higher to share the
  // field's middle.
  place(children.Controls.at(Control::ChooseFile), right - chooseWidth, y - (button - field) / 2,
        chooseWidth, button);
  y += field + gap / 2;
  place(children.Controls.at(Control::MemoryNote), fieldLeft, y, right - fieldLeft, line);
  y += line + gap;

  int x = left;
  // A drop-down list's height holds its open list too.
  const auto labelled = [&](Control control, int fieldWidth, int height) {
    // x and y are captured by reference: each call moves x on, and the order of the calls is the
    // order on screen. With a gap of 8, a label of 60 and a field of 80 move x by 60 + 4 + 80 + 8
    // = 152.
    const int w = width(WideWindowText(children.Labels.at(control)).c_str());
    place(children.Labels.at(control), x, y + labelDrop, w, line);
    x += w + gap / 2;
    place(children.Controls.at(control), x, y, fieldWidth, height);
    x += fieldWidth + gap;
  };
  labelled(Control::Size, width(L"0000000") + line, field);
  labelled(Control::Queue, width(L"0000") + 2 * line, field);
  // The arrows do not follow when their field is moved. Setting the partner again makes them line
  // up with its right edge, so this has to come after the field is placed, on every layout.
  SendMessageW(children.QueueArrows, UDM_SETBUDDY,
               reinterpret_cast<WPARAM>(children.Controls.at(Control::Queue)), 0);
  for (const Control control : {Control::Direct, Control::Verify}) {
    const int w = width(WideWindowText(children.Controls.at(control)).c_str()) + 2 * line;
    place(children.Controls.at(control), x, y, w, field);
    x += w + gap;
  }
  // Placed from the right edge inwards, so Save ends up outermost and Start innermost. Short
  // captions still get a button five lines wide.
  int buttonsRight = right;
  for (const Control control : {Control::Save, Control::Stop, Control::Start}) {
    const int w =
        std::max(width(WideWindowText(children.Controls.at(control)).c_str()) + 2 * line, 5 * line);
    place(children.Controls.at(control), buttonsRight - w, y - (button - field) / 2, w, button);
    buttonsRight -= w + gap;
  }
  y += button + gap;

  // The time-based phases' settings, a row under the run's.
  x = left;
  labelled(Control::Access, width(L"sequenziell") + 3 * line, field * 4);
  for (const Control control :
       {Control::Block, Control::Threads, Control::Seconds, Control::Mix, Control::Runs}) {
    labelled(control, width(L"00000") + line, field);
  }
  y += field + gap;

  place(children.ProgressText, left, y, right - left, line);
  y += line + gap / 2;
  place(children.Controls.at(Control::Progress), left, y, right - left, line);
  y += line + gap;

  // Worked up from the bottom: with a line of 16 and a client bottom of 600 the box is 104 high
  // and starts at 488, and its heading starts at 468.
  const int resultsHeight = line * 6 + gap;
  const int resultsTop = static_cast<int>(client.bottom) - gap - resultsHeight;
  // The chart takes what is left. In the same example it ends at 460, a gap above the heading, so
  // from y = 240 it is 220 high.
  place(children.Controls.at(Control::Chart), left, y, right - left,
        resultsTop - line - gap - y - gap / 2);
  place(children.Labels.at(Control::Results), left, resultsTop - line - gap / 2, right - left,
        line);
  place(children.Controls.at(Control::Results), left, resultsTop, right - left, resultsHeight);
}
