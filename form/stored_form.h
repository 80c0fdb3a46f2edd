#pragma once

#include <cstddef>
#include <optional>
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

// The controls, in the order they are created; the stored table lists them in this order.
enum class ControlId {
  Label1,
  Label2,
  Label3,
  Label4,
  Label5,
  Label6,
  Label7,
  Button1,
  Edit1,
  Button2,
  Edit2
};
inline constexpr std::size_t kControlCount = 11;

struct Control {
  ControlId Id;
  std::string_view Name;  // Label1, Button1, ... for the toolkit's object names and messages
  ControlKind Kind;
  int Left, Top, Width, Height;  // client-area pixels; a Label's size is that of its text
  std::string_view Text;         // UTF-8
  int TabOrder;                  // -1: never takes the focus
  std::optional<ControlId> Caption = std::nullopt;  // the label that names a field
};

struct Window {
  std::string_view ClassName;    // what the system knows the window by
  int Left, Top, Width, Height;  // the outer frame, in screen pixels
};

inline constexpr Window kWindow{"TForm1", 204, 106, 336, 188};

// The controls in the order they are created.
std::span<const Control> Controls();
const Control& ControlOf(ControlId id);

// The controls that take the focus, in the order Tab goes through them.
std::vector<ControlId> TabOrder();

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
