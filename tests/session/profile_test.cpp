#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "session/plan/options.h"
#include "session/plan/profile_presets.h"
#include "session/plan/text_wrap.h"
#include "session/timed_report.h"
#include "session/timed_session.h"
#include "tests/support/slow_medium.h"

namespace durchsatz {
namespace {

TimedPhaseResult Measured(std::int64_t requests, std::uint64_t latencyNanoseconds) {
  TimedPhaseResult result;
  result.Elapsed = Duration::FromSeconds(2);
  result.Bytes = requests * 1048576;
  result.Reads = requests;
  for (std::int64_t i = 0; i < requests; ++i) result.Latency.Record(latencyNanoseconds);
  return result;
}

std::vector<ProfileRow> TwoRows() {
  return ProfileRowsOf(
      {{Access::Sequential, 1048576, 8, 1, 100}, {Access::Sequential, 1048576, 1, 1, 100}});
}

// The read figures under "Lesen", the write figures under "Schreiben", a row not measured as
// dashes.
TEST(ProfileTable, EachPhaseInItsOwnColumns) {
  std::vector<ProfileRow> rows = TwoRows();
  rows[0].Reads.push_back(Measured(800, 20000));
  rows[0].Writes.push_back(Measured(100, 5000));
  const std::vector<std::string> lines = ProfileTableLines(rows, false);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "               Lesen                           Schreiben");
  EXPECT_EQ(lines[1],
            "Test             MByte/s       IOPS   p99 µs     MByte/s       IOPS   p99 µs");
  EXPECT_EQ(lines[2],
            "SEQ1M Q8T1         400,0        400       20        50,0         50      5,0");
  EXPECT_EQ(lines[3],
            "SEQ1M Q1T1             –          –        –           –          –        –");
}

// Each figure on its own: the median of the passes (of the middle two where they are even),
// or the best, which for the latency is the lowest.
TEST(ProfileTable, MedianOrBestOfThePasses) {
  struct Case {
    std::vector<std::pair<std::int64_t, std::uint64_t>> passes;  // requests, latency in ns
    bool best;
    std::string row;
  };
  const std::string kNoWrite = "           –          –        –";
  const Case cases[] = {
      {{{100, 5000}, {300, 9000}, {200, 20000}},
       false,
       "SEQ1M Q8T1         100,0        100      9,0"},
      {{{100, 5000}, {300, 9000}, {200, 20000}},
       true,
       "SEQ1M Q8T1         150,0        150      5,0"},
      {{{100, 40000}, {300, 20000}}, false, "SEQ1M Q8T1         100,0        100       30"},
      {{{100, 40000}}, true, "SEQ1M Q8T1          50,0         50       40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    std::vector<ProfileRow> rows = TwoRows();
    for (const auto& [requests, latency] : c.passes) {
      rows[0].Reads.push_back(Measured(requests, latency));
    }
    EXPECT_EQ(ProfileTableLines(rows, c.best)[2], c.row + kNoWrite);
  }
}

CommandLine CallOf(std::vector<std::string> words) {
  words.insert(words.begin(), "durchsatz-cli");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

TestPlan PlanOf(const std::vector<std::string>& words) {
  const CommandLine call = CallOf(words);
  EXPECT_EQ(call.Error, "");
  return call.Plan;
}

// What a call leaves in the plan: the profile past the cache, with three passes and the
// standard rows unless it says otherwise; the other runs as they were.
// The mean latency of a cell is the median, or the lowest, of the passes' means, which a slow
// request moves while the p99 stays.
TEST(ProfileTable, MeanLatencyOfThePasses) {
  TimedPhaseResult slowOnce = Measured(99, 10000);
  slowOnce.Latency.Record(10000000);
  const std::vector<TimedPhaseResult> passes{slowOnce, Measured(100, 20000), Measured(100, 30000)};
  struct Case {
    bool best;
    double meanMicros;
  };
  const Case cases[] = {{false, 30}, {true, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.best ? "best" : "median");
    const std::optional<ProfileCell> cell = CellOf(passes, c.best);
    ASSERT_TRUE(cell);
    EXPECT_NEAR(cell->MeanMicros, c.meanMicros, 0.01);
  }
}

TEST(ProfilePlan, WhatTheCallLeaves) {
  struct Case {
    std::vector<std::string> words;
    std::string plan;  // profile, direct, passes, preset, best, size
  };
  const Case cases[] = {
      {{"--profile", "t.dat"}, "1 1 3 standard 0 1024"},
      {{"--preset", "nvme", "t.dat", "64"}, "1 1 3 nvme 0 64"},
      {{"--profile", "--cache", "--runs", "1", "t.dat"}, "1 0 1 standard 0 1024"},
      {{"--profile", "--direct", "--best", "--runs", "9", "t.dat"}, "1 1 9 standard 1 1024"},
      {{"--cache", "t.dat"}, "0 0 1 standard 0 200"},
      {{"--runs", "12", "t.dat"}, "0 0 12 standard 0 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    const CommandLine call = CallOf(c.words);
    const TestPlan& plan = call.Plan;
    std::ostringstream taken;
    taken << plan.Profile << ' ' << plan.Direct << ' ' << plan.Runs << ' ' << plan.Preset << ' '
          << plan.Best << ' ' << plan.Size;
    EXPECT_EQ(taken.str(), c.plan);
  }
}

// What a reader of the table must know to compare it: how it was measured, and that its
// MByte are MiB; within a console's width.
TEST(ProfileTable, HeadSaysHowAndInWhatUnit) {
  const std::string units =
      "Einheiten: MByte/s = MiB/s (1 MByte = 1.048.576 Bytes); p99 µs ist die Latenz, unter "
      "der 99 von 100 Anfragen blieben.";
  struct Case {
    std::vector<std::string> words;
    std::string settings;
  };
  const Case cases[] = {
      {{"--profile", "t.dat"},
       "Voreinstellung „Standard“, Testdatei 1.024 MByte, je Phase 5 s, Median aus 3 "
       "Durchgängen, am Seitencache vorbei (O_DIRECT)."},
      {{"--preset", "nvme", "--runs", "5", "--best", "--seconds", "0,5", "t.dat", "64"},
       "Voreinstellung „NVMe“, Testdatei 64 MByte, je Phase 0,5 s, Bestwerte aus 5 Durchgängen, "
       "am Seitencache vorbei (O_DIRECT)."},
      {{"--preset", "alltag", "--runs", "1", "--cache", "t.dat", "2048"},
       "Voreinstellung „Alltag“, Testdatei 2.048 MByte, je Phase 5 s, 1 Durchgang, über den "
       "Seitencache (--cache)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const std::vector<std::string> lines = ProfileHeadLines(PlanOf(c.words));
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(Columns(line), kHelpColumns) << line;
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, c.settings + " " + units);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("Einheiten"); }));
  }
}

// The presets as the reviews name their rows, and the phases their rows become the same.
TEST(ProfilePresets, RowsAsReviewsNameThem) {
  struct Case {
    const char* word;
    const char* name;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"standard", "Standard", {"SEQ1M Q8T1", "SEQ1M Q1T1", "RND4K Q32T1", "RND4K Q1T1"}},
      {"nvme", "NVMe", {"SEQ1M Q8T1", "SEQ128K Q32T1", "RND4K Q32T16", "RND4K Q1T1"}},
      {"alltag", "Alltag", {"SEQ1M Q1T1", "RND4K Q1T1"}},
  };
  ASSERT_EQ(ProfilePresets().size(), std::size(cases));
  EXPECT_EQ(ProfilePresets().front().Word, "standard");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const ProfilePreset& preset = PresetNamed(c.word);
    EXPECT_EQ(preset.Name, c.name);
    std::vector<std::string> rows;
    for (const ProfileRowShape& row : preset.Rows) rows.push_back(ProfileRowName(row));
    EXPECT_EQ(rows, c.rows);
    std::vector<std::string> phases;  // as the phases name themselves
    for (const ProfileRow& row : PresetRows(c.word)) phases.push_back(row.Name);
    EXPECT_EQ(phases, c.rows);
  }
}

