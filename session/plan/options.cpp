/*
 * Turns the words of a call into a CommandLine and writes the text of --help, both from one table
 * of option rows. ParseOptions walks the words once: a row's handler writes into the plan or the
 * history request, the other words are collected as positional, and combinations are checked only
 * after the last word. Error holds a usage error as one sentence, and the code here sets it only
 * while it is still empty, so the first mistake is the one reported. TakeFieldValue sends a single
 * window field through the same rows, which keeps limits and wording alike in both places. The
 * table is built anew for each use, so there is no state shared between calls.
 */
#include "session/plan/options.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "bench/run.h"
#include "session/plan/access_options.h"
#include "session/plan/option_table.h"
#include "session/plan/profile_presets.h"
#include "session/plan/text_wrap.h"
#include "session/plan/threshold_options.h"

namespace durchsatz {
namespace {

// Two headers each hold this default; the build stops here when only one of them is changed.
static_assert(kSizeLimit.Default == kDefaultTestSize, "the command line's default is the window's");

// Returns a string of its own, so the result may outlive the text that the view points to.
std::string Quoted(std::string_view text) { return "„" + std::string(text) + "“"; }

// What the options and the time format rest on, in the words of the system at hand.
struct SystemWords {
  // Completes "Die Dauer folgt dem Zeitformat ..." in HelpText, so both variants have to be in the
  // genitive.
  const char* TimeFormat;
  const char* Flush;
  // An infinitive phrase that stands right after "in beiden Phasen" in the help of --direct.
  const char* Bypass;
  // Used between "mit --profile" and "lesen und schreiben" in the help of --cache, so it has to
  // stay an adverbial phrase without a verb.
  const char* Through;
  const char* Past;
  // The meaning of exit status 143 in HelpText; the code is listed on both systems, only its cause
  // is worded differently.
  const char* Terminated;
  // Begins with the verb because it follows "Zwischen den Phasen" in the help of --verify and has
  // to continue that sentence.
  const char* ReadFromMedium;
  const char* HistoryFile;
};
#ifdef _WIN32
// The values are matched to the fields by position. All fields have the same type, so two swapped
// strings would still compile and only show up as wrong sentences in the help.
constexpr SystemWords kSystem{"der Region in den Windows-Einstellungen",
                              "FlushFileBuffers",
                              "den Cache des Systems umgehen",
                              "über den Cache des Systems",
                              "am Cache des Systems vorbei",
                              "mit Strg+Untbr oder beim Schließen der Konsole beendet",
                              "wird die Datei geschrieben (FlushFileBuffers) und am Cache des "
                              "Systems vorbei gelesen",
                              "%LOCALAPPDATA%\\Durchsatz\\verlauf.jsonl"};
#else
// Has to keep the same order and the same grammar as the Windows variant, since the sentences
// around the words are shared by both systems.
constexpr SystemWords kSystem{"der Spracheinstellung (LC_TIME)",
                              "fdatasync",
                              "den Seitencache umgehen (O_DIRECT)",
                              "über den Seitencache",
                              "am Seitencache vorbei (O_DIRECT)",
                              "mit SIGTERM beendet",
                              "wird die Datei geschrieben (fdatasync) und aus dem Seitencache "
                              "entfernt (posix_fadvise)",
                              "$XDG_DATA_HOME/durchsatz/verlauf.jsonl, sonst "
                              "~/.local/share/durchsatz/verlauf.jsonl"};
#endif

// One of the history's actions instead of a test; a call asks for one at most.
void AskHistory(CommandLine& call, HistoryRequest::Action action, std::string run) {
  // Any action already asked for counts, so --history given twice is refused just like --history
  // with --forget. An error found earlier keeps its place.
  if (call.History.What != HistoryRequest::Action::None && call.Error.empty()) {
    call.Error = "„--history“, „--compare“ und „--forget“ schließen einander aus.";
  }
  // Written even after a clash. That has no effect on the run's choice, because ParseOptions
  // returns on an error before it looks at the action.
  call.History.What = action;
  call.History.First = std::move(run);
}

// A history's action takes no test file; --compare takes its second run where a test's file
// would stand.
void TakeHistoryPositional(CommandLine& call, const std::vector<std::string>& positional) {
  // Called only while Error is empty, so the branches below may assign it without a test.
  const bool compare = call.History.What == HistoryRequest::Action::Compare;
  // Serves both as the number of words allowed and as the index of the first surplus one. For
  // "--compare 1 2 3" the option itself took "1", positional holds "2" and "3", and positional[1],
  // the "3", is the word named in the error.
  const std::size_t wanted = compare ? 1 : 0;
  if (!call.History.KeepRun) {
    call.Error = "„--no-history“ gilt nur für einen Test.";
  } else if (compare && positional.empty()) {
    call.Error = "„--compare“ erwartet zwei Läufe, etwa „--compare 1 2“.";
  } else if (positional.size() > wanted) {
    call.Error = "Zu viele Angaben ab " + Quoted(positional[wanted]) + ".";
  } else if (compare) {
    // Reached with exactly one positional word: the empty list and a longer one were both turned
    // away above.
    call.History.Second = positional[0];
  }
}

// A demand's own usage error, where the table's kinds cannot word it.
void Demand(CommandLine& call, std::string error) {
  // The handler of a demand passes its result here unconditionally; an empty string leaves an
  // empty Error empty, so success needs no case of its own.
  if (call.Error.empty()) call.Error = std::move(error);
}

// Takes the accepted words of --preset from the presets themselves, so that a new preset is
// accepted and described in the help without a change here.
std::vector<std::string> PresetWords() {
  std::vector<std::string> words;
  for (const ProfilePreset& preset : ProfilePresets()) words.emplace_back(preset.Word);
  return words;
}

// "„standard“ (SEQ1M Q8T1, …, die Vorgabe), „nvme“ (…) oder „alltag“ (…)"
std::string PresetHelp() {
  const std::vector<ProfilePreset>& presets = ProfilePresets();
  std::string help;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    // The last entry is joined with "oder", those between with a comma. With three presets, i = 1
    // gets ", " and i = 2 gets " oder ", as 2 + 1 equals the size.
    if (i > 0) help += i + 1 == presets.size() ? " oder " : ", ";
    help += Quoted(presets[i].Word) + " (";
    for (std::size_t row = 0; row < presets[i].Rows.size(); ++row) {
      help += (row > 0 ? ", " : "") + ProfileRowName(presets[i].Rows[row]);
    }
    // The first preset is marked as the default; PresetNamed falls back to the same first entry,
    // so reordering the presets changes both together.
    help += i == 0 ? ", die Vorgabe)" : ")";
  }
  return help;
}

// Every option, in the order --help lists them. A new option is one row here.
std::vector<OptionRow> Options() {
  using V = const OptionValue&;
  // The handlers capture nothing and write only to the CommandLine they are given, so the same row
  // serves a whole call as well as a single window field. Designated initializers have to follow
  // the order in which OptionRow declares its members, also in a new row.
  return {
      {.Name = "--sync",
       .Take = [](CommandLine& c, V) { c.Plan.Sync = true; },
       .Help = std::string("die Daten nach dem letzten Block auf den Datenträger schreiben "
                           "lassen (") +
               kSystem.Flush + "); das zählt zur Schreibzeit"},
      {.Name = "--direct",
       .Take = [](CommandLine& c, V) { c.Plan.Direct = true; },
       .Help = std::string("in beiden Phasen ") + kSystem.Bypass},
      {.Name = "--cache",
       .Take = [](CommandLine& c, V) { c.Plan.CacheAsked = true; },
       .Help = std::string("mit --profile ") + kSystem.Through +
               " lesen und schreiben, den --profile sonst umgeht; ohne --profile die Vorgabe"},
      {.Name = "--runs",
       .Kind = ValueKind::Count,
       .ValueName = "N",
       .Least = kRunsLimit.Least,
       .Most = kRunsLimit.Most,
       .Take =
           [](CommandLine& c, V v) {
             // RunsGiven tells a typed "--runs 1" from the silent default of 1, which matters
             // because a profile has a default of its own, 3 passes. The bounds of this row are
             // those of plain tests, up to 10000, not the profile's 1 to 9.
             c.Plan.Runs = static_cast<int>(v.Number);
             c.Plan.RunsGiven = true;
           },
       .Help = "N vollständige Tests ausführen (" + RangeText(kRunsLimit) +
               ") und danach Minimum, Median und Maximum der Raten ausgeben; mit --profile N "
               "Durchgänge (" +
               RangeText(kProfileRunsLimit) + ", Vorgabe " +
               std::to_string(kProfileRunsLimit.Default) +
               "), die Tabelle zeigt je Zelle den Median"},
      {.Name = "--queue",
       .Kind = ValueKind::Count,
       .ValueName = "N",
       .Least = kQueueLimit.Least,
       .Most = kQueueLimit.Most,
       .Take = [](CommandLine& c, V v) { c.Plan.QueueDepth = static_cast<int>(v.Number); },
       .Help = "N Anfragen zu je 1 MByte gleichzeitig laufen lassen (" + RangeText(kQueueLimit) +
               ", Vorgabe " + std::to_string(kQueueLimit.Default) +
               "). Das zählt bei Datenträgern, die mehrere Anfragen zugleich bedienen (SSD, NVMe, "
               "virtuelle Platten), vor allem mit --direct; über den Seitencache ändert es "
               "wenig."},
      {.Name = "--data",
       .Kind = ValueKind::Word,
       .ValueName = "ART",
       .Words = {"zero", "random"},
       .Take =
           [](CommandLine& c, V v) {
             // Both flags are written each time, so the last --data wins: after "--data zero
             // --data random" ZeroDataAsked is false again and --verify finds no conflict.
             c.Plan.RandomData = v.Text == "random";
             c.Plan.ZeroDataAsked = v.Text == "zero";
           },
       .Help = "was geschrieben wird: „zero“ (Nullbytes, die Vorgabe) oder „random“: jeder "
               "Sektor zu 512 Bytes trägt seine Lage, der Rest sind Zufallsdaten, die sich "
               "weder komprimieren noch deduplizieren lassen; das Erzeugen zählt zur "
               "Schreibzeit"},
      {.Name = "--verify",
       .Take = [](CommandLine& c, V) { c.Plan.Verify = true; },
       .Help = std::string("mit „--data random“ schreiben und beim Lesen jeden Sektor prüfen: "
                           "unversehrt, verändert, überschrieben (mit den Daten einer anderen "
                           "Stelle, wie bei gefälschten Datenträgern) oder verloren. Zwischen "
                           "den Phasen ") +
               kSystem.ReadFromMedium +
               ", damit vom Datenträger gelesen wird; das Prüfen zählt zur Lesezeit"},
      {.Name = "--json",
       .Take = [](CommandLine& c, V) { c.Plan.Json = true; },
       .Help = "das Ergebnis als ein JSON-Objekt ausgeben"},
      {.Name = "--overwrite",
       .Take = [](CommandLine& c, V) { c.Plan.Overwrite = true; },
       .Help = "eine DATEI, die schon Daten enthält, überschreiben und löschen"},
      {.Name = "--trace",
       .Kind = ValueKind::FileName,
       .ValueName = "DATEI",
       .Take = [](CommandLine& c, V v) { c.Plan.TracePath = v.Text; },
       .Help = "den Verlauf der Rate als CSV-Datei schreiben: je Abschnitt von --interval "
               "Sekunden Phase, Beginn, Ende, MByte bis dahin und MByte/s"},
      {.Name = "--interval",
       .Kind = ValueKind::Seconds,
       .ValueName = "SEKUNDEN",
       .Least = kIntervalLimit.Least,
       .Most = kIntervalLimit.Most,
       .Take =
           [](CommandLine& c, V v) {
             // The flag keeps a typed 0.5 distinguishable from the default, which has the same
             // value.
             c.Plan.IntervalSeconds = v.Number;
             c.Plan.IntervalGiven = true;
           },
       .Help = "die Länge eines Abschnitts, " + RangeText(kIntervalLimit) + "; die Vorgabe ist " +
               GermanNumber(kIntervalLimit.Default)},
      {.Name = "--plot",
       .Kind = ValueKind::FileName,
       .ValueName = "DATEI.svg",
       .Take = [](CommandLine& c, V v) { c.Plan.PlotPath = v.Text; },
       .Help = "den Verlauf beider Phasen als Bild (SVG) zeichnen: MByte/s über der Position in "
               "der Datei. Mit diesen drei Optionen sagt eine Zeile nach den Ergebnissen, wo und "
               "wie weit die Rate auf Dauer einbricht"},
      {.Name = "--access",
       .Kind = ValueKind::Word,
       .ValueName = "ART",
       .Words = {"sequential", "random"},
       .Take = [](CommandLine& c, V v) { c.Plan.RandomAccess = v.Text == "random"; },
       .Help = "„sequential“ (die Vorgabe) oder „random“: Blöcke an zufälligen Stellen, jeder "
               "einmal, bevor einer ein zweites Mal drankommt. Vor zufälligen Zugriffen wird die "
               "Datei ganz angelegt (ohne Zeitmessung); jede Phase läuft dann --seconds "
               "Sekunden"},
      {.Name = "--block",
       .Kind = ValueKind::Bytes,
       .ValueName = "GRÖSSE",
       .Least = static_cast<double>(kBlockLimit.Least),
       .Most = static_cast<double>(kBlockLimit.Most),
       .Take =
           [](CommandLine& c, V v) {
             // The number arrives as a floating-point value. The upper limit of 64 MiB, 67108864,
             // is far below 2^53, so byte counts in this range are exact and the cast back loses
             // nothing.
             c.Plan.BlockBytes = static_cast<std::int64_t>(v.Number);
             c.Plan.BlockGiven = true;
           },
       .Help = "die Größe einer Anfrage, " + BytesText(static_cast<double>(kBlockLimit.Least)) +
               " bis " + BytesText(static_cast<double>(kBlockLimit.Most)) +
               " in Vielfachen von 512, mit K und M (4K, 1M); die Vorgabe ist " +
               BytesText(static_cast<double>(kBlockLimit.Default))},
      {.Name = "--threads",
       .Kind = ValueKind::Count,
       .ValueName = "N",
       .Least = kThreadsLimit.Least,
       .Most = kThreadsLimit.Most,
       .Take = [](CommandLine& c, V v) { c.Plan.Threads = static_cast<int>(v.Number); },
       .Help = "N Threads (" + RangeText(kThreadsLimit) + "), jeder mit --queue Anfragen zugleich"},
      {.Name = "--seconds",
       .Kind = ValueKind::Seconds,
       .ValueName = "S",
       .Least = kSecondsLimit.Least,
       .Most = kSecondsLimit.Most,
       .Take =
           [](CommandLine& c, V v) {
             // The value alone cannot say whether the option was used: "--seconds 5" equals the
             // default, yet it asks for timed phases where a plain sequential run would go once
             // over the file.
             c.Plan.Seconds = v.Number;
             c.Plan.SecondsGiven = true;
           },
       .Help = "jede Phase S Sekunden lang (" + RangeText(kSecondsLimit) +
               ") statt einmal über die Datei; zufällige Zugriffe laufen ohne sie " +
               GermanNumber(kSecondsLimit.Default) + " Sekunden"},
      {.Name = "--mix",
       .Kind = ValueKind::Count,
       .ValueName = "P",
       .Least = kMixLimit.Least,
       .Most = kMixLimit.Most,
       .Expected = "den Anteil der Lesezugriffe in Prozent",
       .Take = [](CommandLine& c, V v) { c.Plan.MixReadPercent = static_cast<int>(v.Number); },
       .Help = "dazu eine gemischte Phase mit P % Lese- und sonst Schreibzugriffen (" +
               RangeText(kMixLimit) + ")"},
      {.Name = "--profile",
       .Take = [](CommandLine& c, V) { c.Plan.Profile = true; },
       .Help = "die vier Zeilen, die Testberichte vergleichen: SEQ1M Q8T1, SEQ1M Q1T1, RND4K "
               "Q32T1 und RND4K Q1T1, je Lesen und Schreiben für --seconds Sekunden, " +
               std::string(kSystem.Past) + " (außer mit --cache), auf einer Testdatei von " +
               std::to_string(kProfileBlocks) +
               " MByte, wenn GRÖSSE nichts anderes sagt. Ausgegeben werden MByte/s, IOPS und die "
               "Latenz der Anfragen in µs (Mittel, p50, p90, p99, p99,9, "
               "Maximum)"},
      {.Name = "--preset",
       .Kind = ValueKind::Word,
       .ValueName = "NAME",
       .Words = PresetWords(),
       .Take =
           [](CommandLine& c, V v) {
             // A preset implies --profile, so "--preset nvme" is enough. PresetGiven records that
             // the word was typed, as "standard" is also what the plan holds without the option.
             c.Plan.Preset = v.Text;
             c.Plan.PresetGiven = true;
             c.Plan.Profile = true;
           },
       .Help = "--profile mit den Zeilen einer Voreinstellung: " + PresetHelp()},
      {.Name = "--best",
       .Take = [](CommandLine& c, V) { c.Plan.Best = true; },
       .Help = "mit --profile je Zelle den besten der Durchgänge zeigen (die höchste Rate, die "
               "kleinste Latenz) statt des Medians"},
      {.Name = "--min-write",
       .Kind = ValueKind::Text,
       .ValueName = "N",
       .Expected = "eine Rate in MByte/s",
       .Take =
           [](CommandLine& c, V v) {
             // The option is of the kind Text, so the number is read by TakeRateDemand, which
             // fills the optional in the plan and hands back the usage error for Demand to keep.
             Demand(c, TakeRateDemand(c.Plan.Demands.MinWriteMib, "--min-write", v.Text));
           },
       .Help = "mindestens N MByte/s beim Schreiben verlangen, sonst endet der Aufruf mit "
               "Exit-Status 4 und einer Zeile je Unterschreitung; gilt für den Lauf einmal über "
               "die Datei (mit --runs für den Median) und für jede zeitbasierte Phase oder "
               "Profilzeile, die keine eigene Schwelle (--min-iops, --max-latency) hat"},
      {.Name = "--min-read",
       .Kind = ValueKind::Text,
       .ValueName = "N",
       .Expected = "eine Rate in MByte/s",
       .Take =
           [](CommandLine& c, V v) {
             Demand(c, TakeRateDemand(c.Plan.Demands.MinReadMib, "--min-read", v.Text));
           },
       .Help = "ebenso mindestens N MByte/s beim Lesen verlangen"},
      {.Name = "--min-iops",
       .Kind = ValueKind::Text,
       .ValueName = "ZEILE=N",
       .Expected = "ZEILE=N, etwa „RND4K Q1T1=8000“",
       .Take = [](CommandLine& c,
                  V v) { Demand(c, TakeRowDemand(c.Plan.Demands.MinIops, "--min-iops", v.Text)); },
       .Help = "in der zeitbasierten Phase oder Profilzeile ZEILE beim Lesen und Schreiben "
               "mindestens N IOPS verlangen, etwa „RND4K Q1T1=8000“; mehrmals möglich"},
      {.Name = "--max-latency",
       .Kind = ValueKind::Text,
       .ValueName = "ZEILE=N",
       .Expected = "ZEILE=N, etwa „RND4K Q1T1=500“",
       .Take =
           [](CommandLine& c, V v) {
             // Goes into a list, not a single value, which is what lets the option be repeated for
             // several rows. The row names are checked by CheckDemandRows after the whole call is
             // read, when a --preset further to the right is known too.
             Demand(c, TakeRowDemand(c.Plan.Demands.MaxLatencyMicros, "--max-latency", v.Text));
           },
       .Help = "in ZEILE beim Lesen und Schreiben eine Latenz p99 von höchstens N µs verlangen; "
               "mehrmals möglich"},
      {.Name = "--prometheus",
       .Kind = ValueKind::FileName,
       .ValueName = "DATEI.prom",
       .Take = [](CommandLine& c, V v) { c.Plan.PrometheusPath = v.Text; },
       .Help = "den Lauf als Messwerte für Prometheus schreiben (Textformat 0.0.4, für den "
               "Textfile-Collector von node_exporter): Raten, IOPS, Latenzen, Prüfung, "
               "Einbruch, Schwellen, Exit-Status und Ende; erst unter einem vorläufigen Namen, "
               "dann umbenannt, sodass nie eine halbe Datei zu lesen ist"},
      {.Name = "--no-history",
       .Take = [](CommandLine& c, V) { c.History.KeepRun = false; },
       .Help = "den Lauf nicht im Verlauf festhalten; sonst kommt jeder Lauf, ob vollständig, "
               "fehlgeschlagen oder abgebrochen, in den Verlauf (" +
               std::string(kSystem.HistoryFile) + ")"},
      {.Name = "--history",
       .Take = [](CommandLine& c, V) { AskHistory(c, HistoryRequest::Action::List, ""); },
       .Help = "statt eines Tests die festgehaltenen Läufe zeigen, den neuesten zuerst, je Lauf "
               "eine Zeile mit Nummer, Datum, Laufwerk, Test und Raten; mit --json die "
               "Datensätze"},
      {.Name = "--compare",
       .Kind = ValueKind::Text,
       .ValueName = "A B",
       .Expected = "zwei Läufe",
       .Take = [](CommandLine& c,
                  V v) { AskHistory(c, HistoryRequest::Action::Compare, std::string(v.Text)); },
       .Help = "statt eines Tests zwei Läufe des Verlaufs nebeneinanderstellen, Zeile für Zeile "
               "mit der Änderung in Prozent, und warnen, wo sie verschieden gemessen haben; A "
               "und B sind Nummern aus --history, „last“ (der neueste) oder „previous“ (der "
               "davor)"},
      {.Name = "--forget",
       .Kind = ValueKind::Text,
       .ValueName = "N",
       .Expected = "einen Lauf",
       .Take = [](CommandLine& c,
                  V v) { AskHistory(c, HistoryRequest::Action::Forget, std::string(v.Text)); },
       .Help = "den Lauf N (wie bei --compare) aus dem Verlauf entfernen"},
      {.Name = "--help",
       .Alias = "-h",
       .Take = [](CommandLine& c, V) { c.Help = true; },
       .Help = "diese Hilfe anzeigen"},
      {.Name = "--version",
       .Alias = "-V",
       .Take = [](CommandLine& c, V) { c.Version = true; },
       .Help = "die Version anzeigen"},
  };
}

// Runs only for a test, with Error still empty. One word is the file, a second the size; a third
// is the first surplus one and is named in the error.
void TakePositional(CommandLine& call, const std::vector<std::string>& positional) {
  if (positional.empty()) {
    call.Error = "Keine Testdatei angegeben.";
  } else if (positional.size() > 2) {
    call.Error = "Zu viele Angaben ab " + Quoted(positional[2]) + ".";
  } else {
    call.Plan.Path = positional[0];
    // Without a second word the plan keeps its default size of 200 blocks, and SizeGiven stays
    // false. TakeSize returns an empty string on success, which leaves Error empty.
    if (positional.size() == 2) call.Error = TakeSize(call.Plan, positional[1]);
  }
}

// Two outputs at one path would leave only the second.
std::string TraceOptionsError(const TestPlan& plan) {
  // The test for an empty path is needed because a call with neither option has two equal, empty
  // paths, which is no conflict. Otherwise the two are compared as typed.
  if (plan.TracePath.empty() || plan.TracePath != plan.PlotPath) return "";
  return "„--trace“ und „--plot“ nennen dieselbe Datei " + Quoted(plan.TracePath) + ".";
}

}  // namespace

