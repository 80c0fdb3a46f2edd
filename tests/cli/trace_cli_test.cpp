#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_line_test.h"
#include "tests/support/launcher.h"
#include "tests/support/slow_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::Contents;
using testing::Outcome;
using testing::Quoted;

struct Row {
  std::string phase;
  double start, end;
  long done;
  double rate;
};

// The trace's rows, after checking its header.
std::vector<Row> Rows(const std::string& csv) {
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "run,phase,start_s,end_s,mbyte_done,mbyte_per_s");
  std::vector<Row> rows;
  const std::regex row(
      "1,(write|read),([0-9]+\\.[0-9]{6}),([0-9]+\\.[0-9]{6}),([0-9]+),([0-9]+\\.[0-9]{3})");
  while (std::getline(lines, line)) {
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, row)) << line;
    if (match.empty()) continue;
    rows.push_back({match[1], std::stod(match[2]), std::stod(match[3]), std::stol(match[4]),
                    std::stod(match[5])});
  }
  return rows;
}

// Each phase's rows follow on without a gap, 0.5 s each but the last, up to all its blocks.
void CheckIntervals(const std::vector<Row>& rows, const std::string& phase, long blocks) {
  SCOPED_TRACE(phase);
  std::vector<Row> of;
  for (const Row& row : rows) {
    if (row.phase == phase) of.push_back(row);
  }
  ASSERT_FALSE(of.empty());
  for (std::size_t i = 0; i < of.size(); ++i) {
    EXPECT_NEAR(of[i].start, 0.5 * static_cast<double>(i), 1e-6);
    if (i + 1 < of.size()) {
      EXPECT_NEAR(of[i].end, of[i].start + 0.5, 1e-6);
    }
    const long before = i == 0 ? 0 : of[i - 1].done;
    EXPECT_GE(of[i].done, before);
    EXPECT_NEAR(of[i].rate, static_cast<double>(of[i].done - before) / (of[i].end - of[i].start),
                0.01);
  }
  EXPECT_LE(of.back().end - of.back().start, 0.5 + 1e-6);
  EXPECT_EQ(of.back().done, blocks);
}

// The program as a user starts it (tests/support/command_line_test.h).
class Trace : public testing::CommandLineTest {
 protected:
  // Starts the program, sends Ctrl-C after `pause` and returns its exit code.
  int InterruptedAfter(const timespec& pause, const std::vector<std::string>& arguments) {
    const pid_t pid = launcher_.Start({arguments});
    nanosleep(&pause, nullptr);
    kill(pid, SIGINT);
    return launcher_.Wait(pid).exitCode;
  }

  const std::string trace_ = folder_ / "verlauf.csv";
  const std::string plot_ = folder_ / "bild.svg";
};

