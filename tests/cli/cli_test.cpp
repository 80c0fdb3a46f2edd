#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_line_test.h"
#include "tests/support/launcher.h"
#include "tests/support/shell_words.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::Contents;
using testing::Outcome;
using testing::Quoted;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Waits for a condition, polling, for at most a minute.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const struct timespec pause { 0, 1000000 };
    nanosleep(&pause, nullptr);
  }
  return true;
}

// The program as a user starts it (tests/support/command_line_test.h).
class Cli : public testing::CommandLineTest {
 protected:
  // What the program shows on a terminal.
  std::string Screen(const std::vector<std::string>& arguments) {
    const Outcome outcome = Run({.arguments = arguments, .onTerminal = true});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    return outcome.out;
  }
};

const std::regex kResultLines(
    "Dauer Schreiben: [^\n]+ Rate :[ -]?[0-9]+\\.[0-9]{3}MByte/s\n"
    "Dauer Lesen: [^\n]+ Rate :[ -]?[0-9]+\\.[0-9]{3}MByte/s\n");

constexpr const char* kMoreInformation = "Weitere Informationen mit „durchsatz-cli --help“.\n";

TEST_F(Cli, PrintsBothResultLinesAndLeavesNoFile) {
  const Outcome outcome = Run({path_, "64"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(std::regex_match(outcome.out, kResultLines)) << outcome.out;
  EXPECT_TRUE(outcome.err.empty() || outcome.err.starts_with("Hinweis: ")) << outcome.err;
  EXPECT_FALSE(fs::exists(path_));
}

// The steady clock measures even one block on memory; the window's clock of whole
// milliseconds often measured nothing there and ended in a division failure.
TEST_F(Cli, OneBlockOnTmpfsIsAlwaysMeasured) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs disk("4m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  const Outcome outcome = Run({"--runs", "50", disk / "test.dat", "1"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::regex fifty(
      "(Dauer Schreiben: [^\n]+\nDauer Lesen: [^\n]+\n){50}Schreiben: [^\n]+\n"
      "Lesen: [^\n]+\n");
  EXPECT_TRUE(std::regex_match(outcome.out, fifty)) << outcome.out;
}

TEST_F(Cli, OnATerminal) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
  };
  const Case cases[] = {
      // A run on memory lasts less than a tenth of a second: one drawing, then the results.
      {{path_, "64"},
       {"\r\033[KSchreibe 0 MByte von 64 MByte\r",
        "\r\033[KDauer Schreiben: ", "\r\033[KDauer Lesen: "},
       {"Lauf ", "Schreibe 63 MByte", "Lese 63MByte", " · "}},
      {{"--runs", "2", path_, "8"}, {"Lauf 1 von 2\r\n", "Lauf 2 von 2\r\n"}, {}},
      // A script that reads JSON from a terminal wants the object alone.
      {{"--json", path_, "8"}, {"{\"program\":\"durchsatz-cli\""}, {"\033[", "Schreibe", "Lese"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const std::string screen = Screen(c.arguments);
    for (const std::string& text : c.shown) EXPECT_NE(screen.find(text), std::string::npos) << text;
    for (const std::string& text : c.notShown)
      EXPECT_EQ(screen.find(text), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(path_));
  }
}

TEST_F(Cli, ArgumentsAsOnAnyLinuxCommand) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string said;                // in stdout for 0, else in stderr's first line
    std::set<std::string> leftOver;  // in the working folder, which holds "-x" before
  };
  const std::string other = folder_ / "other.dat";
  const Case cases[] = {
      {{"-h"}, 0, "Aufruf: durchsatz-cli", {"-x"}},
      {{"--help"}, 0, "Aufruf: durchsatz-cli", {"-x"}},
      {{"-V"}, 0, std::string("durchsatz-cli ") + DURCHSATZ_VERSION + "\n", {"-x"}},
      {{"-x"}, 2, "durchsatz-cli: Unbekannte Option „-x“.", {"-x"}},
      {{"-j", other}, 2, "„-j“", {"-x"}},
      {{"a.dat", "1G"},
       2,
       "„1G“: Erlaubt sind ganze Zahlen von 1 bis 2147483647 und „frei“.",
       {"-x"}},
      {{"a.dat", "0"},
       2,
       "„0“: Erlaubt sind ganze Zahlen von 1 bis 2147483647 und „frei“.",
       {"-x"}},
      {{"a.dat", "-5"},
       2,
       "„-5“: Erlaubt sind ganze Zahlen von 1 bis 2147483647 und „frei“.",
       {"-x"}},
      {{"a.dat", "$FFFFFFFF"}, 2, "„$FFFFFFFF“", {"-x"}},
      {{}, 2, "Keine Testdatei angegeben.", {"-x"}},
      {{"a.dat", "1", "zu viel"}, 2, "„zu viel“", {"-x"}},
      {{"--runs", "0", "a.dat"}, 2, "nicht „0“", {"-x"}},
      {{"--runs=x", "a.dat"}, 2, "nicht „x“", {"-x"}},
      {{"a.dat", "--runs"}, 2, "erwartet eine Anzahl.", {"-x"}},
      {{"--overwrite", "--", "-x", "1"}, 0, "Dauer Schreiben: ", {}},
      {{"a.dat", "0x2", "--json"}, 0, "\"size_mib\":2,", {"-x"}},
  };
  const fs::path work = folder_ / "work";
  fs::create_directory(work);
  fs::current_path(work);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(nichts)" : c.arguments[0] + " …");
    std::ofstream(work / "-x") << "bleibt";
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_EQ(Names(work), c.leftOver);
    if (c.leftOver.contains("-x")) {
      EXPECT_EQ(Contents(work / "-x"), "bleibt");
    }
    if (c.exitCode == 0) {
      EXPECT_NE(outcome.out.find(c.said), std::string::npos) << outcome.out;
      continue;
    }
    // One line that names the fault, one that points to the help; never the whole help.
    const std::size_t firstEnd = outcome.err.find('\n');
    ASSERT_NE(firstEnd, std::string::npos) << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with("durchsatz-cli: ")) << outcome.err;
    EXPECT_NE(outcome.err.substr(0, firstEnd).find(c.said), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.substr(firstEnd + 1), kMoreInformation);
    EXPECT_EQ(outcome.out, "");
  }
  fs::current_path(folder_.Path());
}

