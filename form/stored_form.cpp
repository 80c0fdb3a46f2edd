/*
 * Holds the main window's controls in one constant table and derives the rest from it on demand:
 * lookup by identity, the tab sequence, the room for captions and the extent of the content.
 * Nothing is stored between calls, so a changed row reaches all these results; its position must
 * keep matching its ControlId, which is checked at compile time.
 */
#include "form/stored_form.h"

#include <algorithm>
#include <array>

namespace durchsatz::form {
namespace {

using enum ControlId;

constexpr std::array<Control, kControlCount> kControls{{
    {Label1, "Label1", ControlKind::StatusLine, 8, 104, 305, 13, "Label1", -1},
    {Label2, "Label2", ControlKind::StatusLine, 8, 120, 305, 13, "Label2", -1},
    {Label3, "Label3", ControlKind::Label, 8, 53, 25, 13, "Datei", -1},
    {Label4, "Label4", ControlKind::Label, 8, 77, 29, 13, "Größe", -1},
    {Label5, "Label5", ControlKind::Label, 200, 77, 30, 13, "MByte", -1},
    {Label6, "Label6", ControlKind::Link, 152, 144, 97, 13, DURCHSATZ_WEB_ADDRESS, -1},
    {Label7, "Label7", ControlKind::Label, 8, 144, 124, 13, "Mehr auf meiner Website :", -1},
    {Button1, "Button1", ControlKind::Button, 8, 16, 145, 25, "Test starten", 0},
    {Edit1, "Edit1", ControlKind::Edit, 64, 48, 249, 21, "F:\\Temp.dat", 1, Label3},
    {Button2, "Button2", ControlKind::Button, 168, 16, 145, 25, "Temporäre Datei auswählen", 2},
    {Edit2, "Edit2", ControlKind::Edit, 64, 72, 121, 21, "200", 3, Label4},
}};

// A control is found by its identity as an index, so the table must list them in that order.
constexpr bool InIdentityOrder() {
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    if (static_cast<std::size_t>(kControls[i].Id) != i) return false;
  }
  return true;
}
static_assert(InIdentityOrder());

}  // namespace

std::span<const Control> Controls() { return kControls; }

// The identity itself is the index, with no range check; the assertion above makes the row the
// right one.
const Control& ControlOf(ControlId id) { return kControls[static_cast<std::size_t>(id)]; }

std::vector<ControlId> TabOrder() {
  std::vector<const Control*> stops;
  for (const Control& control : kControls) {
    if (control.TabOrder >= 0) stops.push_back(&control);
  }
  // Ascending by number, here Button1, Edit1, Button2, Edit2. std::sort does not keep the order of
  // equal elements, so the numbers must differ for a fixed sequence.
  std::sort(stops.begin(), stops.end(),
            [](const Control* a, const Control* b) { return a->TabOrder < b->TabOrder; });
  std::vector<ControlId> order;
  for (const Control* stop : stops) order.push_back(stop->Id);
  return order;
}

std::string_view WebAddress() { return DURCHSATZ_WEB_ADDRESS; }

std::vector<TextRoom> TextRooms() {
  constexpr int kButtonPadding = 14;  // frame and the space inside it, both sides
  constexpr int kLabelGap = 4;        // at least this much between a label and what follows
  std::vector<TextRoom> rooms;
  for (const Control& control : kControls) {
    if (control.Kind == ControlKind::Button) {
      rooms.push_back({control.Text, control.Width - kButtonPadding});
    } else if (control.Kind == ControlKind::Label) {
      for (const Control& next : kControls) {
        // Same line means exactly the same Top. Label7 at 8 and Label6 at 152 share Top 144, which
        // leaves 152 - 8 - 4 = 140 pixels; a label with nothing to its right gets no entry.
        if (next.Top == control.Top && next.Left > control.Left) {
          rooms.push_back({control.Text, next.Left - control.Left - kLabelGap});
        }
      }
    }
  }
  return rooms;
}

// The edit fields reach furthest right; the address line lies lowest, one text line high.
int ContentWidth() {
  int right = 0;
  for (const Control& control : kControls) right = std::max(right, control.Left + control.Width);
  return right;
}

int ContentHeight() {
  int bottom = 0;
  // The address line sets the result: 144 + 13 = 157.
  for (const Control& control : kControls) bottom = std::max(bottom, control.Top + control.Height);
  return bottom;
}

}  // namespace durchsatz::form
