/*
 * Turns the command line into a CliOptions and supplies the German help text. ParseOptions walks
 * the words once: option words go to the Take functions, which store values or a message in Error,
 * and the other words are collected as positional and read only after the loop. Take functions
 * that accept a following word receive the loop index by reference and advance it, so the value is
 * not parsed again as a word of its own. Checks that involve several options run after the loop,
 * so the order in which the user typed them does not matter.
 */
#include "cli/options.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "bench/run.h"
#include "cli/access_options.h"
#include "transfers/transfer_run.h"

namespace durchsatz {
namespace {

// The limit is also written out as 10000 in the message of TakeRuns and in HelpText; all three
// have to change together.
constexpr int kMaxRuns = 10000;

std::string Quoted(std::string_view text) { return "„" + std::string(text) + "“"; }

// Stores the number before checking it, so after a failure Runs may hold a value out of range;
// Error is what marks the call as unusable.
void TakeRuns(CliOptions& options, std::string_view count) {
  options.RunsGiven = true;
  const auto result = std::from_chars(count.data(), count.data() + count.size(), options.Runs);
  // from_chars stops at the first character that does not fit and still reports success, so the
  // end pointer must be compared as well: "5x" parses as 5 but stops one short and is refused. An
  // empty text or a number too large for the type fails through ec.
  if (result.ec != std::errc() || result.ptr != count.data() + count.size() || options.Runs < 1 ||
      options.Runs > kMaxRuns) {
    options.Error =
        "Die Option „--runs“ erwartet eine Anzahl von 1 bis 10000, nicht " + Quoted(count) + ".";
  }
}

void TakeQueueDepth(CliOptions& options, std::string_view count) {
  const auto result =
      std::from_chars(count.data(), count.data() + count.size(), options.QueueDepth);
  // kMaxQueueDepth sets the limit here, while the message below and the help spell it out as 256,
  // so changing the constant means changing both texts.
  if (result.ec != std::errc() || result.ptr != count.data() + count.size() ||
      options.QueueDepth < 1 || options.QueueDepth > kMaxQueueDepth) {
    options.Error =
        "Die Option „--queue“ erwartet eine Anzahl von 1 bis 256, nicht " + Quoted(count) + ".";
  }
}

// "--queue N" or "--queue=N"; false when the word is not this option.
bool TakeQueueOption(CliOptions& options, std::string_view word, int& i, int argc, char** argv) {
  if (word.starts_with("--queue=")) {
    TakeQueueDepth(options, word.substr(8));
  } else if (word == "--queue" && i + 1 < argc) {
    // The next word is taken whatever it looks like: "--queue --direct" reads "--direct" as the
    // count and reports it as a bad number.
    TakeQueueDepth(options, argv[++i]);
  } else if (word == "--queue") {
    options.Error = "Die Option „--queue“ erwartet eine Anzahl.";
  } else {
    return false;
  }
  // Also reached after a bad or missing count: true means that the word was recognised, not that
  // its value was good. Returning false there would send the word on to the other options.
  return true;
}

// "--trace DATEI" and "--trace=DATEI" alike: the option's value, or nothing when `word` is not
// this option. An option at the end without its value leaves an error.
std::optional<std::string> ValueOf(CliOptions& options, std::string_view option,
                                   std::string_view word, int& i, int argc, char** argv,
                                   const char* expected) {
  // The size is compared before the character is read, because indexing a string_view at its end
  // is undefined. Requiring "=" right after the name keeps a longer word such as "--traces" from
  // matching "--trace".
  if (word.starts_with(option) && word.size() > option.size() && word[option.size()] == '=') {
    return std::string(word.substr(option.size() + 1));
  }
  if (word != option) return std::nullopt;
  if (i + 1 < argc) return std::string(argv[++i]);
  options.Error = "Die Option " + Quoted(option) + " erwartet " + expected + ".";
  // An empty string, unlike nullopt, tells the caller that the word was this option, so it is not
  // tried as another one. "--trace=" also gives an empty string but sets no error; callers tell
  // the two apart by Error.
  return std::string();
}

void TakeInterval(CliOptions& options, std::string text) {
  options.IntervalGiven = true;
  // The comma is replaced in a copy, so the message can quote the text as it was typed.
  std::string number = text;
  for (char& c : number) c = c == ',' ? '.' : c;  // "0,5" as a German writes it
  const char* end = number.data() + number.size();
  const auto result = std::from_chars(number.data(), end, options.IntervalSeconds);
  // The bounds are written as negated comparisons because from_chars accepts "nan" for a double,
  // and every ordered comparison with NaN is false; "< 0.05 || > 3600" would let it through.
  // "1,5,2" becomes "1.5.2", parses as 1.5 and is refused because the end was not reached.
  if (result.ec != std::errc() || result.ptr != end || !(options.IntervalSeconds >= 0.05) ||
      !(options.IntervalSeconds <= 3600)) {
    options.Error =
        "Die Option „--interval“ erwartet Sekunden von 0,05 bis 3600, nicht " + Quoted(text) + ".";
  }
}

// --trace, --plot and --interval; false for any other word.
bool TakeTraceOption(CliOptions& options, std::string_view word, int& i, int argc, char** argv) {
  auto path = ValueOf(options, "--trace", word, i, argc, argv, "einen Dateinamen");
  std::string* target = &options.TracePath;
  if (!path) {
    path = ValueOf(options, "--plot", word, i, argc, argv, "einen Dateinamen");
    target = &options.PlotPath;
  }
  if (path) {
    *target = *path;
    // ValueOf has already left a message when the value was missing at the end of the line; this
    // one covers a value that is present but empty, as in "--trace=".
    if (path->empty() && options.Error.empty()) {
      // Cutting at "=" names the option alone: "--plot=" gives "--plot". Without "=", find returns
      // npos and substr keeps the whole word.
      options.Error =
          "Die Option " + Quoted(word.substr(0, word.find('='))) + " erwartet einen Dateinamen.";
    }
  } else if (auto seconds = ValueOf(options, "--interval", word, i, argc, argv, "Sekunden")) {
    if (options.Error.empty()) TakeInterval(options, *seconds);
  } else {
    return false;
  }
  return true;
}

// "--data zero|random" or "--data=…", and "--verify"; false when the word is neither.
bool TakeDataOption(CliOptions& options, std::string_view word, int& i, int argc, char** argv,
                    bool& zeroDataGiven) {
  // The assignment yields true, so this sets the flag and reports the word as recognised in one
  // step; TakeOption does the same for its simple flags.
  if (word == "--verify") return options.Verify = true;
  std::string_view kind;
  if (word.starts_with("--data=")) {
    kind = word.substr(7);
  } else if (word == "--data" && i + 1 < argc) {
    kind = argv[++i];
  } else if (word == "--data") {
    options.Error = "Die Option „--data“ erwartet „zero“ oder „random“.";
    return true;
  } else {
    return false;
  }
  if (kind == "zero" || kind == "random") {
    // Both flags are set each time, so the last "--data" wins: "--data zero --data random" leaves
    // zeroDataGiven false and does not clash with "--verify".
    options.RandomData = kind == "random";
    zeroDataGiven = kind == "zero";
  } else {
    options.Error =
        "Die Option „--data“ erwartet „zero“ oder „random“, nicht " + Quoted(kind) + ".";
  }
  return true;
}

// Handles one option word; "--runs" may take the next word. False for an unknown word.
bool TakeOption(CliOptions& options, std::string_view word, int& i, int argc, char** argv) {
  // The helpers are tried in turn and each must leave the index alone when it returns false, or
  // the next one would look at the wrong following word.
  if (TakeQueueOption(options, word, i, argc, argv)) return true;
  if (word == "-h" || word == "--help") return options.Help = true;
  if (word == "-V" || word == "--version") return options.Version = true;
  if (word == "--sync") return options.Sync = true;
  if (word == "--direct") return options.Direct = true;
  if (word == "--json") return options.Json = true;
  if (word == "--overwrite") return options.Overwrite = true;
  if (TakeTraceOption(options, word, i, argc, argv)) return true;
  if (TakeAccessOption(options, word, i, argc, argv)) return true;
  if (word.starts_with("--runs=")) {
    TakeRuns(options, word.substr(7));
  } else if (word == "--runs" && i + 1 < argc) {
    TakeRuns(options, argv[++i]);
  } else if (word == "--runs") {
    options.Error = "Die Option „--runs“ erwartet eine Anzahl.";
  } else {
    return false;
  }
  return true;
}

void TakeSize(CliOptions& options, const std::string& text) {
  options.SizeText = text;
  options.SizeGiven = true;
  const std::optional<std::int32_t> size = SizeFromText(text);
  // A number below 1, such as 0, is readable but falls through to the error below.
  if (size && *size >= 1) {
    options.Size = *size;
  } else if (text == "frei") {
    options.SizeIsFreeSpace = true;
    options.Size = 0;  // known only at the start
  } else {
    options.Error = "Ungültige Größe " + Quoted(text) +
                    ": Erlaubt sind ganze Zahlen von 1 bis 2147483647 und „frei“.";
  }
}

void TakePositional(CliOptions& options, const std::vector<std::string>& positional) {
  if (positional.empty()) {
    options.Error = "Keine Testdatei angegeben.";
  } else if (positional.size() > 2) {
    // The third word is the first one too many, since only a file and a size are expected.
    options.Error = "Zu viele Angaben ab " + Quoted(positional[2]) + ".";
  } else {
    options.Path = positional[0];
    if (positional.size() == 2) TakeSize(options, positional[1]);
  }
}

// Two outputs at one path would leave only the second.
void CheckTraceOptions(CliOptions& options) {
  // With no trace path there is nothing to compare; without this test two unset paths would count
  // as equal. An earlier error is kept.
  if (!options.Error.empty() || options.TracePath.empty()) return;
  if (options.TracePath == options.PlotPath) {
    options.Error =
        "„--trace“ und „--plot“ nennen dieselbe Datei " + Quoted(options.TracePath) + ".";
  }
}

}  // namespace

namespace {

// What the options and the time format rest on, in the words of the system at hand.
struct SystemWords {
  const char* TimeFormat;
  const char* Flush;
  const char* Bypass;
  const char* Terminated;
  const char* ReadFromMedium;
};
#ifdef _WIN32
// The texts are assigned by position and all have the same type, so two swapped entries would
// still compile. Both branches must follow the order of the fields. The spaces after a line break
// line the text up with the descriptions in the help.
constexpr SystemWords kSystem{"der Region in den Windows-Einstellungen", "FlushFileBuffers",
                              "den Cache des Systems umgehen",
                              "mit Strg+Untbr oder beim Schließen der Konsole beendet",
                              "wird die Datei geschrieben (FlushFileBuffers) und am Cache\n"
                              "                 des Systems vorbei gelesen"};
#else
constexpr SystemWords kSystem{"der Spracheinstellung (LC_TIME)", "fdatasync",
                              "den Seitencache umgehen (O_DIRECT)", "mit SIGTERM beendet",
                              "wird die Datei geschrieben (fdatasync) und aus dem\n"
                              "                 Seitencache entfernt (posix_fadvise)"};
#endif

}  // namespace

// Joins fixed text with the words from kSystem, which are inserted in mid-sentence and therefore
// carry no final full stop or newline. Limits and defaults are written out here and must follow
// the code that enforces them.
std::string HelpText() {
  std::string help =
      "Aufruf: durchsatz-cli [OPTIONEN] [--] DATEI [GRÖSSE]\n"
      "\n"
      "Schreibt GRÖSSE Blöcke zu 1 MByte (1.048.576 Bytes) in die Testdatei DATEI,\n"
      "liest sie zurück, löscht sie und gibt für beide Phasen Dauer und Rate aus.\n"
      "GRÖSSE ist eine ganze Zahl von 1 bis 2147483647, dezimal oder hexadezimal mit\n"
      "„$“, „x“ oder „0x“ davor; die Vorgabe ist 200. Die Dauer folgt dem Zeitformat\n";
  help += kSystem.TimeFormat;
  help +=
      ".\n"
      "\n"
      "Eine DATEI, die schon Daten enthält, bleibt unberührt, außer mit --overwrite.\n"
      "GRÖSSE „frei“ nimmt den freien Platz des Dateisystems beim Start, abzüglich\n"
      "einer Reserve von 1 % seiner Größe (höchstens 1024 MByte), in ganzen Blöcken.\n"
      "\n"
      "Optionen:\n"
      "  --sync         die Daten nach dem letzten Block auf den Datenträger schreiben\n"
      "                 lassen (";
  help += kSystem.Flush;
  help +=
      "); das zählt zur Schreibzeit\n"
      "  --direct       in beiden Phasen ";
  help += kSystem.Bypass;
  help +=
      "\n"
      "  --runs N       N vollständige Tests ausführen (1 bis 10000) und danach\n"
      "                 Minimum, Median und Maximum der Raten ausgeben\n"
      "  --queue N      N Anfragen zu je 1 MByte gleichzeitig laufen lassen\n"
      "                 (1 bis 256, Vorgabe 1). Das zählt bei Datenträgern, die\n"
      "                 mehrere Anfragen zugleich bedienen (SSD, NVMe, virtuelle\n"
      "                 Platten), vor allem mit --direct; über den Seitencache\n"
      "                 ändert es wenig.\n"
      "  --data ART     was geschrieben wird: „zero“ (Nullbytes, die Vorgabe) oder\n"
      "                 „random“: jeder Sektor zu 512 Bytes trägt seine Lage, der Rest\n"
      "                 sind Zufallsdaten, die sich weder komprimieren noch\n"
      "                 deduplizieren lassen; das Erzeugen zählt zur Schreibzeit\n"
      "  --verify       mit „--data random“ schreiben und beim Lesen jeden Sektor\n"
      "                 prüfen: unversehrt, verändert, überschrieben (mit den Daten\n"
      "                 einer anderen Stelle, wie bei gefälschten Datenträgern) oder\n"
      "                 verloren. Zwischen den Phasen\n"
      "                 ";
  help += kSystem.ReadFromMedium;
  help +=
      ",\n"
      "                 damit vom Datenträger gelesen wird; das Prüfen zählt zur\n"
      "                 Lesezeit\n"
      "  --json         das Ergebnis als ein JSON-Objekt ausgeben\n"
      "  --overwrite    eine DATEI, die schon Daten enthält, überschreiben und löschen\n"
      "  --trace DATEI  den Verlauf der Rate als CSV-Datei schreiben: je Abschnitt\n"
      "                 von --interval Sekunden Phase, Beginn, Ende, MByte bis\n"
      "                 dahin und MByte/s\n"
      "  --interval SEKUNDEN\n"
      "                 die Länge eines Abschnitts, 0,05 bis 3600; die Vorgabe ist 0,5\n"
      "  --plot DATEI.svg\n"
      "                 den Verlauf beider Phasen als Bild (SVG) zeichnen: MByte/s\n"
      "                 über der Position in der Datei. Mit diesen drei Optionen sagt\n"
      "                 eine Zeile nach den Ergebnissen, wo und wie weit die Rate auf\n"
      "                 Dauer einbricht\n";
  // This text has to end with a newline, because the next piece begins with the line for "-h".
  help += AccessOptionsHelp();
  help +=
      "  -h, --help     diese Hilfe anzeigen\n"
      "  -V, --version  die Version anzeigen\n"
      "  --             die Optionen beenden, etwa vor einer DATEI mit „-“ am Anfang\n"
      "\n"
      "Exit-Status:\n"
      "  0    alle Tests sind vollständig gelaufen\n"
      "  1    ein Test ist fehlgeschlagen oder die Ausgabe ließ sich nicht schreiben\n"
      "  2    falscher Aufruf\n"
      "  3    --verify hat Sektoren gefunden, die nicht unversehrt zurückkamen\n"
      "  130  mit Strg+C abgebrochen\n"
      "  143  ";
  help += kSystem.Terminated;
  return help + "\n";
}

// Parsing goes on after an error, so "--runs x --help" returns with both Help and Error set, and
// the caller decides which comes first.
CliOptions ParseOptions(int argc, char** argv) {
  CliOptions options;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  bool zeroDataGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // Only the first "--" is dropped; a second one is already past the end of the options and
    // counts as a positional word.
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (optionsEnded || !word.starts_with("-") ||
               (positional.size() == 1 && SizeFromText(word))) {
      // Besides plain words and those after "--", this takes a word with a leading "-" if exactly
      // one positional came before and SizeFromText can read it. TakeSize then judges it as a
      // size, instead of it being reported as an unknown option.
      positional.emplace_back(word);
    } else if (!TakeDataOption(options, word, i, argc, argv, zeroDataGiven) &&
               !TakeOption(options, word, i, argc, argv) && options.Error.empty()) {
      options.Error = "Unbekannte Option " + Quoted(word) + ".";
    }
  }
  // RandomData is false both by default and after "--data zero", so the clash can only be seen
  // from zeroDataGiven. It must be tested before the next step turns random data on for
  // "--verify".
  if (options.Verify && zeroDataGiven && options.Error.empty()) {
    options.Error = "„--verify“ prüft Zufallsdaten und verträgt sich nicht mit „--data zero“.";
  }
  options.RandomData = options.RandomData || options.Verify;
  // Help and version need no test file; going on would report the missing one as an error.
  if (options.Help || options.Version || !options.Error.empty()) return options;
  TakePositional(options, positional);
  CheckTraceOptions(options);
  if (options.Error.empty()) CheckAccessOptions(options);
  return options;
}

}  // namespace durchsatz
