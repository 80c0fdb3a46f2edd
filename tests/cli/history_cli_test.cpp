/*
 * Drives the command line program through whole runs and checks the history it writes, one JSON
 * object per line in a file under XDG_DATA_HOME. Each test gets a fresh tmpfs as that data folder,
 * so record numbers start at 1 and depend on the order of the runs within the test. The tests read
 * the history both ways: as raw lines of the file, oldest first, and through the program's own
 * listing, newest first. Exit codes separate success (0), a failed run (1) and a refused call (2).
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_line_test.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Outcome;

// A final newline adds no empty line, while a last piece without a newline still counts: "a\nb"
// and "a\nb\n" both give two lines. The line counts in the tests rely on this.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The command line with its history on a tmpfs of its own.
class History : public testing::CommandLineTest {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without its mounted
  // data folder.
  void SetUp() override { ASSERT_TRUE(data_.Mounted()) << data_.Error(); }

  // Points the program at this fixture's tmpfs. Runs that bypass this helper must set
  // XDG_DATA_HOME themselves, or their records land outside the file the tests read.
  Outcome Call(std::vector<std::string> arguments) {
    return Run({.arguments = std::move(arguments),
                .environment = {{"XDG_DATA_HOME", data_.Path().string()}}});
  }
  std::string FileText() const { return testing::Contents(file_); }

  testing::Tmpfs data_{"8m"};
  // Built from data_, so it must stay declared after it: members are initialised in order of
  // declaration.
  const std::string file_ = data_ / "durchsatz/verlauf.jsonl";
};

// Completed and failed runs alike become records, each with the drive's identity as the
// system tells it; the list shows them newest first, and two of them compare.
TEST_F(History, KeepsEveryRunAndListsAndComparesThem) {
  // Too small for the 4 MByte asked of the third run, which therefore fails with exit code 1 and
  // supplies the failed record.
  const testing::Tmpfs full("1m");
  ASSERT_TRUE(full.Mounted()) << full.Error();
  // The order fixes the numbers used below: run 1 writes 2 MByte, run 2 writes 3 MByte of random
  // data, run 3 fails.
  ASSERT_EQ(Call({path_, "2"}).exitCode, 0);
  ASSERT_EQ(Call({"--data", "random", path_, "3"}).exitCode, 0);
  ASSERT_EQ(Call({full / "test.dat", "4"}).exitCode, 1);

  const std::vector<std::string> lines = LinesOf(FileText());
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const json record = json::parse(line);
    EXPECT_EQ(record["id"].get<std::string>().size(), 32u);
    EXPECT_FALSE(record["host"].get<std::string>().empty());
    EXPECT_EQ(record["drive"]["device"], record["run"]["device"]);
    EXPECT_EQ(record["file_system"], record["run"]["file_system"]);
  }
  const json onDisk = json::parse(lines[0]);
  // The device may be null, and then there is no size to check.
  if (!onDisk["drive"]["device"].is_null()) {
    EXPECT_GT(onDisk["drive"]["size_bytes"], 0);
  }
  EXPECT_TRUE(json::parse(lines[2])["run"]["error"].is_object());

  const Outcome list = Call({"--history"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  const std::vector<std::string> listed = LinesOf(list.out);
  ASSERT_EQ(listed.size(), 3u) << list.out;
  EXPECT_TRUE(listed[0].starts_with("3  ")) << listed[0];
  EXPECT_NE(listed[0].find("fehlgeschlagen: E/A-Fehler 112"), std::string::npos) << listed[0];
  EXPECT_NE(listed[1].find("3 MByte, Zufallsdaten  Schreiben "), std::string::npos) << listed[1];
  EXPECT_TRUE(listed[2].starts_with("1  ")) << listed[2];
  EXPECT_EQ(list.err, "");

  // With three runs kept, "previous" is run 2, so this compares 1 with 2. The six rows are two
  // headings, the two rates and one row for each setting that differs; differing settings are
  // reported and do not make the call fail.
  const Outcome compared = Call({"--compare", "1", "previous"});
  EXPECT_EQ(compared.exitCode, 0) << compared.err;
  const std::vector<std::string> rows = LinesOf(compared.out);
  ASSERT_EQ(rows.size(), 6u) << compared.out;
  EXPECT_TRUE(rows[2].starts_with("Schreiben: ")) << rows[2];
  EXPECT_NE(rows[2].find(" MByte/s, "), std::string::npos) << rows[2];
  EXPECT_TRUE(rows[3].starts_with("Lesen: ")) << rows[3];
  EXPECT_EQ(rows[4], "Unterschiedlich gemessen – Größe: 2 MByte gegenüber 3 MByte.");
  EXPECT_EQ(rows[5], "Unterschiedlich gemessen – Daten: Nullen gegenüber Zufall.");

  // Named newest first, the pair still reads from the earlier run to the later.
  const std::vector<std::string> reversed = LinesOf(Call({"--compare", "last", "previous"}).out);
  // Stops the test before the indexing below if the call printed too little.
  ASSERT_GE(reversed.size(), 2u);
  EXPECT_TRUE(reversed[0].starts_with("Vorher:  2  ")) << reversed[0];
  EXPECT_TRUE(reversed[1].starts_with("Nachher: 3  ")) << reversed[1];

  const json records = json::parse(Call({"--history", "--json"}).out);
  ASSERT_EQ(records["records"].size(), 3u);
  EXPECT_EQ(records["records"][0]["number"], 3);
  EXPECT_EQ(records["records"][0]["id"], json::parse(lines[2])["id"]);
}

// A record cut off in the middle and a line of someone else's are skipped with a note, and
// stay byte for byte as the next run is kept and another forgotten.
TEST_F(History, SkipsTornAndForeignLinesWithANoteAndKeepsThem) {
  ASSERT_EQ(Call({path_, "1"}).exitCode, 0);
  const std::string whole = FileText();
  const std::string torn = whole.substr(0, whole.size() / 2);
  // The torn half has no newline at its end, so the next run has to start a line of its own;
  // otherwise its record would merge with the fragment and be lost too.
  std::ofstream(file_, std::ios::app) << "kein Lauf, nur Text\n" << torn;
  ASSERT_EQ(Call({path_, "1"}).exitCode, 0);
  const Outcome list = Call({"--history"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_EQ(LinesOf(list.out).size(), 2u) << list.out;
  EXPECT_EQ(list.err,
            "Hinweis: 2 Zeilen des Verlaufs sind keine Läufe (unvollständig geschrieben oder "
            "fremd); sie wurden übersprungen und bleiben in der Datei.\n");
  ASSERT_EQ(Call({"--forget", "1"}).exitCode, 0);
  const std::string after = FileText();
  // Forgetting run 1 removes the first line, which moves the foreign line to the front. The "\n{"
  // after the torn half shows that the later record begins on a fresh line.
  EXPECT_TRUE(after.starts_with("kein Lauf, nur Text\n" + torn + "\n{")) << after;
  EXPECT_EQ(LinesOf(Call({"--history"}).out).size(), 1u);
}

TEST_F(History, RunsStartedAtOnceLeaveOneWholeRecordEach) {
  std::vector<pid_t> runs;
  for (int run = 0; run < 8; ++run) {
    // Started without waiting so that the runs overlap while sharing one history file. Each has
    // its own test file, whose path later tells the records apart.
    runs.push_back(Start({.arguments = {folder_ / ("t" + std::to_string(run) + ".dat"), "2"},
                          .environment = {{"XDG_DATA_HOME", data_.Path().string()}},
                          .out = "/dev/null",
                          .err = "/dev/null"}));
  }
  // Waits for all runs before the file is read. A failed expectation does not end the loop, so the
  // remaining processes are still waited for.
  for (const pid_t run : runs) EXPECT_EQ(launcher_.Wait(run).exitCode, 0);
  const std::vector<std::string> lines = LinesOf(FileText());
  ASSERT_EQ(lines.size(), 8u);
  std::vector<std::string> paths;
  for (const std::string& line : lines) {
    // With exceptions off, a damaged line yields a discarded value, which is no object, and the
    // assertion below can print the line.
    const json record = json::parse(line, nullptr, false);
    ASSERT_TRUE(record.is_object()) << line;
    paths.push_back(record["run"]["path"]);
  }
  std::sort(paths.begin(), paths.end());
  // std::unique finds only neighbouring duplicates, hence the sort. Eight lines with eight
  // different paths mean that no run is missing or recorded twice.
  EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
}

// The run's own lines stay as they were (its note on the page cache among them); one line
// more says that the run was not kept.
TEST_F(History, AHistoryThatCannotBeWrittenCostsTheRunOneLine) {
  const testing::Tmpfs readOnly("1m", true);
  ASSERT_TRUE(readOnly.Mounted()) << readOnly.Error();
  // The same run with a working history gives the baseline for stderr, so the comparison below
  // isolates the one added line.
  const Outcome kept = Call({path_, "2"});
  const Outcome outcome = Run(
      {.arguments = {path_, "2"}, .environment = {{"XDG_DATA_HOME", readOnly.Path().string()}}});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(LinesOf(outcome.out).size(), 2u) << outcome.out;
  EXPECT_EQ(outcome.err, kept.err +
                             "durchsatz-cli: Der Lauf ließ sich nicht im Verlauf festhalten: " +
                             readOnly / "durchsatz" + " lässt sich nicht anlegen.\n");
}

TEST_F(History, NoHistoryKeepsTheRunOut) {
  ASSERT_EQ(Call({path_, "1"}).exitCode, 0);
  const std::string before = FileText();
  const Outcome outcome = Call({"--no-history", path_, "1"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(FileText(), before);
}

TEST_F(History, RefusesRunsThatAreNotThereAndCallsThatMakeNoSense) {
  ASSERT_EQ(Call({path_, "1"}).exitCode, 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // With one run kept, 2 and 0 are both out of range, and "last" resolves while "previous" does
  // not. "x1" is refused for its form, whereas "abcdef0123" is accepted as an identifier and then
  // not found.
  const Case cases[] = {
      {{"--compare", "1"}, "„--compare“ erwartet zwei Läufe, etwa „--compare 1 2“."},
      {{"--compare", "1", "2"}, "Kein Lauf 2 im Verlauf: es gibt nur den Lauf 1."},
      {{"--compare", "last", "previous"},
       "Kein Lauf „previous“ im Verlauf: es gibt nur den Lauf 1."},
      {{"--forget", "0"}, "Kein Lauf 0 im Verlauf: es gibt nur den Lauf 1."},
      {{"--forget", "x1"},
       "Ein Lauf ist eine Nummer aus „--history“, „last“, „previous“ oder eine Kennung, nicht "
       "„x1“."},
      {{"--forget", "abcdef0123"}, "Kein Lauf mit der Kennung „abcdef0123“ im Verlauf."},
      {{"--history", "--forget", "1"},
       "„--history“, „--compare“ und „--forget“ schließen einander aus."},
      {{"--history", "--no-history"}, "„--no-history“ gilt nur für einen Test."},
      {{"--history", path_}, "Zu viele Angaben ab „" + path_ + "“."},
  };
  const std::string before = FileText();
  for (const Case& c : cases) {
    // Reads two arguments, so each case in the table needs at least two.
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const Outcome outcome = Call(c.arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, "durchsatz-cli: " + c.error +
                               "\nWeitere Informationen mit „durchsatz-cli --help“.\n");
    EXPECT_EQ(outcome.out, "");
  }
  // Compared after the whole table, as it includes calls of --forget: a refused call must leave
  // the file unchanged.
  EXPECT_EQ(FileText(), before);
}

}  // namespace
}  // namespace durchsatz