// 300 MByte on a medium that writes the first 150 at full speed and the rest at 50 MB/s.
TEST_F(Trace, FindsWhereTheMediumSlowsDown) {
  testing::SlowMedium medium(150, 50);
  ASSERT_EQ(medium.Error(), "");
  const Outcome outcome =
      Run({"--json", "--trace", trace_, "--plot", plot_, medium / "t.dat", "300"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const json report = json::parse(outcome.out);
  const json& write = report["runs"][0]["write"];
  ASSERT_TRUE(write["slowdown"].is_object()) << report.dump();
  EXPECT_NEAR(write["slowdown"]["position_mib"].get<double>(), 150, 150 * 0.03);
  const double after = write["slowdown"]["after_mib_per_s"];
  EXPECT_GT(after, 30);  // the medium's pace less its sleeps' overshoot
  EXPECT_LT(after, 52);
  EXPECT_GT(write["slowdown"]["before_mib_per_s"].get<double>(), 3 * after);
  EXPECT_TRUE(report["runs"][0]["read"]["slowdown"].is_null());
  EXPECT_NEAR(write["interval_mib_per_s"]["p50"].get<double>(), after, after * 0.2);
  EXPECT_EQ(report["interval_s"], 0.5);

  const std::vector<Row> rows = Rows(Contents(trace_));
  CheckIntervals(rows, "write", 300);
  CheckIntervals(rows, "read", 300);
  EXPECT_NE(Contents(plot_).find("Schreibrate fällt nach 1"), std::string::npos);
  EXPECT_EQ(std::system(("xmllint --noout " + Quoted(plot_)).c_str()), 0);
  EXPECT_EQ(fs::directory_iterator(medium.Path()), fs::directory_iterator());
}

// On a terminal the slow phase shows its share and time left, and the lines are drawn about
// ten times a second rather than for each of the 300 blocks; the line in words follows.
TEST_F(Trace, ProgressAndTheSlowdownOnATerminal) {
  testing::SlowMedium medium(100, 60);
  ASSERT_EQ(medium.Error(), "");
  const Outcome outcome =
      launcher_.Run({.arguments = {"--plot", plot_, medium / "t.dat", "300"}, .onTerminal = true});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string shown = outcome.out;
  const std::regex progress(
      "Schreibe [0-9]+ MByte von 300 MByte · [0-9]{2} % · noch 0:00:0[0-9]\r");
  EXPECT_TRUE(std::regex_search(shown, progress)) << shown;
  std::size_t drawings = 0;
  for (std::size_t at = shown.find("\033[KSchreibe "); at != std::string::npos;
       at = shown.find("\033[KSchreibe ", at + 1)) {
    ++drawings;
  }
  EXPECT_GE(drawings, 10u);
  EXPECT_LE(drawings, 60u);  // the write phase lasts about 3.5 s
  const std::regex slowdown(
      "\nSchreibrate fällt nach (9[7-9]|10[0-3]) MByte von [0-9.]+ auf [0-9]+,[0-9] MByte/s\r\n");
  EXPECT_TRUE(std::regex_search(shown, slowdown)) << shown;
}

TEST_F(Trace, NoSlowdownOnMemory) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs disk("400m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  const Outcome outcome = Run({"--trace", trace_, disk / "t.dat", "300"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out.find("fällt"), std::string::npos) << outcome.out;
  const std::vector<Row> rows = Rows(Contents(trace_));
  CheckIntervals(rows, "write", 300);
  CheckIntervals(rows, "read", 300);
}

// The title names the path whatever its bytes; a renderer still reads the picture.
TEST_F(Trace, PictureOfAPathWithMarkupAndBytesThatAreNotUtf8) {
  const std::string path = folder_ / "a<b&c\xFF.dat";
  const Outcome outcome = Run({"--plot", plot_, path, "20"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string svg = Contents(plot_);
  EXPECT_NE(svg.find("/a&lt;b&amp;c\uFFFD.dat</text>"), std::string::npos) << svg.substr(0, 800);
  EXPECT_EQ(std::system(("xmllint --noout " + Quoted(plot_)).c_str()), 0);
  const std::string png = folder_ / "bild.png";
  EXPECT_EQ(std::system(("rsvg-convert -o " + Quoted(png) + " " + Quoted(plot_)).c_str()), 0);
  EXPECT_TRUE(fs::exists(png) && fs::file_size(png) > 10000);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(Trace, RefusesBadCallsBeforeTheRun) {
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  };
  const std::string missing = folder_ / "fehlt/verlauf.csv";
  const Case cases[] = {
      {{"--interval", "0.04"}, "„--interval“ erwartet Sekunden von 0,05 bis 3600, nicht „0.04“."},
      {{"--interval=3600.5"}, "nicht „3600.5“."},
      {{"--interval", "x"}, "nicht „x“."},
      {{"--interval", "nan"}, "nicht „nan“."},
      {{"--trace="}, "Die Option „--trace“ erwartet einen Dateinamen."},
      {{"--trace", trace_, "--plot", trace_}, "„--trace“ und „--plot“ nennen dieselbe Datei"},
      {{"--trace", missing},
       "Die Datei „" + missing +
           "“ (--trace) lässt sich nicht anlegen: No such file or directory."},
      {{"--plot", folder_.Path().string()}, "(--plot) lässt sich nicht anlegen: Is a directory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(folder_ / "t.dat");
    arguments.push_back("2");
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(folder_ / "t.dat"));
  }
  for (const char* good : {"0.05", "3600", "0,25"}) {
    EXPECT_EQ(Run({"--interval", good, folder_ / "t.dat", "2"}).exitCode, 0) << good;
  }
}

// A pipe the caller hands over by its descriptor (as a shell's ">(gzip)" does) is written
// into, and a link keeps pointing at the new trace: replacing either by a plain file would
// destroy what the user put there. A named pipe is refused (tests/cli/outputs_cli_test.cpp).
TEST_F(Trace, WritesIntoAPipeAndThroughALink) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const std::string target = folder_ / "ziel.csv";
  const std::string link = folder_ / "verweis.csv";
  { std::ofstream(target) << "alt\n"; }
  fs::create_symlink(target, link);

  testing::Launch launch{{"--trace", "/dev/fd/5", "--plot", link, folder_ / "t.dat", "20"}};
  const int writer = ends[1];
  launch.beforeExec = [writer] { dup2(writer, 5); };
  const pid_t process = launcher_.Start(launch);
  close(ends[1]);
  std::string received;
  char buffer[65536];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(got));
  }
  close(ends[0]);
  const Outcome outcome = launcher_.Wait(process);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(received.starts_with("run,phase,start_s,end_s,mbyte_done,mbyte_per_s\n")) << received;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(Contents(target).starts_with("<?xml")) << Contents(target).substr(0, 80);
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder_.Path())) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<fs::path>{"stderr", "stdout", "verweis.csv", "ziel.csv"}));
}