// Builds the text anew from the limits and the option rows, so the ranges and defaults it prints
// are the ones the parser uses.
std::string HelpText() {
  std::string help = "Aufruf: durchsatz-cli [OPTIONEN] [--] DATEI [GRÖSSE]\n\n";
  help += Wrapped("", 0,
                  "Schreibt GRÖSSE Blöcke zu 1 MByte (1.048.576 Bytes) in die Testdatei DATEI, "
                  "liest sie zurück, löscht sie und gibt für beide Phasen Dauer und Rate aus. "
                  "GRÖSSE ist eine ganze Zahl von " +
                      RangeText(kSizeLimit) +
                      ", dezimal oder hexadezimal mit „$“, „x“ oder „0x“ davor; die Vorgabe ist " +
                      std::to_string(kSizeLimit.Default) + ". Die Dauer folgt dem Zeitformat " +
                      kSystem.TimeFormat + ".");
  help += "\n";
  // The cap of the reserve is 1 GiB, printed in blocks: with blocks of 1048576 bytes that is 1024
  // MByte.
  help += Wrapped("", 0,
                  "Eine DATEI, die schon Daten enthält, bleibt unberührt, außer mit --overwrite; "
                  "einem symbolischen Link folgt der Test nie. "
                  "GRÖSSE „frei“ nimmt den freien Platz des Dateisystems beim Start, abzüglich "
                  "einer Reserve von 1 % seiner Größe (höchstens " +
                      std::to_string(kFreeSpaceReserveCapBytes / kBlockBytes) +
                      " MByte), in ganzen Blöcken.");
  help += "\nOptionen:\n";
  for (const OptionRow& row : Options()) help += OptionHelp(row);
  // Added by hand because "--" is no row of the table; ParseOptions handles it before it looks for
  // an option.
  help += Wrapped("  --", 17, "die Optionen beenden, etwa vor einer DATEI mit „-“ am Anfang");
  help += "\nExit-Status:\n";
  // The codes from 129 up follow the shell's convention of 128 plus the signal's number: SIGINT is
  // 2 and gives 130, SIGTERM is 15 and gives 143. SIGHUP (129) and SIGPIPE (141) are listed only
  // where those signals exist.
  const std::pair<const char*, std::string> codes[] = {
      {"  0", "alle Tests sind vollständig gelaufen"},
      {"  1", "ein Test ist fehlgeschlagen oder die Ausgabe ließ sich nicht schreiben"},
      {"  2", "falscher Aufruf"},
      {"  3", "--verify hat Sektoren gefunden, die nicht unversehrt zurückkamen"},
      {"  4",
       "eine Schwelle (--min-write, --min-read, --min-iops, --max-latency) wurde "
       "nicht erreicht"},
      {"  130", "mit Strg+C abgebrochen"},
      {"  143", kSystem.Terminated},
#ifndef _WIN32
      {"  129", "mit SIGHUP beendet, etwa weil das Terminal geschlossen wurde"},
      {"  141", "die Ausgabe ging in eine Pipe, die niemand mehr liest (wie bei „| head“)"},
#endif
  };
  for (const auto& [code, meaning] : codes) help += Wrapped(code, 7, meaning);
  return help;
}

