/*
 * Runs durchsatz-cli through its time-based phases and its profile and checks what the user gets:
 * text, table, JSON, terminal progress, trace and plot, exit codes and the removal of the test
 * file. Most tests call Run and read the finished Outcome; the signal test calls Start, so that it
 * can act while the program runs, and then waits through the launcher. Tests that need a medium of
 * known behaviour mount a small tmpfs or a FUSE file system with set delays. Figures are compared
 * with each other or with such a delay, not with a rate expected of the machine.
 */
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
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

// "1.234,5" as a number.
double GermanDecimal(std::string text) {
  // The points must go before the comma becomes one: "1.234,5" turns into "1234,5" and then
  // "1234.5". The other way round, the decimal point would be removed too and 12345 would come
  // out.
  text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
  std::replace(text.begin(), text.end(), ',', '.');
  return std::stod(text);
}

// The pattern of a paragraph wrapped to some width: between its words a space or a line break.
std::string Wrapping(const std::string& pattern) {
  std::string spaced;
  // "je Phase" becomes "je[ \n]Phase", and " +" becomes "[ \n]+". Since every space is replaced, a
  // pattern passed in must not hold one inside a character class.
  for (const char c : pattern) spaced += c == ' ' ? std::string("[ \n]") : std::string(1, c);
  return spaced;
}

// The widest line's characters, as a console counts them.
std::size_t WidestLine(const std::string& text) {
  std::size_t widest = 0, width = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and add nothing, so "µs" counts 2 although
    // it takes three bytes. The width is compared after every character, so a last line without a
    // line break counts as well.
    width = c == '\n' ? 0 : width + ((static_cast<unsigned char>(c) & 0xC0) != 0x80);
    widest = std::max(widest, width);
  }
  return widest;
}

// The program as a user starts it (tests/support/command_line_test.h).
class TimedPhases : public testing::CommandLineTest {};

