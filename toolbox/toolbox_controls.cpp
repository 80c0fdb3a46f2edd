/*
 * Holds the fixed table that describes the window's controls and the small functions that read it.
 * Controls() hands out the whole table and SpecOf() one row of it, both as views of the same
 * constant data, so nothing is copied or changed at run time. AccessKey() derives a control's key
 * from the '&' in its row's keyed label, so the key is not stored a second time.
 * RequestsFromText() stands apart from the table: it turns typed text into a request count, and
 * the settings reader uses it too, so a count in the settings file meets the same rule.
 */
#include "toolbox/toolbox_controls.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "session/plan/test_plan.h"

namespace durchsatz::toolbox {
namespace {

using C = Control;
using K = ControlKind;

// A control without a visible label (the note, the bar, the picture, the result lines) is
// named for what it shows, so that a screen reader has something to call it.
// Access keys are ASCII letters, each once in the window: the first letter where it is free.
constexpr ControlEntry kControls[] = {
    {C::Drive, K::Choice, "Laufwerk", "Laufwerk", true, "&Laufwerk",
     "Wählt das Laufwerk, auf dem die Testdatei angelegt wird."},
    {C::File, K::Edit, "Datei", "Datei", true, "Da&tei",
     "Pfad der Testdatei, die geschrieben, gelesen und danach gelöscht wird."},
    {C::ChooseFile, K::Button, "Wählen …", "Wählen …", true, "&Wählen …",
     "Öffnet den Dateidialog, um die Testdatei zu wählen."},
    {C::Size, K::Edit, "Größe", "Größe", true, "&Größe",
     "Größe der Testdatei in MByte, oder „frei“ für den freien Platz."},
    {C::Queue, K::Number, "Anfragen", "Anfragen", true, "&Anfragen",
     "Wie viele Anfragen zugleich an das Laufwerk gehen."},
    {C::Direct, K::Check, "Direkt", "Direkt", true, "&Direkt",
     "Schreibt und liest am Seitencache des Systems vorbei."},
    {C::Verify, K::Check, "Prüfen", "Prüfen", true, "&Prüfen",
     "Schreibt nicht komprimierbare Daten und prüft beim Lesen jeden Sektor."},
    {C::Access, K::Choice, "Zugriff", "Zugriff", true, "&Zugriff",
     "Liest und schreibt die Blöcke der Reihe nach oder an zufälligen Stellen."},
    {C::Block, K::Edit, "Block", "Block", true, "&Block",
     "Größe einer Anfrage, 512 Bytes bis 64M in Vielfachen von 512, etwa „4K“ oder „1M“."},
    {C::Threads, K::Edit, "Threads", "Threads", true, "T&hreads",
     "Wie viele Threads zugleich Anfragen stellen, jeder mit „Anfragen“ Anfragen."},
    {C::Seconds, K::Edit, "Sekunden", "Sekunden", true, "Se&kunden",
     "Wie lange jede Phase läuft; leer, um einmal über die Datei zu lesen und zu schreiben."},
    {C::Mix, K::Edit, "Mischung", "Mischung", true, "&Mischung",
     "Anteil der Lesezugriffe in Prozent für eine dritte, gemischte Phase; leer für keine."},
    {C::Runs, K::Edit, "Läufe", "Läufe", true, "Lä&ufe",
     "Wie oft die Messung läuft; danach stehen Minimum, Median und Maximum der Raten da."},
    {C::Start, K::Button, "Start", "Start", true, "&Start",
     "Startet die Messung: schreibt die Testdatei, liest sie und löscht sie."},
    {C::Stop, K::Button, "Stopp", "Stopp", true, "St&opp",
     "Bricht die laufende Messung ab und löscht die Testdatei."},
    {C::Save, K::Button, "Speichern …", "Speichern …", true, "Spei&chern …",
     "Speichert Verlauf (CSV), Bild (SVG) und Ergebnis (JSON) der letzten Messung."},
    {C::MemoryNote, K::Note, "", "Hinweis zum Laufwerk", false, "",
     "Sagt, wenn die Testdatei im Arbeitsspeicher statt auf einem Datenträger liegt."},
    {C::Progress, K::ProgressBar, "", "Fortschritt", false, "",
     "Phase, Anteil und verbleibende Zeit der laufenden Messung."},
    {C::Chart, K::Chart, "", "Verlauf der Rate", false, "",
     "Die Rate beider Phasen über der Position in der Testdatei."},
    {C::Results, K::Lines, "", "Ergebnis", true, "",
     "Dauer und Rate jeder Phase, das Ergebnis der Prüfung und jede Fehlermeldung."},
};

}  // namespace

std::span<const ControlEntry> Controls() { return kControls; }

// Searches the rows in order and dereferences the hit without comparing it to the end, so each
// Control value must have a row: a new enumerator needs its entry in kControls. The reference
// stays valid for the whole program, since the table is static.
const ControlEntry& SpecOf(Control control) {
  return *std::find_if(std::begin(kControls), std::end(kControls),
                       [control](const ControlEntry& entry) { return entry.Id == control; });
}

// Takes the byte after the first '&' and lowers it: "Da&tei" gives 't', "&Größe" gives 'g'. An
// empty label, as the note and the chart have, gives 0.
char AccessKey(const ControlEntry& entry) {
  const std::string_view keyed = entry.KeyedLabel;
  const std::size_t mark = keyed.find('&');
  // A '&' at the very end has no byte after it to read.
  if (mark == std::string_view::npos || mark + 1 == keyed.size()) return 0;
  // std::isalpha is undefined for negative values other than EOF, and the bytes of a UTF-8 umlaut
  // are negative where char is signed.
  const auto letter = static_cast<unsigned char>(keyed[mark + 1]);
  // The second test keeps the result ASCII even under a locale that counts higher bytes as
  // letters.
  if (std::isalpha(letter) == 0 || letter >= 0x80) return 0;
  return static_cast<char>(std::tolower(letter));
}

std::optional<int> RequestsFromText(std::string_view text) {
  int count = 0;
  // std::from_chars skips no blanks and takes no plus sign, so " 8" and "+8" fail; empty or
  // overflowing text sets the error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // Parsing stops at the first byte that is no digit, so "8x" yields 8 without an error; only the
  // end pointer shows the rest.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Both limits are themselves allowed. SettingsText writes a count under the same bounds, so what
  // it writes is accepted here.
  if (count < kQueueLimit.Least || count > kQueueLimit.Most) return std::nullopt;
  return count;
}

}  // namespace durchsatz::toolbox