std::string TakeSize(TestPlan& plan, const std::string& text) {
  // The text and the flag are stored before the check, so after a refusal the plan still holds
  // what was typed while Size keeps its former value.
  plan.SizeText = text;
  plan.SizeGiven = true;
  const std::optional<std::int32_t> size = SizeFromText(text);
  // A number below 1 is readable but not allowed: "0" or "-5" fails this test, is not "frei"
  // either, and ends in the error with the permitted range. The upper bound comes from the 32-bit
  // type, whose maximum is also kSizeLimit.Most.
  if (size && *size >= 1) {
    plan.Size = *size;
  } else if (text == "frei") {
    // Zero lies outside kSizeLimit, so code that uses the plan has to look at this flag before it
    // relies on Size.
    plan.SizeIsFreeSpace = true;
    plan.Size = 0;  // known only at the start
  } else {
    return "Ungültige Größe " + Quoted(text) + ": Erlaubt sind ganze Zahlen von " +
           RangeText(kSizeLimit) + " und „frei“.";
  }
  return "";
}

std::string TakeFieldValue(TestPlan& plan, std::string_view option, std::string_view label,
                           std::string_view text) {
  // Kept in a local variable because the iterator found next points into it.
  const std::vector<OptionRow> table = Options();
  // Compares with Name only, not with Alias, and the row is used as found: `option` has to be the
  // exact name of a row, such as "--block".
  const auto row = std::find_if(table.begin(), table.end(),
                                [option](const OptionRow& entry) { return entry.Name == option; });
  // The handlers expect a whole CommandLine, so the plan is wrapped in a temporary one and copied
  // back afterwards. Only the plan travels back; a history request made by a handler would end
  // with this function.
  CommandLine call;
  call.Plan = plan;
  const std::string error = TakeValue(*row, call, text, Quoted(label));
  plan = call.Plan;
  return error;
}

