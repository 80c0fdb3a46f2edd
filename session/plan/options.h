#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "session/plan/test_plan.h"

namespace durchsatz {

// What a call asks of the kept runs: a test's run kept or not, or instead of a test the list,
// two runs compared or one forgotten.
struct HistoryRequest {
  enum class Action { None, List, Compare, Forget };
  Action What = Action::None;
  // The runs named, as typed: a number of the list, "last", "previous" or a record's id.
  std::string First;
  std::string Second;
  bool KeepRun = true;  // false with --no-history
};

// A call of the command line: the plan it gives, or what it asks instead.
struct CommandLine {
  TestPlan Plan;
  HistoryRequest History;
  bool Help = false;
  bool Version = false;
  std::string Error;  // what was wrong with the call, one German sentence; empty when nothing
};

// As any Linux command: options begin with "-" and may stand anywhere before "--"; a negative
// number in the size's place is a size (and refused as one), not an option.
CommandLine ParseOptions(int argc, char** argv);

// Reads GRÖSSE into the plan: blocks, or "frei" for the free space at the start. The usage
// error when the text is neither; empty when it was taken.
std::string TakeSize(TestPlan& plan, const std::string& text);

// Reads a window's field into the plan as the value of the option it stands for (`option`,
// "--block"), by that option's row and limits: the usage error in the command line's words,
// about the field `label` where they name the option; empty when the value was taken.
std::string TakeFieldValue(TestPlan& plan, std::string_view option, std::string_view label,
                           std::string_view text);

// The text of --help.
std::string HelpText();

}  // namespace durchsatz
