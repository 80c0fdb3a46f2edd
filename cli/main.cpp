#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "bench/failures.h"
#include "bench/test_run.h"
#include "bench/texts.h"
#include "cli/console_display.h"

namespace {

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

constexpr const char* kUsage =
    "Aufruf: durchsatz-cli [--help] DATEI [GRÖSSE]\n"
    "\n"
    "Schreibt GRÖSSE Blöcke zu 1 MByte (1.048.576 Bytes, Vorgabe 200) in die Testdatei DATEI,\n"
    "liest sie zurück, löscht sie und zeigt für beide Phasen Dauer und Rate.\n"
    "Eine vorhandene Datei DATEI wird überschrieben und gelöscht.\n"
    "\n"
    "  --help      diese Hilfe zeigen\n"
    "  --version   die Version zeigen\n";

struct Arguments {
  std::vector<std::string> Positional;
  bool Help = false;
  bool Version = false;
  bool Bad = false;
};

// Only words beginning with "--" are options, so that "-5" stays a size text.
Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (optionsEnded || !word.starts_with("--")) {
      arguments.Positional.push_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "--help") {
      arguments.Help = true;
    } else if (word == "--version") {
      arguments.Version = true;
    } else {
      std::fprintf(stderr, "durchsatz-cli: unbekannte Option „%s“\n", word.c_str());
      arguments.Bad = true;
    }
  }
  if (!arguments.Help && !arguments.Version &&
      (arguments.Positional.empty() || arguments.Positional.size() > 2)) {
    arguments.Bad = true;
  }
  return arguments;
}

int Run(const std::string& path, const std::string& size) {
  durchsatz::LoadRegionalTimeSettings();
  const bool live = isatty(STDOUT_FILENO) == 1;
  durchsatz::ConsoleDisplay display(path, size, stdout, live);
  try {
    durchsatz::RunTest(display);
  } catch (const durchsatz::Exception& failure) {
    // The lines stay on the terminal as the run left them; the error goes below.
    if (live) display.Finish();
    std::fprintf(stderr, "%s\n", durchsatz::ErrorBoxText(failure.Message()).c_str());
    return kFailed;
  }
  display.Finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments arguments = ParseArguments(argc, argv);
  if (arguments.Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (arguments.Version) {
    std::printf("durchsatz-cli %s\n", DURCHSATZ_VERSION);
    return 0;
  }
  if (arguments.Bad) {
    std::fputs(kUsage, stderr);
    return kBadUsage;
  }
  const std::string size = arguments.Positional.size() > 1 ? arguments.Positional[1] : "200";
  try {
    return Run(arguments.Positional[0], size);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "durchsatz-cli: %s\n", failure.what());
    return kFailed;
  }
}
