#pragma once

#include <span>
#include <string_view>
#include <vector>

// The main window's stored form: every control with its place, size, text and tab order, in
// pixels for a screen of 96 dots per inch. Written once, without a toolkit, so that the Qt
// window and the Win32 window are built from the same table.
namespace durchsatz::form {

enum class ControlKind {
  Button,
  Edit,
  Label,       // sized to its text
  StatusLine,  // fixed size, drawn by the program; the run writes it
  Link,        // a label in blue with the hand pointer that reports a click
};

struct Control {
  std::string_view Name;  // Label1, Button1, ...
  ControlKind Kind;
  int Left, Top, Width, Height;  // client-area pixels; a Label's size is that of its text
  std::string_view Text;         // UTF-8
  int TabOrder;                  // -1: never takes the focus
};

struct Window {
  std::string_view ClassName;
  int Left, Top, Width, Height;  // the outer frame, in screen pixels
};

inline constexpr Window kWindow{"TForm1", 204, 106, 336, 188};

// The controls in the order they are created.
std::span<const Control> Controls();

// The author's web address (a build setting), shown by Label6 and opened by its click.
std::string_view WebAddress();

// The room a text has where the window's font is wider than the one the form was drawn with:
// a button's caption inside its frame and padding; a label's up to the next control on its
// line. A window narrows its font until every text fits its room.
struct TextRoom {
  std::string_view Text;
  int Pixels;
};
std::vector<TextRoom> TextRooms();

// Right and bottom edge of the controls: below this the window scrolls instead of cutting.
int ContentWidth();
int ContentHeight();

}  // namespace durchsatz::form
