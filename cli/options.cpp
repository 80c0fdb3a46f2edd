#include "cli/options.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace durchsatz {
namespace {

constexpr int kMaxRuns = 10000;

bool ParseRuns(std::string_view text, int& runs) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), runs);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && runs >= 1 &&
         runs <= kMaxRuns;
}

// Handles one option word; "--runs" may take the next word. False for an unknown word.
bool TakeOption(CliOptions& options, std::string_view word, int& i, int argc, char** argv) {
  if (word == "--help") return options.Help = true;
  if (word == "--version") return options.Version = true;
  if (word == "--sync") return options.Sync = true;
  if (word == "--direct") return options.Direct = true;
  if (word == "--json") return options.Json = true;
  std::string_view count;
  if (word.starts_with("--runs=")) {
    count = word.substr(7);
  } else if (word == "--runs" && i + 1 < argc) {
    count = argv[++i];
  } else {
    return false;
  }
  options.RunsGiven = true;
  if (!ParseRuns(count, options.Runs)) {
    options.Error =
        "--runs erwartet eine Anzahl von 1 bis 10000, nicht „" + std::string(count) + "“";
  }
  return true;
}

}  // namespace

const char* const kUsage =
    "Aufruf: durchsatz-cli [OPTIONEN] DATEI [GRÖSSE]\n"
    "\n"
    "Schreibt GRÖSSE Blöcke zu 1 MByte (1.048.576 Bytes, Vorgabe 200) in die Testdatei DATEI,\n"
    "liest sie zurück, löscht sie und zeigt für beide Phasen Dauer und Rate.\n"
    "Eine vorhandene Datei DATEI wird überschrieben und gelöscht.\n"
    "\n"
    "  --sync      nach dem letzten Block auf den Datenträger schreiben lassen (fdatasync),\n"
    "              innerhalb der gemessenen Schreibzeit\n"
    "  --direct    beide Phasen am Seitencache vorbei (O_DIRECT)\n"
    "  --runs N    N vollständige Tests, danach Minimum, Median und Maximum\n"
    "  --json      das Ergebnis als ein JSON-Objekt\n"
    "  --help      diese Hilfe zeigen\n"
    "  --version   die Version zeigen\n";

CliOptions ParseOptions(int argc, char** argv) {
  CliOptions options;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (optionsEnded || !word.starts_with("--")) {
      positional.emplace_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (!TakeOption(options, word, i, argc, argv)) {
      options.Error = "unbekannte Option „" + std::string(word) + "“";
    }
  }
  if (options.Help || options.Version || !options.Error.empty()) return options;
  if (positional.empty() || positional.size() > 2) {
    options.Error = positional.empty() ? "keine Testdatei angegeben" : "zu viele Angaben";
    return options;
  }
  options.Path = positional[0];
  if (positional.size() > 1) options.Size = positional[1];
  return options;
}

}  // namespace durchsatz