// Each case must end with 2, print exactly its message and the pointer to the help, and leave no
// test file behind.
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
  // The cases include both sides of the limits and input that no integer holds:
  // 99999999999999999999K must be refused, not wrap round to a valid size. 64 threads × 256
  // requests × 128K make 2048 MByte, twice the buffer allowed. A preset implies the profile, so
  // its conflict with „--threads“ is reported under „--profile“. „--runs 0“ breaks the general
  // range and gets that message, while 10 breaks only the profile's narrower one.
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
      {{"--preset", "schnell"},
       "Die Option „--preset“ erwartet „standard“, „nvme“ oder „alltag“, nicht „schnell“."},
      {{"--preset=Standard"},
       "Die Option „--preset“ erwartet „standard“, „nvme“ oder „alltag“, nicht „Standard“."},
      {{"--preset"}, "Die Option „--preset“ erwartet „standard“, „nvme“ oder „alltag“."},
      {{"--preset", "nvme", "--threads", "4"},
       "„--profile“ legt Zugriff, Blockgröße, Anfragen und Threads selbst fest; „--threads“ "
       "passt nicht dazu."},
      {{"--profile", "--runs", "10"},
       "„--runs“ erwartet mit „--profile“ eine Anzahl von 1 bis 9, nicht „10“."},
      {{"--profile", "--runs", "0"},
       "Die Option „--runs“ erwartet eine Anzahl von 1 bis 10000, nicht „0“."},
      {{"--best"}, "„--best“ gilt nur mit „--profile“."},
      {{"--best", "--access", "random"}, "„--best“ gilt nur mit „--profile“."},
      {{"--profile", "--cache", "--direct"}, "„--cache“ und „--direct“ schließen einander aus."},
      {{"--best=1", "--profile"}, "Unbekannte Option „--best=1“."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
    std::vector<std::string> arguments = c.words;
    // The path goes in front because some cases end with an option that lacks its value and would
    // swallow it. It also lets the "2" after „--block 4M“ stand as the file's size.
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
  // The same command and the same checks run on both media, so the JSON may not depend on where
  // the file lies.
  for (const std::string& path : {tmpfs / "test.dat", path_}) {
    SCOPED_TRACE(path);
    const Outcome outcome = Run({"--access", "random", "--block", "4K", "--queue", "8", "--threads",
                                 "2", "--seconds", "0,3", "--mix", "70", "--json", path, "16"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const json report = json::parse(outcome.out);
    const json& phases = report["phases"];
    ASSERT_EQ(phases.size(), 3u);
    // The phases come in the order writing, reading, mixed; each number is the share of reads
    // expected there.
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
      // A phase may run over its time while it finishes, but never ends before it.
      EXPECT_GE(phase["seconds"].get<double>(), 0.3);
      const double requests = phase["reads"].get<double>() + phase["writes"].get<double>();
      // The share may be off by one percentage point: a mix of 70 passes from 0.69 to 0.71.
      EXPECT_NEAR(phase["reads"].get<double>() / requests, readPercents[i] / 100.0, 0.01);
      EXPECT_NEAR(phase["iops"].get<double>(), requests / phase["seconds"].get<double>(), 1e-6);
      // A block of 4096 bytes is 1/256 MiB, so 25600 IOPS must appear as 100 MiB/s.
      EXPECT_NEAR(phase["mib_per_s"].get<double>(), phase["iops"].get<double>() * 4096 / 1048576,
                  1e-6);
      const json& latency = phase["latency_us"];
      EXPECT_GT(latency["p50"].get<double>(), 0);
      // A higher percentile can't lie below a lower one, and none can exceed the maximum. Equal
      // values are allowed, as few or uniform requests can produce them.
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
  // The whole of standard output has to match, so a fourth line or a note among the results fails
  // the test. The note about the page cache is looked for on standard error below.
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
  // \r returns to the first column and \033[K erases to the end of the line, so each progress text
  // overwrites the one before. The decimals are optional because the lay-out counts MByte and a
  // phase counts seconds.
  const std::string progress =
      "(\r\033\\[K(Lege die Testdatei an|RND4K Q1T1 (Schreiben|Lesen)): [0-9.]+(,[0-9])? von "
      "[0-9.]+(,[0-9])? (MByte|s))";
  // The terminal turns each line break into \r\n. [^\r\n]+ keeps the match inside one line, so
  // progress drawn in the middle of a result can't slip through.
  const std::string figures = ": [0-9.]+,[0-9] MByte/s · [^\r\n]+\r\n";
  const std::regex screen(progress + "+\r\033\\[KRND4K Q1T1 Schreiben" + figures + "(" + progress +
                          "+\r\033\\[K)?RND4K Q1T1 Lesen" + figures + "(Hinweis: [^\r\n]+\r\n)?");
  EXPECT_TRUE(std::regex_match(outcome.out, screen)) << ::testing::PrintToString(outcome.out);
  EXPECT_FALSE(fs::exists(path_));
}

// With several passes the progress says which one runs, in the phases of each.
TEST_F(TimedPhases, ProfileProgressNamesThePass) {
  const Outcome outcome =
      Run({.arguments = {"--preset", "alltag", "--runs", "2", "--seconds", "0,3", path_, "8"},
           .onTerminal = true});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  // One progress text for each pass is enough, from either row and either kind, because single
  // ticks may be missed.
  for (const char* pass : {"1", "2"}) {
    SCOPED_TRACE(pass);
    EXPECT_TRUE(std::regex_search(
        outcome.out, std::regex("\r\033\\[K(SEQ1M|RND4K) Q1T1 (Lesen|Schreiben), Durchgang " +
                                std::string(pass) + " von 2: [0-9],[0-9] von 0,3 s")))
        << ::testing::PrintToString(outcome.out);
  }
  EXPECT_FALSE(fs::exists(path_));
}

// On the disk the profile bypasses the cache without being asked, and says so above its table.
TEST_F(TimedPhases, ProfileTableAndJson) {
  const Outcome text = Run({"--profile", "--runs", "1", "--seconds", "0,1", path_, "8"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // No note is expected here: with the cache bypassed, it does not matter that 8 MByte fit into
  // memory.
  EXPECT_EQ(text.err, "");
  // Half a table row, for one kind: rate with one decimal, whole IOPS, p99. Each row below uses it
  // twice, for reading and then writing.
  const std::string cells = " +[0-9.]+,[0-9] +[0-9.]+ +[0-9.,]+";
  // [\s\S]+? runs across line breaks, which a dot would not do, and so skips the rest of the
  // wrapped paragraph on units. Names shorter than „RND4K Q32T1“ have one more space after them,
  // which keeps the columns aligned.
  EXPECT_TRUE(std::regex_match(text.out,
                               std::regex(Wrapping("Voreinstellung „Standard“, Testdatei 8 "
                                                   "MByte, je Phase 0,1 s, 1 Durchgang, am "
                                                   "Seitencache vorbei \\(O_DIRECT\\)\\.") +
                                          "\n" + Wrapping("Einheiten: MByte/s = MiB/s [\\s\\S]+?") +
                                          "\n"
                                          " +Lesen +Schreiben\n"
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
  // The table and the paragraphs above it have to fit a console of 80 columns without reaching the
  // last one.
  EXPECT_LE(WidestLine(text.out), 79u) << text.out;
  EXPECT_FALSE(fs::exists(path_));
}

// Every pass of every row in the JSON, each phase's kind in a word, and the table's cells the
// best of the passes.
TEST_F(TimedPhases, ProfilePassesInTheJson) {
  const Outcome outcome =
      Run({"--profile", "--runs", "2", "--best", "--seconds", "0,1", "--json", path_, "8"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const json report = json::parse(outcome.out);
  EXPECT_EQ(report["mode"]["direct"], true);
  EXPECT_EQ(report["profile_settings"],
            json::parse(R"({"preset":"standard","passes":2,"statistic":"best","seconds":0.1})"));
  const json& profile = report["profile"];
  // Four rows × two passes × two kinds.
  ASSERT_EQ(profile.size(), 16u);
  const char* names[] = {"SEQ1M Q8T1", "SEQ1M Q1T1", "RND4K Q32T1", "RND4K Q1T1"};
  std::vector<double> best(8, 0);  // each row's reading, then writing
  for (std::size_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const json& phase = profile[i];
    // All reading comes first, then all writing; within a kind, the passes follow each other and
    // each runs the four rows in order. For i = 13 that gives writing, row 13 % 4 + 1 = 2 and pass
    // 13 % 8 / 4 + 1 = 2.
    const bool reads = i < 8;
    EXPECT_EQ(phase["name"], names[i % 4]);
    EXPECT_EQ(phase["kind"], reads ? "read" : "write");
    EXPECT_EQ(phase["row"], i % 4 + 1);
    EXPECT_EQ(phase["pass"], i % 8 / 4 + 1);
    EXPECT_EQ(phase["mix_read_percent"], reads ? 100 : 0);
    EXPECT_EQ(phase[reads ? "writes" : "reads"], 0);
    // A reference into best, so the maximum below is kept across passes: i = 9 and i = 13 both
    // land in best[5], the writing of SEQ1M Q1T1.
    double& cell = best[i % 4 + (reads ? 0 : 4)];
    cell = std::max(cell, phase["mib_per_s"].get<double>());
  }
  const json& table = report["profile_table"];
  ASSERT_EQ(table.size(), 4u);
  for (std::size_t row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(table[row]["name"], names[row]);
    // Compared without a tolerance, since the best is one pass's own figure and not a newly
    // computed one.
    EXPECT_EQ(table[row]["read"]["mib_per_s"].get<double>(), best[row]);
    EXPECT_EQ(table[row]["write"]["mib_per_s"].get<double>(), best[row + 4]);
  }
  // A profile's measurements stand under "profile"; "phases" is left with no entries.
  EXPECT_EQ(report["phases"].size(), 0u);
  EXPECT_FALSE(fs::exists(path_));
}

// A preset's rows, in its order; through the cache when asked, with the note where the file
// fits into memory, wrapped as the table is.
TEST_F(TimedPhases, PresetsRunTheirRows) {
  struct Case {
    const char* preset;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"nvme", {"SEQ1M Q8T1", "SEQ128K Q32T1", "RND4K Q32T16", "RND4K Q1T1"}},
      {"alltag", {"SEQ1M Q1T1", "RND4K Q1T1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    const Outcome outcome = Run(
        {"--preset", c.preset, "--cache", "--runs", "1", "--seconds", "0,1", "--json", path_, "8"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const json report = json::parse(outcome.out);
    EXPECT_EQ(report["mode"]["direct"], false);
    std::vector<std::string> rows;
    for (const json& row : report["profile_table"]) rows.push_back(row["name"]);
    EXPECT_EQ(rows, c.rows);
    // With one pass, each row has one phase for reading and one for writing: 8 for nvme, 4 for
    // alltag.
    ASSERT_EQ(report["profile"].size(), 2 * c.rows.size());
    EXPECT_FALSE(fs::exists(path_));
  }
  // Once more without --json, because only the text shows the sentence on the cache and the
  // wrapping of the note.
  const Outcome outcome =
      Run({"--preset", "alltag", "--cache", "--runs", "1", "--seconds", "0,1", path_, "8"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(
      std::regex_search(outcome.out, std::regex(Wrapping("über den Seitencache \\(--cache\\)\\."))))
      << outcome.out;
  EXPECT_TRUE(std::regex_match(
      outcome.err, std::regex(Wrapping("Hinweis: Die Testdatei \\(8 MByte\\) passt in den "
                                       "Arbeitsspeicher \\([0-9.]+ MByte\\); mit --cache "
                                       "kann der Seitencache [\\s\\S]+") +
                              "\n")))
      << outcome.err;
  EXPECT_LE(WidestLine(outcome.err), 79u) << outcome.err;
  EXPECT_FALSE(fs::exists(path_));
}

// On our FUSE medium that takes 20 ms for every request of one kind and answers the other as
// fast as FUSE can, the fast kind's column shows the higher rate in every row of the table
// that the user reads.
TEST_F(TimedPhases, ProfileColumnsFollowTheMedium) {
  // Slowing each kind in turn catches swapped columns, which a medium with equal rates would hide.
  for (const testing::SlowRequests slow :
       {testing::SlowRequests::Writes, testing::SlowRequests::Reads}) {
    const bool writesSlow = slow == testing::SlowRequests::Writes;
    SCOPED_TRACE(writesSlow ? "writes slowed" : "reads slowed");
    testing::LopsidedMedium medium(slow, 20000);
    ASSERT_EQ(medium.Error(), "");
    const std::string path = medium / "test.dat";
    const Outcome outcome = Run({"--profile", "--runs", "1", "--seconds", "0,2", path, "8"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    std::istringstream lines(outcome.out);
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
      std::smatch cells;
      // Only the table's rows match; headings and paragraphs are passed over. Group 3 is the
      // reading rate and group 4 the writing rate, while IOPS and p99 are matched but not
      // captured.
      if (!std::regex_match(line, cells,
                            std::regex("((SEQ|RND)[^ ]+ Q[0-9]+T[0-9]+) +([0-9.,]+) +[0-9.]+ +"
                                       "[0-9.,]+ +([0-9.,]+) +[0-9.]+ +[0-9.,]+"))) {
        continue;
      }
      SCOPED_TRACE(line);
      ++rows;
      // The groups point into line, so they have to be read before the next getline refills it.
      const double reading = GermanDecimal(cells[3]);
      const double writing = GermanDecimal(cells[4]);
      // The fast kind must be more than twice as fast: beside a slow rate of 40, 80 is not enough.
      // The condition swaps the sides to suit the medium.
      EXPECT_GT(writesSlow ? reading : writing, 2 * (writesSlow ? writing : reading));
    }
    // Without this count, a table whose rows no longer match the pattern would pass with nothing
    // compared.
    EXPECT_EQ(rows, 4) << outcome.out;
    EXPECT_FALSE(fs::exists(path));
  }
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
  // One percent below the 2000 µs set on the medium, so 1980 µs still passes.
  const double delayMicros = 2000 * 0.99;
  struct Case {
    const char* threads;
    // The requests expected to be under way at a time: one for each thread, as no --queue is
    // given.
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
      // Requests are served one after another, so the time from one completion to the next is the
      // service time: 500 IOPS give 2000 µs.
      const double serviceMicros = 1e6 / phase["iops"].get<double>();
      EXPECT_GE(serviceMicros, delayMicros);
      EXPECT_GE(p50, delayMicros);
      // A request waits for those ahead of it, so with four in flight the mean can't fall below 4
      // × 1980 = 7920 µs.
      EXPECT_GE(mean, delayMicros * c.inFlight);
      if (c.inFlight == 1) {
        EXPECT_LT(p50, serviceMicros * 1.25);
      }
      EXPECT_GE(latency["p99"].get<double>(), p50);
      EXPECT_GE(latency["max"].get<double>(), latency["p99"].get<double>());
      // 480 IOPS at a mean of 8333 µs give 480 × 8333 / 1e6, about 4 in flight. The 15 percent
      // allowed admits 3.4 to 4.6 for four threads and 0.85 to 1.15 for one.
      const double inFlight = phase["iops"].get<double>() * mean / 1e6;
      EXPECT_NEAR(inFlight, c.inFlight, c.inFlight * 0.15);
    }
  }
}

// Up to 8 × 4 = 32 requests can be under way when a read fails, and the program still has to end
// with 1 and delete its file. Writing succeeds first, so its result must already be on standard
// output.
TEST_F(TimedPhases, FailureWithRequestsInFlightOnSeveralThreads) {
  testing::SlowMedium medium(0, 0, "", 200);
  ASSERT_EQ(medium.Error(), "");
  // Reads of this file fail as a medium's bad sectors do.
  const std::string path = medium / "defekt.dat";
  const Outcome outcome = Run({"--access", "random", "--block", "4K", "--queue", "8", "--threads",
                               "4", "--seconds", "2", path, "4"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(std::regex_search(outcome.out, std::regex("^RND4K Q8T4 Schreiben: "))) << outcome.out;
  // The failure and the removal must be the last two lines, in that order. The search is open at
  // its start, so other lines may come before them.
  EXPECT_TRUE(std::regex_search(
      outcome.err, std::regex("durchsatz-cli: " + path +
                              ": [^\n]+\n"
                              "durchsatz-cli: " +
                              path + ": Die angelegte Testdatei wurde wieder gelöscht\\.\n$")))
      << outcome.err;
  EXPECT_FALSE(fs::exists(path));
}

// The 8 MByte file can't fit on a disk of 4 MByte, so the run fails before a phase begins.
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
  // Here all of standard error has to match: the failure once, then the removal, with no note or
  // second message around them.
  EXPECT_TRUE(std::regex_match(outcome.err, message)) << outcome.err;
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(TimedPhases, StoppedByASignalRemovesItsFile) {
  // The exit code is 128 plus the signal's number, as a shell reports it: SIGINT is 2 and gives
  // 130, SIGTERM is 15 and gives 143.
  struct Case {
    int signal;
    int exitCode;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    SCOPED_TRACE(c.signal);
    // Start returns while the program is still running. Phases of 600 s make sure that the signal
    // ends it and not its own time.
    const pid_t pid = Start({"--access", "random", "--block", "4K", "--queue", "16", "--threads",
                             "3", "--seconds", "600", path_, "16"});
    // Looks every 10 ms for up to a minute. Once the file exists there is something for the
    // program to remove, which the last checks depend on.
    for (int i = 0; i < 6000 && !fs::exists(path_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(path_));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the first phase
    kill(pid, c.signal);
    // The time limit turns a program that ignores the signal, or hangs while joining its threads,
    // into a failed check instead of an endless wait.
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
  // The line break in front ties the match to a row's start, so a line must stand above it. Each
  // kind's samples begin at time zero, not where the phase before it stopped.
  EXPECT_NE(csv.find("\n1,write,0.000000,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n1,read,0.000000,"), std::string::npos) << csv;
  // 0.5 s at intervals of 0.1 s give about five rows for each kind, ten in all, besides the line
  // above them. Asking for 8 lets a few be missing.
  EXPECT_GE(std::count(csv.begin(), csv.end(), '\n'), 8) << csv;
  EXPECT_NE(Contents(plot).find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace durchsatz
