/*
 * Checks the text that PrometheusText writes for a finished profile run, and the escaping that
 * LabelValue gives to label values. The larger test builds a plan, an outcome and the verdicts
 * from JudgeDemands, renders them once, and reads the text back line by line with regular
 * expressions. It then looks up single samples, so that both the shape of the output and some of
 * its figures are pinned.
 */
#include "session/prometheus_report.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "session/timed_session.h"

namespace durchsatz {
namespace {

TEST(PrometheusReport, LabelValuesAreEscapedAndValidUtf8) {
  struct Case {
    const char* what;
    std::string text;
    std::string value;
  };
  // Invalid UTF-8 costs one U+FFFD (EF BF BD) for each refused byte in these cases: the overlong
  // C0 AF gives two, the surrogate three. The stray byte's literal is split after \xff because a
  // hex escape would swallow the b as another digit.
  const Case cases[] = {
      {"plain", "/mnt/usb/test.dat", "/mnt/usb/test.dat"},
      {"the three the format escapes", "a\\b\"c\nd", "a\\\\b\\\"c\\nd"},
      {"UTF-8 as it is", "/media/Jürgen/€/𝄞", "/media/Jürgen/€/𝄞"},
      {"a stray byte",
       "a\xff"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a character cut short", "a\xC3", "a\xEF\xBF\xBD"},
      {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a carriage return stays", "a\rb", "a\rb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LabelValue(c.text), c.value);
  }
}

// node_exporter refuses a family whose samples differ in their label names, and one that is
// announced twice.
TEST(PrometheusReport, EachFamilyOnceWithHelpTypeAndOneSetOfLabelNames) {
  TestPlan plan;
  plan.Profile = true;
  plan.Preset = "alltag";
  plan.Runs = 1;
  plan.Demands.MinIops = {{"RND4K Q1T1", 10}};
  SessionOutcome outcome;
  outcome.Profile = PresetRows("alltag");
  for (ProfileRow& row : outcome.Profile) {
    TimedPhaseResult pass;
    pass.Elapsed = Duration::FromSeconds(1);
    pass.Reads = 10;
    pass.Bytes = 10 * row.Shape.BlockBytes;
    // Latencies are recorded in nanoseconds, so 100000 is the 1e-4 s looked for at the end.
    pass.Latency.Record(100000);
    row.Reads.push_back(pass);
    row.Writes.push_back(pass);
  }
  const std::vector<Verdict> verdicts = JudgeDemands(plan, {{}, {}, outcome.Profile});
  const std::string text =
      PrometheusText({plan, outcome, verdicts, {"/m/t.dat", "/m", "/dev/sdb", "Stick"}, 0, 1e9});
  std::map<std::string, std::string> typeOf;    // family: its type
  std::map<std::string, std::string> labelsOf;  // sample name: its label names
  std::istringstream lines(text);
  const std::regex help("# HELP (durchsatz_[a-z_]+) .+");
  const std::regex type("# TYPE (durchsatz_[a-z_]+) (gauge|summary)");
  const std::regex sample("(durchsatz_[a-z_]+)\\{(.*)\\} [-+0-9.e]+");
  std::string announced;
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, help)) {
      announced = match[1];
    } else if (std::regex_match(line, match, type)) {
      // A TYPE line has to follow the HELP line of its own family, whose name is kept in
      // announced.
      EXPECT_EQ(match[1], announced) << line;
      EXPECT_TRUE(typeOf.emplace(match[1], match[2]).second) << "twice: " << line;
    } else {
      ASSERT_TRUE(std::regex_match(line, match, sample)) << line;
      const std::string name = match[1];
      // Only the start is compared, which lets a sample carry a suffix after the family's name.
      EXPECT_TRUE(name.starts_with(announced)) << line;
      // Cutting out each ="value" leaves the bare names: path="/m",phase="read" becomes
      // path,phase. The quantile is then dropped from the end, as not every sample of a summary
      // has one.
      std::string names = std::regex_replace(match[2].str(), std::regex("=\"[^\"]*\""), "");
      names = std::regex_replace(names, std::regex(",quantile$"), "");
      // emplace keeps an existing entry, so the family's first sample sets the names and later
      // ones are held against them.
      const auto [known, added] = labelsOf.emplace(announced, names);
      EXPECT_EQ(known->second, names) << line;
    }
  }
  EXPECT_EQ(typeOf["durchsatz_request_latency_seconds"], "summary");
  EXPECT_NE(
      text.find("durchsatz_io_operations_per_second{path=\"/m/t.dat\",mount_point=\"/m\","
                "device=\"/dev/sdb\",model=\"Stick\",test=\"RND4K Q1T1\",phase=\"read\"} 10\n"),
      std::string::npos)
      << text;
  // 100 µs in seconds, within the histogram's 1 %.
  const std::string p99 =
      "durchsatz_request_latency_seconds{path=\"/m/t.dat\",mount_point=\"/m\",device=\"/dev/"
      "sdb\",model=\"Stick\",test=\"SEQ1M Q1T1\",phase=\"write\",quantile=\"0.99\"} ";
  const std::size_t at = text.find(p99);
  // Must stop here: npos plus the length would wrap round, and the number would be read from an
  // unrelated place.
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NEAR(std::stod(text.substr(at + p99.size())), 1e-4, 1e-6);
  EXPECT_NE(text.find("durchsatz_threshold_met{"), std::string::npos);
  EXPECT_NE(text.find("durchsatz_end_timestamp_seconds{"), std::string::npos);
}

}  // namespace
}  // namespace durchsatz
