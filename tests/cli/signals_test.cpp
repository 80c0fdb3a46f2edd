#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/launcher.h"
#include "tests/support/slow_medium.h"
#include "tests/support/stick_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Contents;
using testing::Outcome;

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

bool HoldsData(const std::string& path) {
  std::error_code error;
  return fs::file_size(path, error) > 0 && !error;
}

// A shell's default, whatever the test runner was started with: today's program would die of
// SIGPIPE there as in a user's shell.
void DefaultSignals() {
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
}

// The program as a user starts it; its test files go into a folder of their own, so that
// whatever is left there is the program's.
class Signals : public ::testing::Test {
 protected:
  // `| head -n1` and the like: the reader takes what it wants and closes the pipe. The exit
  // code is the program's, as pipefail shows it.
  Outcome RunIntoReader(const std::string& reader, const std::vector<std::string>& arguments) {
    testing::Launch launch{arguments};
    launch.through = {"bash", "-c", "\"$0\" \"$@\" | " + reader + "; exit ${PIPESTATUS[0]}"};
    launch.beforeExec = DefaultSignals;
    return launcher_.Run(launch);
  }

  pid_t Start(const std::vector<std::string>& arguments) {
    testing::Launch launch{arguments};
    launch.beforeExec = DefaultSignals;
    return launcher_.Start(launch);
  }

  testing::TempFolder output_;
  testing::TempFolder work_;
  const testing::Launcher launcher_{DURCHSATZ_CLI, output_.Path()};
  const std::string path_ = work_ / "r.dat";
};

TEST_F(Signals, AReaderThatGoesAwayStopsTheTimedPhasesAndTheFileGoes) {
  // Each phase prints its line when it ends: the reader leaves after the first, the write of
  // the second meets the closed pipe.
  const std::vector<std::string> random = {"--access", "random", "--block",   "4K",
                                           "--queue",  "32",     "--seconds", "1"};
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"random", random},
      {"threads", {"--access", "random", "--block", "4K", "--threads", "8", "--seconds", "1"}},
      {"mixed", {"--access", "random", "--block", "4K", "--mix", "70", "--seconds", "1"}},
      {"sequential", {"--seconds", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {path_, "100"});
    const Outcome outcome = RunIntoReader("head -n1", arguments);
    EXPECT_EQ(outcome.exitCode, 141) << outcome.err;
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 1) << outcome.out;
    EXPECT_NE(
        outcome.err.find("durchsatz-cli: Abgebrochen: Die Ausgabe wird nicht mehr gelesen.\n"),
        std::string::npos)
        << outcome.err;
    EXPECT_EQ(NamesIn(work_.Path()), std::set<std::string>{});
  }
}

