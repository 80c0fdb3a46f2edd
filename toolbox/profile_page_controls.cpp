/*
 * Holds the profile page's controls as one constant table, giving each its kind, captions, tab
 * stop, access key and help text, and answers lookups on it. ProfileControls hands out the whole
 * table and SpecOf one entry found by its Id, both referring to the same storage, which never
 * changes at run time. The rows' starts are reached by arithmetic on the enum: RowStart turns a
 * row index into its control and RowOfStart turns it back. AccessKey relies on RowOfStart to tell
 * these buttons from the other controls. RowStartLabel builds a start's caption from a row's name,
 * with the same '&' notation as the table.
 */
#include "toolbox/profile_page_controls.h"

#include <algorithm>

namespace durchsatz::toolbox {
namespace {

using C = ProfileControl;
using K = ControlKind;

// A row's start shows the row's name once the table has its rows (RowStartLabel).
constexpr const char* kRowStartDescription =
    "Misst nur diese Zeile mit den Einstellungen der Seite; die anderen Zeilen bleiben, wie sie "
    "sind.";

// The keys need only differ on the page and from the tabs ("&Einzeltest", "Pro&fil",
// "&Vergleich"), which keep theirs on every page: Qt and Windows give a key to the visible
// controls only, and the window's other pages are hidden while this one is shown.
constexpr ProfileControlEntry kControls[] = {
    {C::Preset, K::Choice, "Voreinstellung", "Voreinstellung", true, "Vorei&nstellung",
     "Wählt die Zeilen der Tabelle: Standard, NVMe, Alltag oder eigene Zeilen."},
    {C::OwnRows, K::Edit, "Eigene Zeilen", "Eigene Zeilen", true, "Eigene &Zeilen",
     "Die eigenen Zeilen, durch Kommas getrennt: SEQ oder RND, die Blockgröße, Q und die "
     "Anfragen zugleich, T und die Threads, etwa SEQ1M Q8T1 oder RND4K Q32T1."},
    {C::TestSize, K::Edit, "Testgröße", "Testgröße", true, "&Testgröße",
     "Größe der Testdatei in MByte."},
    {C::Passes, K::Number, "Durchgänge", "Durchgänge", true, "&Durchgänge",
     "Wie oft jede Zeile gemessen wird; die Tabelle zeigt den Median."},
    {C::Seconds, K::Edit, "Sekunden", "Sekunden", true, "&Sekunden",
     "Wie lange jede Phase misst, in Sekunden."},
    {C::Pause, K::Edit, "Pause", "Pause", true, "&Pause",
     "Sekunden Ruhe zwischen zwei Phasen, damit die vorige nicht in die nächste nachwirkt."},
    {C::Best, K::Check, "Bestwert", "Bestwert", true, "&Bestwert",
     "Zeigt statt des Medians den besten Wert aus allen Durchgängen."},
    {C::Direct, K::Check, "Direkt", "Direkt", true, "Di&rekt",
     "Schreibt und liest am Seitencache des Systems vorbei."},
    {C::Transfers, K::Choice, "Messen", "Messen", true, "&Messen",
     "Misst Lesen und Schreiben, nur Lesen oder nur Schreiben."},
    {C::Mixed, K::Check, "Gemischte Zeile", "Gemischte Zeile", true, "&Gemischte Zeile",
     "Misst dazu die letzte Zeile mit Lese- und Schreibanfragen zugleich."},
    {C::MixShare, K::Edit, "Leseanteil", "Leseanteil", true, "&Leseanteil",
     "Der Anteil der Lesezugriffe in der gemischten Zeile, in Prozent."},
    {C::StartAll, K::Button, "Alle starten", "Alle starten", true, "&Alle starten",
     "Misst alle Zeilen der Tabelle auf der Testdatei und löscht sie danach."},
    {C::Stop, K::Button, "Stopp", "Stopp", true, "St&opp",
     "Bricht die laufende Messung ab und löscht die Testdatei."},
    {C::RowStart1, K::Button, "Zeile 1 starten", "Zeile 1 starten", true, "Zeile &1 starten",
     kRowStartDescription},
    {C::RowStart2, K::Button, "Zeile 2 starten", "Zeile 2 starten", true, "Zeile &2 starten",
     kRowStartDescription},
    {C::RowStart3, K::Button, "Zeile 3 starten", "Zeile 3 starten", true, "Zeile &3 starten",
     kRowStartDescription},
    {C::RowStart4, K::Button, "Zeile 4 starten", "Zeile 4 starten", true, "Zeile &4 starten",
     kRowStartDescription},
    {C::RowStart5, K::Button, "Zeile 5 starten", "Zeile 5 starten", true, "Zeile &5 starten",
     kRowStartDescription},
    {C::RowStart6, K::Button, "Zeile 6 starten", "Zeile 6 starten", true, "Zeile &6 starten",
     kRowStartDescription},
    {C::RowStart7, K::Button, "Zeile 7 starten", "Zeile 7 starten", true, "Zeile &7 starten",
     kRowStartDescription},
    {C::RowStart8, K::Button, "Zeile 8 starten", "Zeile 8 starten", true, "Zeile &8 starten",
     kRowStartDescription},
    {C::RowStart9, K::Button, "Zeile 9 starten", "Zeile 9 starten", true, "Zeile &9 starten",
     kRowStartDescription},
    {C::Copy, K::Button, "Kopieren", "Kopieren", true, "&Kopieren",
     "Legt die Tabelle mit Laufwerk, Datum und Einstellungen als Text in die Zwischenablage."},
    {C::SavePicture, K::Button, "Bild speichern …", "Bild speichern …", true, "B&ild speichern …",
     "Speichert die Tabelle mit Laufwerk, Datum und Einstellungen als PNG-Bild."},
    {C::CacheNote, K::Note, "", "Hinweis zum Seitencache", false, "",
     "Sagt, wenn ohne Direkt der Seitencache die Werte bestimmen kann."},
    {C::Progress, K::Note, "", "Fortschritt", false, "",
     "Welche Zeile gerade misst und in welchem Durchgang."},
    {C::Table, K::Lines, "", "Tabelle", false, "",
     "Jede Zeile mit Lesen und Schreiben in MiB/s, IOPS und Latenz in µs."},
    {C::Results, K::Lines, "", "Ergebnis", true, "",
     "Die ganze Tabelle als Text mit Laufwerk, Datum und Einstellungen, oder der Fehler."},
};

// RowStart and RowOfStart add and subtract enum values, so a value slipped in between the first
// and the last start would shift the rows. Only the distance between the two ends is checked here;
// the starts between them must be kept in ascending order by hand.
static_assert(static_cast<std::size_t>(C::RowStart9) ==
                  static_cast<std::size_t>(C::RowStart1) + kRowStarts - 1,
              "the rows' starts follow each other");

}  // namespace

// The span refers to the static table, so it stays valid for the program's life and lists the
// entries in the order written above.
std::span<const ProfileControlEntry> ProfileControls() { return kControls; }

// A linear search by Id, where the first match wins. The result is dereferenced without a check
// for the end, so a new ProfileControl needs its entry in kControls before it is passed here. The
// reference stays valid for the program's life.
const ProfileControlEntry& SpecOf(ProfileControl control) {
  return *std::find_if(std::begin(kControls), std::end(kControls),
                       [control](const ProfileControlEntry& entry) { return entry.Id == control; });
}

// Gives the character after the '&', or whatever the ControlEntry overload finds for controls
// other than the rows' starts.
char AccessKey(const ProfileControlEntry& entry) {
  if (RowOfStart(entry.Id)) {
    const std::string_view keyed = entry.KeyedLabel;
    const std::size_t mark = keyed.find('&');
    // "Zeile &3 starten" gives '3'. A label without '&', or with it as the last character, gives
    // 0; the second test also keeps the index inside the label.
    return mark == std::string_view::npos || mark + 1 == keyed.size() ? 0 : keyed[mark + 1];
  }
  // The argument is a ControlEntry, so this calls the other overload and does not recurse.
  // Control::Start merely fills the id field, the same for every control passed on; the kind,
  // texts and tab stop are the entry's own.
  return AccessKey(ControlEntry{Control::Start, entry.Kind, entry.Label, entry.AccessibleName,
                                entry.TabStop, entry.KeyedLabel, entry.Description});
}

// Row 0 gives RowStart1 and row 8 gives RowStart9. The row is not checked: the caller keeps it
// below kRowStarts, as a larger one yields a value that is no row's start.
ProfileControl RowStart(std::size_t row) {
  return static_cast<ProfileControl>(static_cast<std::size_t>(C::RowStart1) + row);
}

// The inverse of RowStart, which also serves as the test for whether a control is a row's start at
// all: RowStart3 gives 2, Copy gives std::nullopt.
std::optional<std::size_t> RowOfStart(ProfileControl control) {
  const auto at = static_cast<std::size_t>(control);
  const auto first = static_cast<std::size_t>(C::RowStart1);
  // Both bounds are tested before the subtraction, because the values are unsigned and a control
  // ahead of RowStart1 would otherwise wrap to a huge row.
  if (at < first || at >= first + kRowStarts) return std::nullopt;
  return at - first;
}

// Row 2 named "RND4K Q32T1" gives "&3 RND4K Q32T1 starten": rows count from 0, captions from 1.
// The key is the single character after '&', so it is distinct for rows 0 to 8 only; row 9 would
// give "&10" and share '1' with row 0. The name is inserted unchanged, so an '&' in it would stay
// in the caption as a second mark.
std::string RowStartLabel(std::size_t row, std::string_view rowName) {
  return "&" + std::to_string(row + 1) + " " + std::string(rowName) + " starten";
}

}  // namespace durchsatz::toolbox
