#include "trace/trace_csv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace durchsatz {
namespace {

TEST(TraceCsv, OneRowAnIntervalOfEachPhase) {
  const std::vector<PhaseTrace> phases = {
      {1, Phase::Write, {0.25, 0.5, 0.75}},
      {1, Phase::Read, {0.1}},
      {2, Phase::Write, {0.5}},
  };
  EXPECT_EQ(TraceCsv(phases, 0.5),
            "run,phase,start_s,end_s,mbyte_done,mbyte_per_s\n"
            "1,write,0.000000,0.500000,2,4.000\n"
            "1,write,0.500000,0.750000,3,4.000\n"
            "1,read,0.000000,0.100000,1,10.000\n"
            "2,write,0.000000,0.500000,1,2.000\n");
  EXPECT_EQ(TraceCsv({}, 0.5), "run,phase,start_s,end_s,mbyte_done,mbyte_per_s\n");
}

// A German user's locale writes decimal commas, which would split every column in two. The
// locale is built in a folder of the test's own, so the machine's set-up is left alone.
TEST(TraceCsv, DecimalPointsInAGermanLocale) {
  const testing::TempFolder folder;
  std::system(
      ("localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8") + "' 2>/dev/null").c_str());
  setenv("LOCPATH", folder.Path().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "localedef (package locales)";
  ASSERT_EQ(std::to_string(0.5), "0,500000");  // the locale does what the test is about
  const std::string csv = TraceCsv({{1, Phase::Write, {0.25}}}, 0.5);
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(csv,
            "run,phase,start_s,end_s,mbyte_done,mbyte_per_s\n1,write,0.000000,0.250000,1,4.000\n");
}

}  // namespace
}  // namespace durchsatz
