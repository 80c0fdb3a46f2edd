/*
 * Runs whole calls through RunCall with a display that keeps what it is told, then checks the exit
 * code, the kept lines and what is left on disk. PlanOf makes the plan from words as a command
 * line would, and RunThrough makes the call while both standard streams are captured. The captured
 * text must be empty, since all output is to go through the display.
 */
#include "session/call.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "session/plan/options.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

// Takes the words without the program's name, puts one in front and passes argv as main gets it,
// closed by a null pointer that argc leaves out. The vector must not change once the pointers are
// taken, as they point into its strings. A parse error is recorded as a failed check, but the plan
// is still returned and the test goes on.
TestPlan PlanOf(std::vector<std::string> words) {
  words.insert(words.begin(), "durchsatz-cli");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const CommandLine call = ParseOptions(static_cast<int>(words.size()), argv.data());
  EXPECT_EQ(call.Error, "");
  return call.Plan;
}

// Keeps what the call shows and prints nothing, so that anything on the output came past it.
class KeptCallDisplay : public CallDisplay {
 public:
  KeptCallDisplay(std::string path, std::string sizeText)
      : size(std::move(sizeText)), path_(std::move(path)) {}

  std::string PathText() override { return path_; }
  std::string SizeText() override { return size; }
  void SetSizeText(const std::string& text) override { size = text; }
  void SetStatusText(Phase, const std::string&) override {}
  void RepaintStatus(Phase) override {}
  void StartRun(int, int) override {}
  void Finish() override {}
  bool Live() const override { return false; }
  void ShowVerifyLines(const VerifyRecord&) override {}
  void ShowEngineFallback(const EngineChoice&, int) override {}
  void ShowProgress(const std::string&) override {}
  void ClearProgress() override {}
  void ShowResultLine(const std::string&) override {}
  void ShowReportLine(const std::string& line) override { reportLines.push_back(line); }
  void ShowFailure(const std::string& text) override { failures.push_back(text); }
  void ShowNote(const std::string&) override {}
  void FlushReport() override {}

  // Starts as the plan's size text and is replaced by SetSizeText, so a test can tell whether the
  // run set another.
  std::string size;
  std::vector<std::string> reportLines;
  std::vector<std::string> failures;

 private:
  std::string path_;
};

struct Shown {
  int exitCode;
  std::string printed;
};

// Stdout and stderr are joined, stdout first, so that one comparison covers both. Both captures
// must be ended here, as googletest allows just one at a time for a stream.
Shown RunThrough(const TestPlan& plan, KeptCallDisplay& display) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int exitCode = RunCall(plan, display);
  std::string printed = ::testing::internal::GetCapturedStdout();
  printed += ::testing::internal::GetCapturedStderr();
  return {exitCode, printed};
}

TEST(Call, RefusesAFileWithDataThroughTheDisplay) {
  testing::TempFolder folder;
  const std::string path = folder / "kept.dat";
  std::ofstream(path) << "someone's work";
  const TestPlan plan = PlanOf({path, "1"});
  KeptCallDisplay display(plan.Path, plan.SizeText);
  const Shown shown = RunThrough(plan, display);
  EXPECT_EQ(shown.exitCode, kCallBadUsage);
  EXPECT_EQ(shown.printed, "");
  ASSERT_EQ(display.failures.size(), 1u);
  EXPECT_NE(display.failures[0].find("--overwrite erlaubt das."), std::string::npos);
  // A refusal that came after the file had been truncated could still give the right exit code and
  // text, so the content itself is compared.
  std::ifstream kept(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone's work");
}

TEST(Call, RepeatedRunsReportTheirSpreadThroughTheDisplay) {
  testing::TempFolder folder;
  const TestPlan plan = PlanOf({"--runs", "2", folder / "t.dat", "1"});
  KeptCallDisplay display(plan.Path, plan.SizeText);
  const Shown shown = RunThrough(plan, display);
  EXPECT_EQ(shown.exitCode, kCallSucceeded) << ::testing::PrintToString(display.failures);
  EXPECT_EQ(shown.printed, "");
  ASSERT_GE(display.reportLines.size(), 2u);
  // With position 0, rfind matches only at the very start, so a result of 0 means the line begins
  // with the word.
  EXPECT_EQ(display.reportLines[0].rfind("Schreiben", 0), 0u) << display.reportLines[0];
  EXPECT_EQ(display.reportLines[1].rfind("Lesen", 0), 0u) << display.reportLines[1];
  EXPECT_FALSE(std::filesystem::exists(plan.Path));
}

// The display learns the size the free space gave, which its progress counts blocks of.
TEST(Call, FreeSpaceGivesTheDisplayItsSize) {
  // Mounting a tmpfs takes root rights; without them the test fails here and shows the reason, it
  // is not skipped.
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs disk("8m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  const TestPlan plan = PlanOf({disk / "t.dat", "frei"});
  KeptCallDisplay display(plan.Path, plan.SizeText);
  const Shown shown = RunThrough(plan, display);
  EXPECT_EQ(shown.exitCode, kCallSucceeded) << ::testing::PrintToString(display.failures);
  EXPECT_EQ(shown.printed, "");
  EXPECT_NE(display.size, plan.SizeText);
  // std::stoi reads the leading digits and throws where there are none, so a size text that is
  // still no number fails the test too.
  EXPECT_GE(std::stoi(display.size), 1);
}

}  // namespace
}  // namespace durchsatz
