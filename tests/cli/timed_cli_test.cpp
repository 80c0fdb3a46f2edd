#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_line_test.h"
#include "tests/support/launcher.h"
#include "tests/support/shell_words.h"
#include "tests/support/slow_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::Contents;
using testing::Outcome;

// The program as a user starts it (tests/support/command_line_test.h).
class TimedPhases : public testing::CommandLineTest {};

TEST_F(TimedPhases, BadValuesAreUsageErrors) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  const std::string block =
      "Die Option „--block“ erwartet 512 Bytes bis 64M in Vielfachen von 512, etwa „4K“ oder "
      "„1M“, nicht ";
  const std::string threads = "Die Option „--threads“ erwartet eine Anzahl von 1 bis 64, nicht ";
  const std::string seconds = "Die Option „--seconds“ erwartet Sekunden von 0,1 bis 3600, nicht ";
  const std::string mix =
      "Die Option „--mix“ erwartet den Anteil der Lesezugriffe in Prozent von 0 bis 100, nicht ";
  const std::string wholeFile =
      " gilt nur für den Lauf einmal über die Datei in Blöcken zu 1 MByte, nicht mit „--access "
      "random“, „--block“, „--threads“, „--seconds“, „--mix“ oder „--profile“.";
  const Case cases[] = {
      {{"--access", "zufall"},
       "Die Option „--access“ erwartet „sequential“ oder „random“, nicht „zufall“."},
      {{"--access"}, "Die Option „--access“ erwartet „sequential“ oder „random“."},
      {{"--block", "256"}, block + "„256“."},
      {{"--block=1000"}, block + "„1000“."},
      {{"--block", "65M"}, block + "„65M“."},
      {{"--block", "4G"}, block + "„4G“."},
      {{"--block", "K"}, block + "„K“."},
      {{"--block", "-4K"}, block + "„-4K“."},
      {{"--block", "99999999999999999999K"}, block + "„99999999999999999999K“."},
      {{"--block"}, "Die Option „--block“ erwartet eine Blockgröße."},
      {{"--threads", "0"}, threads + "„0“."},
      {{"--threads=65"}, threads + "„65“."},
      {{"--threads", "zwei"}, threads + "„zwei“."},
      {{"--seconds", "0"}, seconds + "„0“."},
      {{"--seconds", "3601"}, seconds + "„3601“."},
      {{"--seconds", "nan"}, seconds + "„nan“."},
      {{"--seconds=1s"}, seconds + "„1s“."},
      {{"--mix", "101"}, mix + "„101“."},
      {{"--mix", "-1"}, mix + "„-1“."},
      {{"--mix", "50%"}, mix + "„50%“."},
      {{"--profile", "--block", "4K"},
       "„--profile“ legt Zugriff, Blockgröße, Anfragen und Threads selbst fest; „--block“ passt "
       "nicht dazu."},
      {{"--profile", "--queue", "4"},
       "„--profile“ legt Zugriff, Blockgröße, Anfragen und Threads selbst fest; „--queue“ passt "
       "nicht dazu."},
      {{"--access", "random", "--verify"}, "„--verify“" + wholeFile},
      {{"--seconds", "1", "--runs", "2"}, "„--runs“" + wholeFile},
      {{"--threads", "64", "--queue", "256", "--block", "128K"},
       "--threads × --queue × --block ergibt mehr als 1024 MByte Puffer."},
      {{"--block", "4M", "2"},
       "Die Testdatei (GRÖSSE 2 MByte) ist kleiner als ein Block (--block)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
    std::vector<std::string> arguments = c.words;
    arguments.insert(arguments.begin(), path_);
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, "durchsatz-cli: " + c.error +
                               "\nWeitere Informationen mit „durchsatz-cli --help“.\n");
    EXPECT_FALSE(fs::exists(path_));
  }
}

