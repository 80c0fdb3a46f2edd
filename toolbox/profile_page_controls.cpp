#include "toolbox/profile_page_controls.h"

#include <algorithm>

namespace durchsatz::toolbox {
namespace {

using C = ProfileControl;
using K = ControlKind;

// The keys need only differ on the page and from its tab: Qt and Windows give a key to the
// visible controls only, and the window's other test is hidden while the page is shown.
constexpr ProfileControlEntry kControls[] = {
    {C::Preset, K::Choice, "Voreinstellung", "Voreinstellung", true, "&Voreinstellung",
     "Wählt die Zeilen der Tabelle: Standard, NVMe oder Alltag."},
    {C::TestSize, K::Edit, "Testgröße", "Testgröße", true, "&Testgröße",
     "Größe der Testdatei in MByte."},
    {C::Passes, K::Number, "Durchgänge", "Durchgänge", true, "&Durchgänge",
     "Wie oft jede Zeile gemessen wird; die Tabelle zeigt den Median."},
    {C::Seconds, K::Edit, "Sekunden", "Sekunden", true, "&Sekunden",
     "Wie lange jede Phase misst, in Sekunden."},
    {C::Best, K::Check, "Bestwert", "Bestwert", true, "&Bestwert",
     "Zeigt statt des Medians den besten Wert aus allen Durchgängen."},
    {C::Direct, K::Check, "Direkt", "Direkt", true, "Di&rekt",
     "Schreibt und liest am Seitencache des Systems vorbei."},
    {C::Transfers, K::Choice, "Messen", "Messen", true, "&Messen",
     "Misst Lesen und Schreiben, nur Lesen oder nur Schreiben."},
    {C::StartAll, K::Button, "Alle starten", "Alle starten", true, "&Alle starten",
     "Misst alle Zeilen der Tabelle auf der Testdatei und löscht sie danach."},
    {C::Stop, K::Button, "Stopp", "Stopp", true, "St&opp",
     "Bricht die laufende Messung ab und löscht die Testdatei."},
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

}  // namespace

std::span<const ProfileControlEntry> ProfileControls() { return kControls; }

const ProfileControlEntry& SpecOf(ProfileControl control) {
  return *std::find_if(std::begin(kControls), std::end(kControls),
                       [control](const ProfileControlEntry& entry) { return entry.Id == control; });
}

char AccessKey(const ProfileControlEntry& entry) {
  return AccessKey(ControlEntry{Control::Start, entry.Kind, entry.Label, entry.AccessibleName,
                                entry.TabStop, entry.KeyedLabel, entry.Description});
}

}  // namespace durchsatz::toolbox
