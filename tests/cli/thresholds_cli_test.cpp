/*
 * Runs durchsatz-cli with thresholds on rate, IOPS and latency and checks how it reports them:
 * exit code 0 when they are met, 4 when one is missed, 1 when the run itself fails and 2 for a bad
 * command line. Each test passes its words to Run and reads the Outcome, with shortfalls expected
 * on standard error and verdicts in the JSON on standard output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/command_line_test.h"
#include "tests/support/launcher.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Outcome;

// Rates no medium reaches and any medium does, so that a verdict does not hang on the machine.
constexpr const char* kUnreachable = "100000000";
// The command line takes a decimal comma, so this is one thousandth, used both as MByte/s and as
// IOPS.
constexpr const char* kAnyMedium = "0,001";

class ThresholdCalls : public testing::CommandLineTest {};

TEST_F(ThresholdCalls, ExitCodeAndLinesSayWhetherTheFiguresMetThem) {
  struct Case {
    const char* what;
    std::vector<std::string> demands;
    int exitCode;
    // In the order of the phases; empty means that no line may name a demand.
    std::vector<std::string> shortfalls;  // what each line begins with
  };
  const Case cases[] = {
      {"all met", {"--min-write", kAnyMedium, "--min-read", kAnyMedium}, 0, {}},
      {"both missed",
       {"--min-write", kUnreachable, "--min-read=100000000"},
       4,
       {"Schreiben: ", "Lesen: "}},
      {"mixed", {"--min-write", kAnyMedium, "--min-read", kUnreachable}, 4, {"Lesen: "}},
      {"the median of the runs", {"--runs", "3", "--min-read", kUnreachable}, 4, {"Lesen: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> words = c.demands;
    words.insert(words.end(), {path_, "4"});
    const Outcome outcome = Run(words);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    std::string expected;
    for (const std::string& phase : c.shortfalls) {
      // The leading line break ties the label to the start of a line, so the same word further
      // along a line does not count.
      const std::size_t at = outcome.err.find("\n" + phase);
      ASSERT_NE(at, std::string::npos) << outcome.err;
      // With "a\nLesen: x\n", at is 1 and the next break is at 10, so 8 characters from position 2
      // give "Lesen: x".
      const std::string line = outcome.err.substr(at + 1, outcome.err.find('\n', at + 1) - at - 1);
      EXPECT_TRUE(line.ends_with(" MByte/s, verlangt mindestens 100.000.000.")) << line;
    }
    EXPECT_EQ(outcome.err.find("verlangt") == std::string::npos, c.shortfalls.empty());
    EXPECT_FALSE(fs::exists(path_));
  }
}

TEST_F(ThresholdCalls, JsonCarriesEachThresholdWithItsFigureAndVerdict) {
  // The demanded write rate is out of reach, yet 0 is expected. The row is named in lower case
  // here and comes back in upper case.
  const Outcome outcome =
      Run({"--json", "--seconds", "0,2", "--access", "random", "--block", "4K", "--min-write",
           kUnreachable, "--min-iops", "rnd4k q1t1=" + std::string(kAnyMedium), path_, "4"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const json report = json::parse(outcome.out);
  // The row's own threshold replaces the rate for both its phases.
  ASSERT_EQ(report["thresholds"].size(), 2u) << report["thresholds"];
  const json& write = report["thresholds"][0];
  EXPECT_EQ(write["option"], "--min-iops");
  EXPECT_EQ(write["row"], "RND4K Q1T1");
  EXPECT_EQ(write["kind"], "write");
  EXPECT_EQ(write["figure"], report["phases"][0]["iops"]);
  EXPECT_EQ(write["met"], true);
  EXPECT_EQ(report["thresholds"][1]["kind"], "read");
  EXPECT_EQ(report["thresholds_met"], true);

  // A run once over the file is judged by its median. The shortfall goes to standard error, so the
  // JSON stays parseable.
  const Outcome missed = Run({"--json", "--min-read", kUnreachable, path_, "4"});
  EXPECT_EQ(missed.exitCode, 4);
  const json failed = json::parse(missed.out);
  EXPECT_EQ(failed["thresholds"][0]["figure"], failed["read"]["median"]);
  EXPECT_EQ(failed["thresholds"][0]["met"], false);
  EXPECT_EQ(failed["thresholds_met"], false);
  EXPECT_NE(missed.err.find("Lesen: "), std::string::npos) << missed.err;
}

// A failure says more than a slow medium: the run that fills its disk ends with 1, whatever
// its figures would have been.
TEST_F(ThresholdCalls, AFailureKeepsItsExitCode) {
  // Mounting a tmpfs needs root; without it the test fails here and prints the reason.
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs disk("4m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  const Outcome outcome = Run({"--min-write", kUnreachable, disk / "test.dat", "8"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_EQ(outcome.err.find("verlangt"), std::string::npos) << outcome.err;
}

TEST_F(ThresholdCalls, BadValuesAreUsageErrorsAndCreateNothing) {
  struct Case {
    std::vector<std::string> words;
    const char* error;
  };
  // A value such as „-5“ counts as the option's value, not as another option. „8000“ and „=8000“
  // both lack a row and get the same message, while „SEQ1M Q1T1=-1“ has one, so its message names
  // only the number.
  const Case cases[] = {
      {{"--min-write", "-5"},
       "Die Option „--min-write“ erwartet eine Rate in MByte/s größer als 0, nicht „-5“."},
      {{"--min-read", "0"},
       "Die Option „--min-read“ erwartet eine Rate in MByte/s größer als 0, nicht „0“."},
      {{"--min-read", "viel"},
       "Die Option „--min-read“ erwartet eine Rate in MByte/s größer als 0, nicht „viel“."},
      {{"--seconds", "1", "--min-iops", "8000"},
       "Die Option „--min-iops“ erwartet ZEILE=N, etwa „RND4K Q1T1=8000“, nicht „8000“."},
      {{"--seconds", "1", "--min-iops", "=8000"},
       "Die Option „--min-iops“ erwartet ZEILE=N, etwa „RND4K Q1T1=8000“, nicht „=8000“."},
      {{"--seconds", "1", "--max-latency", "SEQ1M Q1T1=-1"},
       "Die Option „--max-latency“ erwartet nach „SEQ1M Q1T1=“ eine Zahl größer als 0, nicht "
       "„-1“."},
      {{"--profile", "--min-iops", "RND4K Q64T1=8000"},
       "„--min-iops“ nennt die Zeile „RND4K Q64T1“, die dieser Aufruf nicht misst; er misst "
       "SEQ1M Q8T1, SEQ1M Q1T1, RND4K Q32T1 und RND4K Q1T1."},
      {{"--max-latency", "SEQ1M Q1T1=500"},
       "„--max-latency“ gilt nur für zeitbasierte Phasen und das Profil (mit „--access“, "
       "„--block“, „--threads“, „--seconds“, „--mix“ oder „--profile“)."},
      {{"--min-write"}, "Die Option „--min-write“ erwartet eine Rate in MByte/s."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> words = c.words;
    // The option without a value must stay last: a path after it would be taken as its value.
    if (words.size() > 1) words.push_back(path_);
    const Outcome outcome = Run(words);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, "durchsatz-cli: " + std::string(c.error) +
                               "\nWeitere Informationen mit „durchsatz-cli --help“.\n");
    EXPECT_FALSE(fs::exists(path_));
  }
}

}  // namespace
}  // namespace durchsatz
