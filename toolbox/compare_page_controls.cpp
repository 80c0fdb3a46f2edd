/*
 * Describes the comparison page's controls in one constant table, a row per control with its kind,
 * its plain and keyed texts and whether Tab stops at it. CompareControls hands out the whole table
 * for building the page, SpecOf finds one row by its id, and AccessKey derives a row's key by way
 * of the overload for ControlEntry. Nothing here changes at run time, so the calls need no order.
 */
#include "toolbox/compare_page_controls.h"

#include <algorithm>

namespace durchsatz::toolbox {
namespace {

using C = CompareControl;
using K = ControlKind;

// The keys need only differ on the page and from the tabs ("&Einzeltest", "Pro&fil",
// "&Vergleich"): the other pages are hidden while this one is shown.
constexpr CompareControlEntry kControls[] = {
    {C::Runs, K::Lines, "", "Gespeicherte Läufe", true, "",
     "Alle gespeicherten Läufe nach Laufwerk, der neueste zuerst."},
    {C::First, K::Choice, "Erster Lauf", "Erster Lauf", true, "E&rster Lauf",
     "Der Lauf, mit dem verglichen wird, meist der ältere."},
    {C::Second, K::Choice, "Zweiter Lauf", "Zweiter Lauf", true, "&Zweiter Lauf",
     "Der Lauf, der mit dem ersten verglichen wird."},
    {C::Compare, K::Button, "Vergleichen", "Vergleichen", true, "Ver&gleichen",
     "Zeigt beide Läufe Zeile für Zeile mit den Änderungen und ihre Kurven in einem Diagramm."},
    {C::Remove, K::Button, "Ersten Lauf entfernen …", "Ersten Lauf entfernen …", true,
     "Ersten Lauf e&ntfernen …", "Entfernt nach einer Rückfrage den ersten Lauf aus dem Verlauf."},
    {C::Drive, K::Choice, "Laufwerk", "Laufwerk", true, "&Laufwerk",
     "Das Laufwerk, dessen Verlauf gezeigt wird."},
    {C::Row, K::Choice, "Messwert", "Messwert", true, "&Messwert",
     "Der Messwert, dessen Rate über die Daten der Läufe gezeigt wird."},
    {C::ShowHistory, K::Button, "Verlauf zeigen", "Verlauf zeigen", true, "Verla&uf zeigen",
     "Zeichnet die Rate des Messwerts an jedem Tag, an dem das Laufwerk gemessen wurde."},
    {C::Copy, K::Button, "Kopieren", "Kopieren", true, "&Kopieren",
     "Legt den Vergleich oder den Verlauf als Text in die Zwischenablage."},
    {C::SavePicture, K::Button, "Bild speichern …", "Bild speichern …", true, "&Bild speichern …",
     "Speichert das Diagramm mit dem Vergleich oder dem Verlauf als PNG-Bild."},
    {C::Chart, K::Chart, "", "Diagramm", false, "",
     "Die Kurven der verglichenen Läufe oder die Rate über die Daten."},
    {C::Results, K::Lines, "", "Ergebnis", true, "",
     "Der Vergleich oder der Verlauf als Text, oder warum keiner gezeigt wird."},
};

}  // namespace

std::span<const CompareControlEntry> CompareControls() { return kControls; }

// The search has no answer for a missing id: it relies on kControls holding a row for each value
// of CompareControl, as it does now. A value added to the enum needs its row too, or the
// dereference would go past the table's end.
const CompareControlEntry& SpecOf(CompareControl control) {
  return *std::find_if(std::begin(kControls), std::end(kControls),
                       [control](const CompareControlEntry& entry) { return entry.Id == control; });
}

char AccessKey(const CompareControlEntry& entry) {
  // CompareControl does not convert to Control, so the row is copied field by field and
  // Control::Start merely fills the id's place.
  return AccessKey(ControlEntry{Control::Start, entry.Kind, entry.Label, entry.AccessibleName,
                                entry.TabStop, entry.KeyedLabel, entry.Description});
}

}  // namespace durchsatz::toolbox
