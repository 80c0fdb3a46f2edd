#include "tests/support/launcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "tests/support/shell_words.h"
#include "tests/support/temp_folder.h"

namespace durchsatz::testing {
namespace {

using namespace std::chrono_literals;

// What every command-line test rests on: the program gets its input, environment and locale,
// and its output, errors and exit code come back.
TEST(Launcher, HandsOverInputAndEnvironmentAndTakesBackWhatTheProgramDid) {
  TempFolder folder;
  std::ofstream(folder / "input") << "eins\nzwei\n";
  const Launcher launcher("sh", folder.Path());
  const Outcome outcome =
      launcher.Run({.arguments = {"-c", "cat; echo \"$LC_ALL $EXTRA\" >&2; exit 3"},
                    .environment = {{"EXTRA", "da"}},
                    .in = folder / "input",
                    .timeLimit = 60s});
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_EQ(outcome.out, "eins\nzwei\n");
  EXPECT_EQ(outcome.err, "C da\n");
  EXPECT_FALSE(outcome.timedOut);
}

// A hang ends at the limit with what the program wrote so far, not at the test's own limit.
TEST(Launcher, AProgramPastItsTimeLimitIsKilledAndSaysSo) {
  TempFolder folder;
  const Launcher launcher("sh", folder.Path());
  const Outcome outcome =
      launcher.Run({.arguments = {"-c", "echo begonnen; exec sleep 600"}, .timeLimit = 200ms});
  EXPECT_TRUE(outcome.timedOut);
  EXPECT_EQ(outcome.exitCode, -1);
  EXPECT_EQ(outcome.out, "begonnen\n");
}

}  // namespace
}  // namespace durchsatz::testing