// Characters, not bytes: "ö" is one column on the screen and two bytes in UTF-8.
std::size_t Columns(const std::string& line) {
  return static_cast<std::size_t>(
      std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

TEST_F(Cli, HelpStatesEveryOptionAndExitCode) {
  const std::string help = Run({"--help"}).out;
  for (const char* option :
       {"\n  --sync ", "\n  --direct ", "\n  --runs N ", "\n  --json ", "\n  --overwrite ",
        "\n  -h, --help ", "\n  -V, --version ", "\n  -- "}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // A Windows console is 80 wide and wraps a line that fills it.
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(Columns(line), 79u) << line;
  }
  for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  130 "}) {
    EXPECT_NE(help.find(code), std::string::npos) << code;
  }
  EXPECT_NE(help.find("1 bis 2147483647"), std::string::npos);
}

// The reason is the C library's own text in the language of LC_MESSAGES.
TEST_F(Cli, FailureNamesPathAndReasonAndLeavesNothingOfOurs) {
  const std::string german = folder_ / "de_DE.UTF-8";
  // localedef exits 1 for mere warnings; the compiled locale folder is what counts.
  std::system(("localedef -i de_DE -f UTF-8 " + Quoted(german) + " 2>/dev/null").c_str());
  ASSERT_TRUE(fs::is_directory(german)) << "localedef could not build de_DE.UTF-8 (locales)";
  struct Case {
    std::map<std::string, std::string> environment;
    std::string reason;
  };
  const Case cases[] = {
      {{}, "File name too long"},
      {{{"LOCPATH", folder_.Path()}, {"LC_ALL", "de_DE.UTF-8"}}, "Der Dateiname ist zu lang"},
  };
  // A name longer than any file system takes: only the open can find that out.
  const std::string tooLong = folder_ / std::string(300, 'a');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const Outcome outcome = Run({.arguments = {tooLong, "1"}, .environment = c.environment});
    EXPECT_EQ(outcome.exitCode, 1);
    // Only the first line: under the sanitizers, LeakSanitizer reports below it what it
    // suppressed of gettext's cache.
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n') + 1),
              "durchsatz-cli: " + tooLong + ": E/A-Fehler 206. (" + c.reason + ")\n");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(Cli, FullDiskRemovesTheFileAndLockedFolderIsRefused) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  struct Case {
    const char* size;
    std::string error;
  };
  // Two and a half blocks end in a short write; two whole ones in a write the system refuses.
  const Case cases[] = {{"2560k", "Zu wenig Speicherplatz."},
                        {"2m", "E/A-Fehler 112. (No space left on device)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    testing::Tmpfs disk(c.size);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    const std::string path = disk / "test.dat";
    const Outcome outcome = Run({path, "5"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "durchsatz-cli: " + path + ": " + c.error + "\ndurchsatz-cli: " + path +
                               ": Die angelegte Testdatei wurde wieder gelöscht.\n");
    EXPECT_FALSE(fs::exists(path));
  }

  // A folder the running user may not write to (root may write anywhere, so run as nobody).
  fs::permissions(folder_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  fs::create_directory(folder_ / "gesperrt");
  fs::permissions(folder_ / "gesperrt", fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
  // A copy of the program where nobody may run it, wherever the build folder lies.
  const std::string program = folder_ / "durchsatz-cli";
  fs::copy_file(DURCHSATZ_CLI, program);
  const std::string locked = folder_ / "gesperrt/test.dat";
  const Outcome outcome =
      // Nobody has no history of its own here; the runs above kept theirs in root's.
      Run({.arguments = {"--no-history", locked, "1"},
           .through = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
           .program = program});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err,
            "durchsatz-cli: " + locked + ": Dateizugriff verweigert. (Permission denied)\n");
}

// A file that was there before and whose create failed is not ours: it stays.
TEST_F(Cli, DirectRefusedByTheFileSystemKeepsWhatWasThere) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  // ramfs keeps files only in the page cache and so cannot bypass it.
  ASSERT_EQ(std::system(("mount -t ramfs ramfs " + Quoted(folder_.Path())).c_str()), 0);
  const std::string fresh = folder_ / "neu.dat";
  const std::string existing = folder_ / "alt.dat";
  std::ofstream(existing) << "bleibt";
  const Outcome onFresh = Run({"--direct", fresh, "4"});
  const Outcome onExisting = Run({"--direct", "--overwrite", existing, "4"});
  const bool freshLeft = fs::exists(fresh);
  const std::string kept = Contents(existing);
  std::system(("umount " + Quoted(folder_.Path())).c_str());
  for (const auto& [outcome, path] : {std::pair{onFresh, fresh}, std::pair{onExisting, existing}}) {
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "durchsatz-cli: " + path +
                               ": Dieses Dateisystem kann den Seitencache nicht umgehen "
                               "(--direct).\n");
  }
  EXPECT_FALSE(freshLeft);
  EXPECT_EQ(kept, "bleibt");
}

// One long run, stopped while it writes: it ends at the next block, not at its own end,
// so that neither result line comes and the file is gone long before its size is reached.
TEST_F(Cli, ASignalStopsALongRunAtTheNextBlock) {
  const pid_t pid = Start({path_, "2000"});
  ASSERT_TRUE(WaitFor([&] {
    std::error_code error;
    return fs::file_size(path_, error) > 0 && !error;
  }));
  kill(pid, SIGINT);
  const Outcome outcome = launcher_.Wait(pid, testing::kStopTimeLimit);
  EXPECT_FALSE(outcome.timedOut) << outcome.err;
  EXPECT_EQ(outcome.exitCode, 130);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "durchsatz-cli: Abgebrochen.\ndurchsatz-cli: " + path_ +
                             ": Die angelegte Testdatei wurde wieder gelöscht.\n");
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(Cli, StoppedByASignalRemovesItsFile) {
  struct Case {
    int signal;
    int exitCode;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    SCOPED_TRACE(c.signal);
    // Enough runs to be still at work when the signal comes.
    const pid_t pid = Start({"--runs", "10000", path_, "64"});
    ASSERT_TRUE(WaitFor([&] {
      std::error_code error;
      return fs::file_size(path_, error) > 0 && !error;
    }));
    kill(pid, c.signal);
    const Outcome outcome = launcher_.Wait(pid, testing::kStopTimeLimit);
    EXPECT_FALSE(outcome.timedOut) << outcome.err;
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_NE(outcome.err.find("durchsatz-cli: Abgebrochen.\n"), std::string::npos);
  }
}

TEST_F(Cli, OutputThatCannotBeWrittenIsAFailure) {
  struct Case {
    const char* option;
    const char* out;
    const char* err;
  };
  // A run's cache note goes to stderr: losing it is losing output too.
  const Case cases[] = {{"--json", "/dev/full", "/dev/null"},
                        {"--help", "/dev/full", "/dev/null"},
                        {"--sync", "/dev/null", "/dev/full"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const Outcome outcome = Run({.arguments = {c.option, path_, "8"}, .out = c.out, .err = c.err});
    EXPECT_EQ(outcome.exitCode, 1);
  }
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(Cli, RunsRepeatAndSummarise) {
  const Outcome outcome = Run({"--runs", "3", path_, "64"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::regex shape(
      "(Dauer Schreiben: [^\n]+\nDauer Lesen: [^\n]+\n){3}"
      "Schreiben: min ([0-9.]+), Median ([0-9.]+), max ([0-9.]+) MByte/s\n"
      "Lesen: min ([0-9.]+), Median ([0-9.]+), max ([0-9.]+) MByte/s\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(outcome.out, match, shape)) << outcome.out;
  for (int phase : {2, 5}) {
    EXPECT_LE(std::stod(match[phase]), std::stod(match[phase + 1]));
    EXPECT_LE(std::stod(match[phase + 1]), std::stod(match[phase + 2]));
  }
  EXPECT_FALSE(fs::exists(path_));
}

// Checked figure by figure: two runs give a median that is neither of them, and each phase's
// seconds and rate must multiply to its size.
TEST_F(Cli, JsonDescribesTheCallAndEveryRun) {
  const Outcome outcome = Run({.arguments = {"--json", "--sync", "--runs=2", path_, "64"},
                               .environment = {{"TZ", "<+0530>-5:30"}}});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");  // no cache note: the figures carry it
  const json report = json::parse(outcome.out);
  EXPECT_EQ(report["program"], "durchsatz-cli");
  EXPECT_EQ(report["version"], DURCHSATZ_VERSION);
  EXPECT_EQ(report["path"], path_);
  EXPECT_EQ(report["path_not_utf8"], false);
  EXPECT_TRUE(std::regex_match(report["started"].get<std::string>(),
                               std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:"
                                          "[0-6][0-9]\\+05:30")))
      << report["started"];
  EXPECT_EQ(report["block_bytes"], 1048576);
  EXPECT_EQ(report["size_mib"], 64);
  EXPECT_EQ(report["mode"], json({{"sync", true}, {"direct", false}}));
  EXPECT_TRUE(report["file_system"].is_string());
  EXPECT_TRUE(report["device"].is_null() ||
              report["device"].get<std::string>().starts_with("/dev/"));
  EXPECT_TRUE(report["error"].is_null());
  ASSERT_EQ(report["runs"].size(), 2u);
  for (const char* phase : {"write", "read"}) {
    SCOPED_TRACE(phase);
    std::vector<double> rates;
    for (const json& run : report["runs"]) {
      const double seconds = run[phase]["seconds"], rate = run[phase]["mib_per_s"];
      EXPECT_GT(seconds, 0);
      EXPECT_NEAR(seconds * rate, 64, 1e-6);
      EXPECT_GE(run["cached_before_read"].get<double>(), 0);
      EXPECT_LE(run["cached_before_read"].get<double>(), 1);
      rates.push_back(rate);
    }
    EXPECT_EQ(report[phase]["min"], std::min(rates[0], rates[1]));
    EXPECT_EQ(report[phase]["max"], std::max(rates[0], rates[1]));
    EXPECT_DOUBLE_EQ(report[phase]["median"], (rates[0] + rates[1]) / 2);
  }
}

// West of Greenwich the offset is negative, and its minutes keep their sign apart.
TEST_F(Cli, JsonStartTimeCarriesTheZonesOffset) {
  struct Case {
    const char* zone;
    const char* offset;
  };
  const Case cases[] = {{"<+0530>-5:30", "\\+05:30"},
                        {"<-0430>4:30", "-04:30"},
                        {"EST5EDT,M3.2.0,M11.1.0", "-0[45]:00"},  // New York's rules
                        {"UTC0", "\\+00:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    const Outcome outcome =
        Run({.arguments = {"--json", path_, "1"}, .environment = {{"TZ", c.zone}}});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::string started = json::parse(outcome.out)["started"];
    EXPECT_TRUE(std::regex_match(started, std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:"
                                                     "[0-5][0-9]:[0-6][0-9]" +
                                                     std::string(c.offset))))
        << started;
  }
}

TEST_F(Cli, JsonOfAFailedRun) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs disk("2m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  struct Case {
    std::string path;
    json error;
  };
  const Case cases[] = {
      {folder_ / std::string(300, 'a'),
       {{"class", "EInOutError"},
        {"io_code", 206},
        {"message", "E/A-Fehler 206."},
        {"reason", "File name too long"},
        {"test_file_removed", false}}},
      {disk / "test.dat",
       {{"class", "EInOutError"},
        {"io_code", 112},
        {"message", "E/A-Fehler 112."},
        {"reason", "No space left on device"},
        {"test_file_removed", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome outcome = Run({"--json", c.path, "5"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.starts_with("durchsatz-cli: " + c.path + ": ")) << outcome.err;
    const json report = json::parse(outcome.out);
    EXPECT_EQ(report["error"], c.error);
    EXPECT_EQ(report["runs"], json::array());
    EXPECT_TRUE(report["write"].is_null());
    std::error_code unnamable;  // a name too long for the file system cannot even be asked for
    EXPECT_FALSE(fs::exists(c.path, unnamable));
  }
}

TEST_F(Cli, JsonOfAPathThatIsNotUtf8) {
  const std::string path = folder_ / "t\xff.dat";
  const Outcome outcome = Run({"--json", path, "1"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const json report = json::parse(outcome.out);  // throws on bytes that are not UTF-8
  EXPECT_EQ(report["path"], folder_ / "t\xef\xbf\xbd.dat");
  EXPECT_EQ(report["path_not_utf8"], true);
}

// Whether the folder's file system lets a file be opened past the page cache.
bool AcceptsDirect(const fs::path& folder) {
  const fs::path probe = folder / "direct-probe";
  const int descriptor = open(probe.c_str(), O_CREAT | O_WRONLY | O_DIRECT, 0600);
  if (descriptor >= 0) close(descriptor);
  fs::remove(probe);
  return descriptor >= 0;
}

// Reading right after writing finds the file in the page cache; --direct reads past it.
TEST_F(Cli, CacheNoteOnlyWhereTheCacheAnswered) {
  Outcome outcome = Run({path_, "64"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_NE(outcome.err.find("Hinweis: Beim Lesen lagen 100 % der Testdatei im Seitencache"),
            std::string::npos)
      << outcome.err;
  if (!AcceptsDirect(folder_.Path())) {
    GTEST_SKIP() << "the file system of " << folder_.Path()
                 << " cannot bypass the page cache; point TMPDIR at one that can for --direct";
  }
  outcome = Run({"--direct", path_, "64"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(std::regex_match(outcome.out, kResultLines)) << outcome.out;
}

// The calls that reach the system, seen from outside with strace. LeakSanitizer cannot work
// under ptrace, so a sanitized build leaves its leak check out there.
testing::Launch Traced(std::vector<std::string> arguments, const std::string& calls,
                       const std::string& log) {
  return {.arguments = std::move(arguments),
          .environment = {{"ASAN_OPTIONS", "detect_leaks=0"}},
          .through = {"strace", "-f", "-qq", "-e", "trace=" + calls, "-o", log}};
}

TEST_F(Cli, SyncFlushesTheFileOnlyWhenAsked) {
  struct Case {
    bool sync;
    bool flushed;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.sync);
    const std::string log = folder_ / "strace.log";
    // The kept run's record is flushed too, but that is a file of its own.
    std::vector<std::string> arguments{"--no-history", path_, "4"};
    if (c.sync) arguments.insert(arguments.begin(), "--sync");
    const Outcome outcome = Run(Traced(arguments, "fdatasync,fsync,sync_file_range", log));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(Contents(log).find("sync") != std::string::npos, c.flushed) << Contents(log);
  }
}

// Files of the kernel's pseudo file systems are settings, not storage; as root, writing to
// drop_caches would empty the page cache and /proc/self/mem would overwrite memory. sysfs
// gives its files a size, yet the refusal is the same with and without --overwrite: naming
// an option that cannot help would only send the user round in a circle.
TEST_F(Cli, PseudoFileSystemsAreRefusedBeforeAnythingIsOpened) {
  std::string sysFile = "/sys/kernel/mm/transparent_hugepage/enabled";
  if (!fs::exists(sysFile)) sysFile = "/sys/kernel/test.dat";  // its folder is sysfs all the same
  for (const std::string& path :
       {std::string("/proc/sys/vm/drop_caches"), sysFile, std::string("/proc/self/mem")}) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--overwrite"}}) {
      SCOPED_TRACE(path + (options.empty() ? "" : " --overwrite"));
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), {path, "2"});
      const std::string log = folder_ / "strace.log";
      const Outcome outcome = Run(Traced(arguments, "open,openat,openat2,creat,truncate", log));
      EXPECT_EQ(outcome.exitCode, 2);
      EXPECT_EQ(outcome.err, "durchsatz-cli: „" + path +
                                 "“ liegt auf einem Dateisystem des Kernels (wie /proc oder "
                                 "/sys): Einstellungen, kein Datenträger.\n");
      EXPECT_EQ(Contents(log).find(path), std::string::npos) << Contents(log);
    }
  }
}

// Binds a Unix socket at the path, as a server does; the socket stays after the close.
bool MakeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// What can never be a test file is a usage error with its reason, in one line, before
// anything is opened for writing: a FIFO's open could block, a device as root is a disk, and
// a name under /dev would become a file in memory.
TEST_F(Cli, PathsThatCanNeverBeTestedAreRefusedWithTheirReason) {
  testing::TempFolder work;  // the launcher's output files lie in folder_
  fs::create_directory(work / "Ordner");
  ASSERT_EQ(mkfifo((work / "pipe").c_str(), 0600), 0);
  ASSERT_TRUE(MakeSocket(work / "socket"));
  std::ofstream(work / "datei.txt") << "bleibt";
  const std::string noDevice = "/dev/durchsatz-" + std::to_string(getpid());
  struct Case {
    std::string path;
    std::string said;
  };
  const Case cases[] = {
      {work / "Ordner", "„" + work / "Ordner" + "“ ist ein Ordner."},
      {"/dev/null", "„/dev/null“ ist ein Gerät, keine Datei; der Test würde es überschreiben."},
      {noDevice, "„" + noDevice +
                     "“ ist kein Gerät, und im Geräteordner legt Durchsatz keine Testdatei an: "
                     "sie läge im Arbeitsspeicher, nicht auf einem Datenträger."},
      {work / "pipe", "„" + work / "pipe" + "“ ist eine benannte Pipe (FIFO), keine Datei."},
      {work / "socket", "„" + work / "socket" + "“ ist ein Socket, keine Datei."},
      {"", "Keine Testdatei angegeben."},
      {work / "fehlt/tiefer/test.dat", "Der Ordner „" + work / "fehlt" + "“ existiert nicht."},
      {work / "datei.txt/test.dat", "„" + work / "datei.txt" + "“ ist eine Datei, kein Ordner."},
      // The line stays one line and the terminal takes no command from the name.
      {work / "a\nb\tc\x1b[2Jd/test.dat",
       "Der Ordner „" + work / "a\\nb\\tc\\x1b[2Jd" + "“ existiert nicht."},
  };
  const std::set<std::string> before = Names(work.Path());
  testing::TempFolder logs;
  for (const Case& c : cases) {
    for (const char* overwrite : {"", "--overwrite"}) {
      SCOPED_TRACE(c.said + " " + overwrite);
      std::vector<std::string> arguments{c.path, "2"};
      if (*overwrite != '\0') arguments.insert(arguments.begin(), overwrite);
      const std::string log = logs / "strace.log";
      const Outcome outcome = Run(Traced(arguments, "open,openat,openat2,creat,truncate", log));
      EXPECT_EQ(outcome.exitCode, 2);
      EXPECT_EQ(outcome.err, "durchsatz-cli: " + c.said + "\n");
      EXPECT_EQ(outcome.out, "");
      for (const char* writing : {"O_WRONLY", "O_RDWR", "O_CREAT", "truncate("}) {
        EXPECT_EQ(Contents(log).find(writing), std::string::npos) << Contents(log);
      }
      EXPECT_EQ(Names(work.Path()), before);
      EXPECT_FALSE(fs::exists(noDevice));
    }
  }
}

// A container often gives /dev a plain tmpfs, which statfs cannot tell from any other; the
// file system that holds /dev is what counts there.
TEST_F(Cli, ANameInAContainersDevIsRefusedToo) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  const std::string ownDev =
      "mount --make-rprivate / && mount -t tmpfs tmpfs /dev && exec \"$0\" \"$@\"";
  const Outcome outcome =
      Run({.arguments = {"/dev/sdx", "2"}, .through = {"unshare", "-m", "sh", "-c", ownDev}});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.err,
            "durchsatz-cli: „/dev/sdx“ ist kein Gerät, und im Geräteordner legt Durchsatz keine "
            "Testdatei an: sie läge im Arbeitsspeicher, nicht auf einem Datenträger.\n");
}

// A file that holds data may be someone's work: only --overwrite lets the run overwrite and
// delete it. Nothing is opened for writing before the refusal.
TEST_F(Cli, AFileThatHoldsDataIsUsedOnlyWhenAllowed) {
  const std::string data = folder_ / "daten.txt";
  const std::string link = folder_ / "verweis.dat";
  const std::string refused =
      "Die Datei enthält schon Daten (6 Bytes); der Test würde sie überschreiben "
      "und löschen. --overwrite erlaubt das.\n";
  const std::string linkRefused = "ist eine Verknüpfung; Durchsatz folgt keiner Verknüpfung.\n";
  struct Case {
    const char* why;
    const char* contents;  // of daten.txt before; nullptr: none there
    bool throughLink;      // DATEI is a link to daten.txt
    bool overwrite;
    int exitCode;
    std::string err;                  // with the path in front, where not empty
    std::optional<std::string> left;  // daten.txt afterwards; std::nullopt: gone
  };
  const Case cases[] = {
      {"a new file", nullptr, false, false, 0, "", std::nullopt},
      {"an empty file is used as a new one", "", false, false, 0, "", std::nullopt},
      {"a file with data is refused", "bleibt", false, false, 2, refused, "bleibt"},
      {"--overwrite allows it", "bleibt", false, true, 0, "", std::nullopt},
      {"a link to a file with data is refused as a link", "bleibt", true, false, 2, linkRefused,
       "bleibt"},
      {"--overwrite does not let a link through", "bleibt", true, true, 2, linkRefused, "bleibt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove(data);
    fs::remove(link);
    if (c.contents != nullptr) std::ofstream(data) << c.contents;
    if (c.throughLink) fs::create_symlink(data, link);
    const std::string path = c.throughLink ? link : data;
    std::vector<std::string> arguments{path, "2"};
    if (c.overwrite) arguments.insert(arguments.begin(), "--overwrite");
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    if (c.err.empty()) {
      EXPECT_TRUE(outcome.err.empty() || outcome.err.starts_with("Hinweis: ")) << outcome.err;
      EXPECT_TRUE(std::regex_match(outcome.out, kResultLines)) << outcome.out;
    } else {
      // A link is refused as a path no test can use, named in quotes as those are.
      EXPECT_EQ(outcome.err, c.throughLink ? "durchsatz-cli: „" + path + "“ " + c.err
                                           : "durchsatz-cli: " + path + ": " + c.err);
      EXPECT_EQ(outcome.out, "");
    }
    if (c.left) {
      EXPECT_EQ(Contents(data), *c.left);
    } else {
      EXPECT_FALSE(fs::exists(data));
    }
    EXPECT_EQ(fs::is_symlink(link), c.throughLink);
  }
}

// The way a user makes a test file's name: mktemp leaves an empty file behind.
TEST_F(Cli, AFileFromMktempIsUsed) {
  // Its history goes where the launcher's runs keep theirs, not into the user's.
  const int status = std::system(("export TMPDIR=" + Quoted(folder_.Path()) +
                                  " XDG_DATA_HOME=" + Quoted(launcher_.DataHome()) + "; " +
                                  Quoted(DURCHSATZ_CLI) + " \"$(mktemp)\" 2 >/dev/null 2>&1")
                                     .c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Names(folder_.Path()), std::set<std::string>{});
}

TEST_F(Cli, DoubleDashLetsAPathBeginWithDashes) {
  const std::string dashed = "--test.dat";
  fs::current_path(folder_.Path());
  const Outcome outcome = Run({"--", dashed, "64"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_FALSE(fs::exists(folder_ / dashed));
}

}  // namespace
}  // namespace durchsatz