// Where the only output comes at the end, the reader has long gone when it is written: the
// exit code stays the one scripts knew from SIGPIPE.
TEST_F(Signals, AReaderGoneBeforeTheLastOutputKeepsItsExitCode) {
  const Outcome outcome = RunIntoReader(
      "true", {"--json", "--access", "random", "--block", "4K", "--seconds", "1", path_, "8"});
  EXPECT_EQ(outcome.exitCode, 141) << outcome.err;
  EXPECT_EQ(outcome.err.find("Die Ausgabe ließ sich nicht schreiben"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(NamesIn(work_.Path()), std::set<std::string>{});
}

TEST_F(Signals, AReaderThatGoesAwayLeavesTheOutputsWholeAndNoTemporary) {
  // Enough runs that the program still writes result lines long after the reader left.
  const Outcome outcome = RunIntoReader("head -c1", {"--runs", "10000", "--trace", work_ / "t.csv",
                                                     "--plot", work_ / "p.svg", path_, "4"});
  EXPECT_EQ(outcome.exitCode, 141) << outcome.err;
  EXPECT_EQ(NamesIn(work_.Path()), (std::set<std::string>{"p.svg", "t.csv"}));
  EXPECT_EQ(Contents(work_ / "t.csv").rfind("run,phase,", 0), 0u);
  EXPECT_TRUE(Contents(work_ / "p.svg").ends_with("</svg>\n"));
}

TEST_F(Signals, HangUpRemovesWhatTheRunMade) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  // A stick whose files hold 4 MiB and take 20 MB/s: the test runs over several of them.
  testing::StickMedium stick({64, 4 * 1048576, 0, 20});
  ASSERT_EQ(stick.Error(), "");
  struct Case {
    const char* name;
    fs::path folder;
    std::vector<std::string> arguments;
    std::string madeFirst;  // the file whose data says the run is at work
    std::set<std::string> left;
  };
  const Case cases[] = {
      {"sequential", work_.Path(), {"--runs", "10000", path_, "64"}, path_, {}},
      {"several files", stick.Path(), {stick / "s.dat", "40"}, stick / "s.dat.2", {}},
      {"profile",
       work_.Path(),
       {"--profile", "--seconds", "600", "--trace", work_ / "t.csv", "--plot", work_ / "p.svg",
        path_, "8"},
       path_,
       {"p.svg", "t.csv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = Start(c.arguments);
    ASSERT_TRUE(WaitFor([&] { return HoldsData(c.madeFirst); }));
    kill(pid, SIGHUP);
    const Outcome outcome = launcher_.Wait(pid);
    EXPECT_EQ(outcome.exitCode, 129) << outcome.err;
    EXPECT_NE(outcome.err.find("durchsatz-cli: Abgebrochen.\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(NamesIn(c.folder), c.left);
  }
}

// The window's run ends at the limit; a time-based one lays its file out as the transfer run
// writes one and takes the next file there, as on a FAT32 stick, and ends with none left.
TEST_F(Signals, TheProcessFileSizeLimitIsAFailureThatRemovesTheFile) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int exitCode;
  };
  const Case cases[] = {
      {"sequential", {}, 1},
      {"random", {"--access", "random", "--block", "4K", "--seconds", "0,3"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {path_, "25"});
    testing::Launch launch{arguments};
    // ulimit -f 10240: SIGXFSZ, unless ignored, ends a process that writes past 10 MiB.
    launch.beforeExec = [] {
      DefaultSignals();
      const rlimit limit{10 * 1048576, 10 * 1048576};
      setrlimit(RLIMIT_FSIZE, &limit);
    };
    const Outcome outcome = launcher_.Run(launch);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_EQ(NamesIn(work_.Path()), std::set<std::string>{});
    if (c.exitCode == 0) {
      EXPECT_NE(outcome.out.find("RND4K Q1T1 Lesen: "), std::string::npos) << outcome.out;
      continue;
    }
    EXPECT_NE(outcome.err.find(path_ + ": E/A-Fehler 223."), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(path_ + ": Die angelegte Testdatei wurde wieder gelöscht.\n"),
              std::string::npos)
        << outcome.err;
  }
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our FUSE medium answers each request after 40 ms and one at a time, so 256 requests in
// flight take ten seconds to come back, and the system can call none of them back. A stop
// must not wait for that: it ends within a second and one request's time. The request's time
// is what this machine takes now, measured by a small run first; the bound is twice the goal,
// a margin for a loaded machine, and far below the queue's ten seconds.
TEST_F(Signals, AStopWithManyRequestsInFlightEndsSoon) {
  testing::SlowMedium medium(0, 0, "", 40000);
  ASSERT_EQ(medium.Error(), "");
  const auto probeStart = std::chrono::steady_clock::now();
  ASSERT_EQ(launcher_.Run({"--direct", medium / "probe.dat", "4"}).exitCode, 0);
  const double request = SecondsSince(probeStart) / 8;  // four writes, four reads
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::int64_t size;
    double intoThePhase;  // seconds after the file holds data
  };
  const Case cases[] = {
      {"once over the file", {"--queue", "256", "--direct"}, 1000, 0.5},
      {"time-based",
       {"--access", "random", "--block", "4K", "--queue", "256", "--direct", "--seconds", "600"},
       4,
       1.5},
  };
  const std::string path = medium / "test.dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {path, std::to_string(c.size)});
    const pid_t pid = Start(arguments);
    ASSERT_TRUE(WaitFor([&] { return HoldsData(path); }));
    std::this_thread::sleep_for(std::chrono::duration<double>(c.intoThePhase));
    const auto stopped = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    const Outcome outcome = launcher_.Wait(pid);
    const double took = SecondsSince(stopped);
    EXPECT_EQ(outcome.exitCode, 130) << outcome.err;
    EXPECT_LT(took, 2 * (1 + request)) << "one request: " << request << " s";
    EXPECT_NE(outcome.err.find(path + ": Die angelegte Testdatei wurde wieder gelöscht.\n"),
              std::string::npos)
        << outcome.err;
    // The requests left to the medium still come back, and then nothing of ours is there.
    EXPECT_TRUE(WaitFor([&] { return NamesIn(medium.Path()).empty(); }))
        << *NamesIn(medium.Path()).begin();
  }
}

// The same medium with 32 requests in flight: each takes over a second to come back. A phase
// of two seconds still ends at its deadline; what is in flight then is not counted.
TEST_F(Signals, ATimedPhaseEndsAtItsDeadline) {
  testing::SlowMedium medium(0, 0, "", 40000);
  ASSERT_EQ(medium.Error(), "");
  const Outcome outcome =
      launcher_.Run({"--access", "random", "--block", "4K", "--threads", "8", "--queue", "4",
                     "--direct", "--seconds", "2", "--json", medium / "test.dat", "4"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const json report = json::parse(outcome.out);
  ASSERT_EQ(report["phases"].size(), 2u);
  for (const json& phase : report["phases"]) EXPECT_LE(phase["seconds"].get<double>(), 2.5);
}

// A second stop while the first is being carried out ends the process at once. Two different
// signals, so that neither merges into the other while both wait for the process.
TEST_F(Signals, ASecondStopEndsAtOnceAndNamesTheFile) {
  const pid_t pid = Start({"--runs", "10000", "--trace", work_ / "t.csv", path_, "64"});
  ASSERT_TRUE(WaitFor([&] { return HoldsData(path_); }));
  kill(pid, SIGINT);
  kill(pid, SIGTERM);
  const Outcome outcome = launcher_.Wait(pid);
  EXPECT_EQ(outcome.exitCode, 143) << outcome.err;
  EXPECT_EQ(outcome.err, "durchsatz-cli: " + path_ +
                             ": Sofort beendet; die Testdatei bleibt womöglich zurück.\n");
  // The trace's temporary name is ours alone and goes with it.
  for (const std::string& name : NamesIn(work_.Path())) EXPECT_EQ(name, "r.dat");
}

// A stopped run is kept as the others are, and says that it was stopped.
TEST_F(Signals, AStoppedRunIsKeptAsStopped) {
  const pid_t pid = Start({"--runs", "10000", path_, "64"});
  ASSERT_TRUE(WaitFor([&] { return HoldsData(path_); }));
  kill(pid, SIGTERM);
  const Outcome outcome = launcher_.Wait(pid, testing::kStopTimeLimit);
  EXPECT_EQ(outcome.exitCode, 143) << outcome.err;
  const std::string kept = testing::Contents(launcher_.DataHome() / "durchsatz/verlauf.jsonl");
  ASSERT_EQ(std::count(kept.begin(), kept.end(), '\n'), 1) << kept;
  const nlohmann::json record = nlohmann::json::parse(kept);
  EXPECT_EQ(record["stopped"], true);
  EXPECT_EQ(record["run"]["path"], path_);
}

}  // namespace
}  // namespace durchsatz