// A trace whose medium fills up while it is written: the results stand, the exit code says
// that something failed, and neither the trace nor its temporary file stays behind.
TEST_F(Trace, AFileThatFailsWhileWrittenLeavesNothing) {
  testing::SlowMedium medium(0, 0);
  ASSERT_EQ(medium.Error(), "");
  const std::string trace = medium / "voll.csv";
  const Outcome outcome = Run({"--trace", trace, "--plot", plot_, folder_ / "t.dat", "20"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.out.starts_with("Dauer Schreiben: ")) << outcome.out;
  EXPECT_NE(outcome.err.find("Die Datei „" + trace +
                             "“ (--trace) ließ sich nicht schreiben: No space left on device."),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(fs::directory_iterator(medium.Path()), fs::directory_iterator());
  EXPECT_TRUE(fs::exists(plot_));
}

// What was measured before a run failed or was stopped is written all the same.
TEST_F(Trace, WrittenAfterAFailureAndAfterCtrlC) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs disk("6m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  Outcome outcome = Run({"--trace", trace_, disk / "t.dat", "20"});
  EXPECT_EQ(outcome.exitCode, 1);
  std::vector<Row> rows = Rows(Contents(trace_));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().phase, "write");
  EXPECT_GE(rows.back().done, 4);  // a medium of 6 MiB takes some blocks
  EXPECT_LT(rows.back().done, 7);

  testing::SlowMedium medium(0, 20);
  ASSERT_EQ(medium.Error(), "");
  EXPECT_EQ(InterruptedAfter({1, 500000000}, {"--trace", trace_, medium / "t.dat", "1000"}), 130);
  rows = Rows(Contents(trace_));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows.back().phase, "write");
  EXPECT_GT(rows.back().done, 10);
  EXPECT_LT(rows.back().done, 60);
}

// A file system that claims more free bytes than 64 bits hold: "frei" takes the most blocks
// a size can have, rather than a wrapped-round count that is negative or tiny.
TEST_F(Trace, FreeSpaceBeyondSixtyFourBits) {
  testing::SlowMedium medium(0, 0, "--endless");
  ASSERT_EQ(medium.Error(), "");
  EXPECT_EQ(InterruptedAfter({1, 0}, {"--trace", trace_, medium / "t.dat", "frei"}), 130)
      << Contents(err_);
  const std::vector<Row> rows = Rows(Contents(trace_));
  ASSERT_FALSE(rows.empty());
  EXPECT_GT(rows.back().done, 10);
  EXPECT_EQ(fs::directory_iterator(medium.Path()), fs::directory_iterator());
}

// On a disk of 200 GiB, 1 % would keep 2 GiB back; the reserve stops at 1 GiB. The medium
// refuses the first write ("voll"), so that the report comes without writing 199 GiB.
TEST_F(Trace, FreeSpaceOfALargeDiskKeepsAtMostOneGibibyteBack) {
  testing::SlowMedium medium(0, 0, "--size-gib=200");
  ASSERT_EQ(medium.Error(), "");
  const Outcome outcome = Run({"--json", medium / "voll.dat", "frei"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  const json report = json::parse(outcome.out);
  EXPECT_EQ(report["size_mib"], 199 * 1024);
  EXPECT_EQ(report["size_from_free_space"], true);
  EXPECT_EQ(fs::directory_iterator(medium.Path()), fs::directory_iterator());
}

bool MountedAnywhere(const std::string& folder) {
  return Contents("/proc/mounts").find(" " + folder + " ") != std::string::npos;
}

// A test stopped at its time limit is killed and runs no destructor: its medium's server and
// its folder's sweeper, outside it, still unmount and remove what it made.
TEST(Fixtures, AKilledTestLeavesNoMountAndNoFolder) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t test = fork();
  if (test == 0) {
    close(ends[0]);
    testing::SlowMedium medium(0, 0);
    const std::string folder = medium.Error().empty() ? medium.Path().string() : "";
    if (write(ends[1], folder.data(), folder.size()) < 0) _exit(1);
    close(ends[1]);
    pause();
    _exit(0);
  }
  close(ends[1]);
  char folder[4096];
  const ssize_t length = read(ends[0], folder, sizeof folder);
  close(ends[0]);
  ASSERT_GT(length, 0) << "the medium did not mount";
  const std::string path(folder, static_cast<std::size_t>(length));
  EXPECT_TRUE(MountedAnywhere(path));
  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  std::error_code unreadable;  // a mount whose server is gone answers with an error
  for (int i = 0; i < 100 && (MountedAnywhere(path) || fs::exists(path, unreadable)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(MountedAnywhere(path));
  EXPECT_FALSE(fs::exists(path, unreadable)) << unreadable.message();
}

}  // namespace
}  // namespace durchsatz