// As any Linux command: options begin with "-" and may stand anywhere before "--"; a negative
// number in the size's place is a size (and refused as one), not an option.
CommandLine ParseOptions(int argc, char** argv) {
  CommandLine call;
  // A reference into the result, not a copy: what the handlers write to call.Plan in the loop is
  // what the checks below see.
  TestPlan& plan = call.Plan;
  const std::vector<OptionRow> table = Options();
  const std::span<char* const> words(argv, static_cast<std::size_t>(argc));
  std::vector<std::string> positional;
  bool optionsEnded = false;
  // Starts after the program's name. The loop goes on after an error, so every word is still
  // looked at and a later --help is noticed as well.
  for (std::size_t at = 1; at < words.size(); ++at) {
    const std::string_view word = words[at];
    // Only the first "--" is dropped. Once it has been seen, all words are positional, so "-- --"
    // names a file called "--".
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (optionsEnded || !word.starts_with("-") ||
               (positional.size() == 1 && SizeFromText(word))) {
      // Besides ordinary words this takes a negative number directly after the file: in "datei -5"
      // the "-5" lands here and TakeSize refuses it with the allowed range, instead of it being
      // called an unknown option.
      positional.emplace_back(word);
    } else if (!TakeOption(table, call, words, at) && call.Error.empty()) {
      // TakeOption is called in any case, as it stands first in the condition; the message is set
      // only if no error, its own included, is there yet. It gets all words and the position
      // because an option's value may be the next word.
      call.Error = "Unbekannte Option " + Quoted(word) + ".";
    }
  }
  // Checked after the loop because the two options may stand in either order.
  if (plan.Verify && plan.ZeroDataAsked && call.Error.empty()) {
    call.Error = "„--verify“ prüft Zufallsdaten und verträgt sich nicht mit „--data zero“.";
  }
  // Verification needs the sector pattern. Setting it here rather than in the handler of --verify
  // keeps the result independent of the order of the options.
  plan.RandomData = plan.RandomData || plan.Verify;
  // Has to come before the positional words are judged, otherwise "--help" alone would be refused
  // for lacking a test file. Help and Error may both be set in what is returned.
  if (call.Help || call.Version || !call.Error.empty()) return call;
  // A history action ends here without a test file, so the checks of the test's options below do
  // not apply to it.
  if (call.History.What != HistoryRequest::Action::None) {
    TakeHistoryPositional(call, positional);
    return call;
  }
  TakePositional(call, positional);
  // Each check runs only if those before it found nothing, since its result is assigned to Error
  // outright and an empty one would wipe out an earlier message.
  if (call.Error.empty()) call.Error = TraceOptionsError(plan);
  if (call.Error.empty()) call.Error = CheckAccessOptions(plan);
  if (call.Error.empty()) call.Error = CheckDemandRows(plan);
  return call;
}

}  // namespace durchsatz