// Keeps the result lines, shows nothing.
class KeptLines : public SessionDisplay {
 public:
  std::string PathText() override { return ""; }
  std::string SizeText() override { return ""; }
  void SetSizeText(const std::string&) override {}
  void SetStatusText(Phase, const std::string&) override {}
  void RepaintStatus(Phase) override {}
  void StartRun(int, int) override {}
  void Finish() override {}
  bool Live() const override { return false; }
  void ShowVerifyLines(const VerifyRecord&) override {}
  void ShowEngineFallback(const EngineChoice&, int) override {}
  void ShowProgress(const std::string&) override {}
  void ClearProgress() override {}
  void ShowResultLine(const std::string& line) override { lines.push_back(line); }

  std::vector<std::string> lines;
};

// "1.234,5" as a number.
double GermanDecimal(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
  std::replace(text.begin(), text.end(), ',', '.');
  return std::stod(text);
}

struct ShownRow {
  std::string name;
  double readMib = 0;
  double writeMib = 0;
};

// The table's rows as the reader sees them: the name, then MByte/s of reading and of writing.
std::vector<ShownRow> ShownRows(const std::vector<std::string>& lines) {
  std::vector<ShownRow> rows;
  for (const std::string& line : lines) {
    if (!line.starts_with("SEQ") && !line.starts_with("RND")) continue;
    std::istringstream words(line);
    std::string access, queue, readMib, readIops, readP99, writeMib;
    words >> access >> queue >> readMib >> readIops >> readP99 >> writeMib;
    rows.push_back({access + " " + queue, GermanDecimal(readMib), GermanDecimal(writeMib)});
  }
  return rows;
}

// A medium that takes 20 ms for every request of one kind and answers the other as fast as FUSE
// can (some tens of µs, a few hundred on a loaded machine): in every row the fast kind's
// column shows the higher rate. Past the cache, as the profile measures by default, each
// request reaches the medium.
TEST(ProfileColumns, TheFasterKindInEveryRowIsInItsOwnColumn) {
  for (const testing::SlowRequests slow :
       {testing::SlowRequests::Writes, testing::SlowRequests::Reads}) {
    SCOPED_TRACE(slow == testing::SlowRequests::Writes ? "writes slowed" : "reads slowed");
    testing::LopsidedMedium medium(slow, 20000);
    ASSERT_EQ(medium.Error(), "");
    const std::string path = medium / "profile.dat";
    const TestPlan plan = PlanOf({"--profile", "--runs", "1", "--seconds", "0,2", path, "8"});
    KeptLines display;
    const SessionOutcome outcome = RunTimedSession(plan, display);
    ASSERT_FALSE(outcome.Failure) << outcome.Failure->BoxText();
    const std::vector<ShownRow> rows = ShownRows(display.lines);
    ASSERT_EQ(rows.size(), 4u);
    for (const ShownRow& row : rows) {
      SCOPED_TRACE(row.name);
      if (slow == testing::SlowRequests::Writes) {
        EXPECT_GT(row.readMib, 2 * row.writeMib);
      } else {
        EXPECT_GT(row.writeMib, 2 * row.readMib);
      }
    }
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

}  // namespace
}  // namespace durchsatz
