#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/record.h"

// Two kept runs side by side: each figure both measured, its change, and where the two
// measured differently, so that a change is not read as the drive's when the test made it.
// Without a toolkit: the command line prints it, the windows show it.
namespace durchsatz::history {

// A run's headline figures, in the order its report gives them: "Schreiben" and "Lesen" of
// one test (the runs' median), each phase of the timed test, each row of the profile
// ("SEQ1M Q8T1 Lesen"). A figure the run did not reach is missing.
struct Figure {
  std::string Name;
  double MibPerSecond = 0;
};
std::vector<Figure> FiguresOf(const Json& record);

struct ComparedFigure {
  std::string Name;
  std::optional<double> Before;  // of the first run
  std::optional<double> After;   // of the second
  std::optional<double> ChangePercent;
  std::string Words;  // "deutlich langsamer", "schneller", "etwa gleich", or empty
  // "SEQ1M Q8T1 Lesen: 3.412 → 2.950 MByte/s, −13,5 %, deutlich langsamer"
  std::string Line;
};

struct Comparison {
  std::vector<ComparedFigure> Figures;
  // "Unterschiedlich gemessen – Größe: 200 MByte gegenüber 1.024 MByte."
  std::vector<std::string> Warnings;
};

Comparison Compare(const Json& before, const Json& after);

// The drive as a reader names it: "Samsung SSD 870 (/dev/sda)", the device alone where no
// model is known, or "kein Datenträger" for a memory or network file system.
std::string DriveName(const Json& record);

}  // namespace durchsatz::history
