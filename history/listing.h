#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "history/store.h"

// The kept runs as a reader finds them: each with its number in the history (1 the oldest, so
// that a run keeps its number as new ones come), its date, drive, test and headline figures.
namespace durchsatz::history {

// "02.01.2027 18:40" of a record's time; the text as it stands where it is no such time.
std::string DateText(const std::string& iso8601);

// What the run tested: "200 MByte", "200 MByte, direkt, 8 Anfragen, Zufallsdaten",
// "Profil „standard“", "zeitbasiert".
std::string TestText(const Json& record);

// Its headline figures in short: "Schreiben 1.234 · Lesen 9.876 MByte/s", for the profile
// "SEQ1M Q8T1 L 3.412 S 2.950 · …", or how it ended where it measured nothing.
std::string FiguresText(const Json& record);

// "3  02.01.2027 18:40  Samsung SSD 870 (/dev/sda1)  200 MByte  Schreiben … MByte/s"
std::string ListLine(std::size_t number, const KeptRun& run);

// The run a user names: its number (1 the oldest), "last" (the newest), "previous" (the one
// before it) or its id (at least its first 8 digits, where they name one run). The index into
// `runs`, or the German usage error.
struct RunChoice {
  std::optional<std::size_t> Index;
  std::string Error;
};
RunChoice ChooseRun(const std::vector<KeptRun>& runs, const std::string& name);

}  // namespace durchsatz::history
