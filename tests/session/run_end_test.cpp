/*
 * Checks the closing lines of a run: LeftoverLines turns what became of the test files into text,
 * and FailureLine does so for the error that ended the run. EndWith builds the input for the
 * first. Expected texts that come from the error code are made with the report helpers, so
 * rewording them there does not break these tests.
 */
#include "session/run_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/failures.h"
#include "os/io_codes.h"
#include "session/report.h"

namespace durchsatz {
namespace {

// Without a code, Failure stays unset and the run counts as one that did not fail.
RunEnd EndWith(Leftovers left, std::optional<std::int32_t> failedWith = std::nullopt) {
  RunEnd end;
  end.Left = std::move(left);
  if (failedWith) end.Failure = FailureReport{"EInOutError", "", failedWith, ""};
  return end;
}

// Both front ends say the same of the test files; the console names the path before each.
TEST(RunEnd, SaysWhatBecameOfTheTestFiles) {
  const std::string leftAlone = ErrorBoxText(IoErrorText(io::kNotOurFile));
  struct Case {
    const char* what;
    RunEnd end;
    std::vector<std::string> lines;
  };
  // A file left alone gets its line unless the failure carries the same code, kNotOurFile, and
  // would repeat it; after kDiskFull the line stays. Removed and RemoveFailed can both be set,
  // giving two lines in that order.
  const Case cases[] = {
      {"nothing left", EndWith({}), {}},
      {"one removed",
       EndWith({.Removed = 1}),
       {"t: Die angelegte Testdatei wurde wieder gelöscht."}},
      {"three removed",
       EndWith({.Removed = 3}),
       {"t: Die 3 angelegten Testdateien wurden wieder gelöscht."}},
      {"removal failed",
       EndWith({.RemoveFailed = "Zugriff verweigert"}),
       {"t: Die Testdatei ließ sich nicht löschen: Zugriff verweigert"}},
      {"on a medium unmounted",
       EndWith({.Removed = 1, .RemoveFailed = "E/A-Fehler", .FolderDetached = true}),
       {"t: Die angelegte Testdatei wurde wieder gelöscht.",
        "t: Die Testdatei liegt noch auf dem ausgehängten Datenträger (E/A-Fehler)."}},
      {"another file took the name", EndWith({.LeftAlone = 1}), {"t: " + leftAlone}},
      {"the failure said so already", EndWith({.LeftAlone = 1}, io::kNotOurFile), {}},
      {"another failure", EndWith({.LeftAlone = 2}, io::kDiskFull), {"t: " + leftAlone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LeftoverLines(c.end, "t: "), c.lines);
  }
}

TEST(RunEnd, FailureLineNamesThePathAndTheFrontEndsSwitch) {
  TestPlan plan;
  plan.Path = "/mnt/t.dat";
  const FailureReport unsupported{"EInOutError", "", io::kNotSupported, "nicht unterstützt"};
  EXPECT_EQ(FailureLine(plan, unsupported, "kein Umgehen."),
            "/mnt/t.dat: " + WithReason(unsupported.BoxText(), unsupported.Reason));
  // The same failure now gets the front end's own sentence, because the plan asked for direct
  // access.
  plan.Direct = true;
  EXPECT_EQ(FailureLine(plan, unsupported, "kein Umgehen."), "/mnt/t.dat: kein Umgehen.");
}

}  // namespace
}  // namespace durchsatz
