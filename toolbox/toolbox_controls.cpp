#include "toolbox/toolbox_controls.h"

#include <algorithm>
#include <charconv>

#include "session/plan/test_plan.h"

namespace durchsatz::toolbox {
namespace {

using C = Control;
using K = ControlKind;

// A control without a visible label (the note, the bar, the picture, the result lines) is
// named for what it shows, so that a screen reader has something to call it.
constexpr ControlEntry kControls[] = {
    {C::Drive, K::Choice, "Laufwerk", "Laufwerk", true},
    {C::File, K::Edit, "Datei", "Datei", true},
    {C::ChooseFile, K::Button, "Wählen …", "Wählen …", true},
    {C::Size, K::Edit, "Größe", "Größe", true},
    {C::Queue, K::Number, "Anfragen", "Anfragen", true},
    {C::Direct, K::Check, "Direkt", "Direkt", true},
    {C::Verify, K::Check, "Prüfen", "Prüfen", true},
    {C::Start, K::Button, "Start", "Start", true},
    {C::Stop, K::Button, "Stopp", "Stopp", true},
    {C::Save, K::Button, "Speichern …", "Speichern …", true},
    {C::MemoryNote, K::Note, "", "Hinweis zum Laufwerk", false},
    {C::Progress, K::ProgressBar, "", "Fortschritt", false},
    {C::Chart, K::Chart, "", "Verlauf der Rate", false},
    {C::Results, K::Lines, "", "Ergebnis", true},
};

}  // namespace

std::span<const ControlEntry> Controls() { return kControls; }

const ControlEntry& SpecOf(Control control) {
  return *std::find_if(std::begin(kControls), std::end(kControls),
                       [control](const ControlEntry& entry) { return entry.Id == control; });
}

std::optional<int> RequestsFromText(std::string_view text) {
  int count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (count < kQueueLimit.Least || count > kQueueLimit.Most) return std::nullopt;
  return count;
}

}  // namespace durchsatz::toolbox