// Every phase's figures, in the JSON as in the text, on tmpfs and on the disk.
TEST_F(TimedPhases, RandomPhasesWithAMixedOneOnTmpfsAndTheDisk) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs tmpfs("64m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  for (const std::string& path : {tmpfs / "test.dat", path_}) {
    SCOPED_TRACE(path);
    const Outcome outcome = Run({"--access", "random", "--block", "4K", "--queue", "8", "--threads",
                                 "2", "--seconds", "0,3", "--mix", "70", "--json", path, "16"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const json report = json::parse(outcome.out);
    const json& phases = report["phases"];
    ASSERT_EQ(phases.size(), 3u);
    const int readPercents[] = {0, 100, 70};
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const json& phase = phases[i];
      EXPECT_EQ(phase["name"], "RND4K Q8T2");
      EXPECT_EQ(phase["access"], "random");
      EXPECT_EQ(phase["block_bytes"], 4096);
      EXPECT_EQ(phase["queue_depth"], 8);
      EXPECT_EQ(phase["threads"], 2);
      EXPECT_EQ(phase["mix_read_percent"], readPercents[i]);
      EXPECT_GE(phase["seconds"].get<double>(), 0.3);
      const double requests = phase["reads"].get<double>() + phase["writes"].get<double>();
      EXPECT_NEAR(phase["reads"].get<double>() / requests, readPercents[i] / 100.0, 0.01);
      EXPECT_NEAR(phase["iops"].get<double>(), requests / phase["seconds"].get<double>(), 1e-6);
      EXPECT_NEAR(phase["mib_per_s"].get<double>(), phase["iops"].get<double>() * 4096 / 1048576,
                  1e-6);
      const json& latency = phase["latency_us"];
      EXPECT_GT(latency["p50"].get<double>(), 0);
      EXPECT_LE(latency["p50"].get<double>(), latency["p90"].get<double>());
      EXPECT_LE(latency["p90"].get<double>(), latency["p99"].get<double>());
      EXPECT_LE(latency["p99"].get<double>(), latency["p999"].get<double>());
      EXPECT_LE(latency["p999"].get<double>(), latency["max"].get<double>());
    }
    EXPECT_FALSE(fs::exists(path));
  }
  const Outcome text = Run({"--access", "random", "--block", "4K", "--queue", "32", "--seconds",
                            "0,2", "--mix", "50", tmpfs / "test.dat", "16"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  const std::string figures =
      ": [0-9.]+,[0-9] MByte/s · [0-9.]+ IOPS · Latenz µs Mittel [0-9.,]+ · p99 [0-9.,]+\n";
  EXPECT_TRUE(std::regex_match(
      text.out, std::regex("RND4K Q32T1 Schreiben" + figures + "RND4K Q32T1 Lesen" + figures +
                           "RND4K Q32T1 Gemischt \\(50 % Lesen\\)" + figures)))
      << text.out;
  EXPECT_NE(text.err.find("Hinweis: Die Testdatei (16 MByte) passt in den Arbeitsspeicher"),
            std::string::npos)
      << text.err;
}

// On a terminal the progress stands where the next result will and gives way to it: each
// result line begins on a cleared line. The lay-out always shows its progress; a phase's own
// is drawn at its ticks, which a loaded machine may miss. The terminal shows the page cache's
// note from standard error too.
TEST_F(TimedPhases, ProgressOnATerminalGivesWayToEachResult) {
  const Outcome outcome =
      Run({.arguments = {"--access", "random", "--block", "4K", "--seconds", "0,3", path_, "8"},
           .onTerminal = true});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string progress =
      "(\r\033\\[K(Lege die Testdatei an|RND4K Q1T1 (Schreiben|Lesen)): [0-9.]+(,[0-9])? von "
      "[0-9.]+(,[0-9])? (MByte|s))";
  const std::string figures = ": [0-9.]+,[0-9] MByte/s · [^\r\n]+\r\n";
  const std::regex screen(progress + "+\r\033\\[KRND4K Q1T1 Schreiben" + figures + "(" + progress +
                          "+\r\033\\[K)?RND4K Q1T1 Lesen" + figures + "(Hinweis: [^\r\n]+\r\n)?");
  EXPECT_TRUE(std::regex_match(outcome.out, screen)) << ::testing::PrintToString(outcome.out);
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(TimedPhases, ProfileTableAndJson) {
  const Outcome text = Run({"--profile", "--seconds", "0,1", path_, "8"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::string cells = " +[0-9.]+,[0-9] +[0-9.]+ +[0-9.,]+";
  EXPECT_TRUE(
      std::regex_match(text.out, std::regex(" +Lesen +Schreiben\n"
                                            "Test +MByte/s +IOPS +p99 µs +MByte/s +IOPS +p99 µs\n"
                                            "SEQ1M Q8T1 " +
                                            cells + cells +
                                            "\n"
                                            "SEQ1M Q1T1 " +
                                            cells + cells +
                                            "\n"
                                            "RND4K Q32T1" +
                                            cells + cells +
                                            "\n"
                                            "RND4K Q1T1 " +
                                            cells + cells + "\n")))
      << text.out;
  const Outcome outcome = Run({"--profile", "--seconds", "0,1", "--json", path_, "8"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const json report = json::parse(outcome.out);
  const json& profile = report["profile"];
  ASSERT_EQ(profile.size(), 8u);
  const char* names[] = {"SEQ1M Q8T1", "SEQ1M Q1T1", "RND4K Q32T1", "RND4K Q1T1"};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(profile[i]["name"], names[i % 4]);
    EXPECT_EQ(profile[i]["mix_read_percent"], i < 4 ? 100 : 0);
    EXPECT_GT(profile[i]["iops"].get<double>(), 0);
  }
  EXPECT_EQ(report["phases"].size(), 0u);
  EXPECT_FALSE(fs::exists(path_));
}

// Our FUSE file system answers every request after 2 ms and one at a time, so every request
// takes at least 2 ms, the phase's time per request is the medium's service time, and by
// Little's law requests in flight = IOPS × mean latency. With one thread each request is
// served alone: its median is one service time. With four, only the mean tells the queue: the
// kernel serialises writes to one file on a lock that is not fair, so a request may wait for
// more or fewer than the three before it (medians of 8.5 to 15 ms beside a mean of 8.6).
TEST_F(TimedPhases, LatencyOfAKnownDelay) {
  testing::SlowMedium medium(0, 0, "", 2000);
  ASSERT_EQ(medium.Error(), "");
  const double delayMicros = 2000 * 0.99;
  struct Case {
    const char* threads;
    double inFlight;
  };
  for (const Case c : {Case{"1", 1}, Case{"4", 4}}) {
    SCOPED_TRACE(c.threads);
    const Outcome outcome = Run({"--access", "random", "--block", "4K", "--threads", c.threads,
                                 "--seconds", "1", "--json", medium / "test.dat", "4"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const json report = json::parse(outcome.out);
    for (const json& phase : report["phases"]) {
      const json& latency = phase["latency_us"];
      const double p50 = latency["p50"].get<double>();
      const double mean = latency["mean"].get<double>();
      const double serviceMicros = 1e6 / phase["iops"].get<double>();
      EXPECT_GE(serviceMicros, delayMicros);
      EXPECT_GE(p50, delayMicros);
      EXPECT_GE(mean, delayMicros * c.inFlight);
      if (c.inFlight == 1) {
        EXPECT_LT(p50, serviceMicros * 1.25);
      }
      EXPECT_GE(latency["p99"].get<double>(), p50);
      EXPECT_GE(latency["max"].get<double>(), latency["p99"].get<double>());
      const double inFlight = phase["iops"].get<double>() * mean / 1e6;
      EXPECT_NEAR(inFlight, c.inFlight, c.inFlight * 0.15);
    }
  }
}

TEST_F(TimedPhases, FailureWithRequestsInFlightOnSeveralThreads) {
  testing::SlowMedium medium(0, 0, "", 200);
  ASSERT_EQ(medium.Error(), "");
  // Reads of this file fail as a medium's bad sectors do.
  const std::string path = medium / "defekt.dat";
  const Outcome outcome = Run({"--access", "random", "--block", "4K", "--queue", "8", "--threads",
                               "4", "--seconds", "2", path, "4"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(std::regex_search(outcome.out, std::regex("^RND4K Q8T4 Schreiben: "))) << outcome.out;
  EXPECT_TRUE(std::regex_search(
      outcome.err, std::regex("durchsatz-cli: " + path +
                              ": [^\n]+\n"
                              "durchsatz-cli: " +
                              path + ": Die angelegte Testdatei wurde wieder gelöscht\\.\n$")))
      << outcome.err;
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(TimedPhases, FullDiskWhileLayingOutRemovesTheFile) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs disk("4m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  const std::string path = disk / "test.dat";
  const Outcome outcome = Run({"--access", "random", "--block", "4K", path, "8"});
  EXPECT_EQ(outcome.exitCode, 1);
  const std::regex message(
      "durchsatz-cli: " + path + ": (Zu wenig Speicherplatz|E/A-Fehler 112)\\.[^\n]*\n" +
      "durchsatz-cli: " + path + ": Die angelegte Testdatei wurde wieder gelöscht\\.\n");
  EXPECT_TRUE(std::regex_match(outcome.err, message)) << outcome.err;
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(TimedPhases, StoppedByASignalRemovesItsFile) {
  struct Case {
    int signal;
    int exitCode;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    SCOPED_TRACE(c.signal);
    const pid_t pid = Start({"--access", "random", "--block", "4K", "--queue", "16", "--threads",
                             "3", "--seconds", "600", path_, "16"});
    for (int i = 0; i < 6000 && !fs::exists(path_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(path_));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the first phase
    kill(pid, c.signal);
    const Outcome outcome = launcher_.Wait(pid, testing::kStopTimeLimit);
    EXPECT_FALSE(outcome.timedOut) << outcome.err;
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_NE(outcome.err.find("durchsatz-cli: Abgebrochen.\n"), std::string::npos);
  }
}

TEST_F(TimedPhases, TraceAndPlotOfTimeBasedPhases) {
  const std::string trace = folder_ / "rate.csv";
  const std::string plot = folder_ / "rate.svg";
  const Outcome outcome = Run({"--access", "random", "--block", "64K", "--seconds", "0,5",
                               "--interval", "0,1", "--trace", trace, "--plot", plot, path_, "64"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string csv = Contents(trace);
  EXPECT_NE(csv.find("\n1,write,0.000000,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n1,read,0.000000,"), std::string::npos) << csv;
  EXPECT_GE(std::count(csv.begin(), csv.end(), '\n'), 8) << csv;
  EXPECT_NE(Contents(plot).find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace durchsatz
