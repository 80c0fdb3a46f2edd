/*
 * Operates the extended window through a recording view and checks its refusals, questions, runs,
 * saved files, drive list and kept settings. A test sets the fields, announces a new path with
 * FileEdited, presses Start and reads what the view recorded. Runs are real and write to temporary
 * folders, memory file systems or slowed media, and they go on the calling thread, so StartClicked
 * returns with the outcome shown. What must happen during a run hangs on the onProgress hook. The
 * fixture's view keeps its fields, check boxes and counters for the whole test, while the settings
 * tests build a new view and behaviour for each use and share only the settings file.
 */
#include "toolbox/toolbox_behaviour.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "session/plan/options.h"
#include "tests/support/slow_medium.h"
#include "tests/support/stick_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"
#include "tests/toolbox/recording_toolbox_view.h"

namespace durchsatz::toolbox {
namespace {

namespace fs = std::filesystem;

// Adds a newline after the last line too, so an empty list gives "" and one line gives that line
// with its newline.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Reads the bytes as they are. A file that cannot be opened gives "", just as an empty one does,
// so the result alone does not tell whether the file exists.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The behaviour works on view_ for its whole life, so view_ is declared before it and destroyed
// after it. The temporary folder takes the place of the home folder.
class ToolboxWindow : public ::testing::Test {
 protected:
  // The pointer is set before Open so that the view can report to the behaviour from the first run
  // on.
  void SetUp() override {
    view_.behaviour = &behaviour_;
    behaviour_.Open();
  }
  // Only ever adds the check mark of "Prüfen": verify = false does not take an earlier one away,
  // so a loop that mixes both has to clear view_.checked itself. "Anfragen" and "Direkt" keep what
  // the test last gave them.
  void Fill(const std::string& path, const std::string& size, bool verify = false) {
    view_.SetText(Control::File, path);
    behaviour_.FileEdited();
    view_.SetText(Control::Size, size);
    if (verify) view_.checked.insert(Control::Verify);
  }

  testing::RecordingToolboxView view_;
  ToolboxBehaviour behaviour_{view_, fs::temp_directory_path().string(), ""};
};

TEST_F(ToolboxWindow, VerifiedRunOnMemoryShowsBothRatesAndSoundData) {
  testing::Tmpfs tmpfs("64m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  Fill(tmpfs / "test.dat", "20", true);
  EXPECT_EQ(view_.Text(Control::MemoryNote), "Arbeitsspeicher, kein Datenträger");
  behaviour_.StartClicked();
  const std::string results = Joined(view_.results);
  EXPECT_NE(results.find("Dauer Schreiben: "), std::string::npos) << results;
  EXPECT_NE(results.find("Dauer Lesen: "), std::string::npos) << results;
  EXPECT_NE(results.find("Alle 20 MByte kamen unversehrt zurück"), std::string::npos) << results;
  EXPECT_FALSE(fs::exists(tmpfs / "test.dat"));
  EXPECT_EQ(view_.percent, 100);
  ASSERT_EQ(view_.chart.Series.size(), 2u);
  EXPECT_FALSE(view_.chart.Series[0].Points.empty());
  EXPECT_FALSE(view_.chart.Series[1].Points.empty());
  // The rate lines stand at the result lines' figures, which time the whole phase.
  ASSERT_EQ(view_.chart.Rates.size(), 2u);
  for (const auto& line : view_.chart.Rates) {
    // Finds the phase's duration line first and then the first " Rate :" behind it, so the write
    // line's rate is not taken for the read phase.
    const std::size_t rate = results.find(
        " Rate :", results.find(line.Traced == Phase::Write ? "Dauer Schreiben" : "Dauer Lesen"));
    ASSERT_NE(rate, std::string::npos);
    // The 7 skips the characters of " Rate :", and stod passes over blanks before the number. The
    // tolerance is half a unit of the third decimal, which leaves room for the rounding of a
    // printed figure.
    EXPECT_NEAR(line.Rate, std::stod(results.substr(rate + 7)), 0.0005) << line.Label;
  }
  EXPECT_TRUE(view_.enabled[Control::Save]);
  EXPECT_TRUE(view_.enabled[Control::Start]);
  EXPECT_FALSE(view_.enabled[Control::Stop]);
}

TEST_F(ToolboxWindow, FieldsAreReadByTheCommandLinesRules) {
  testing::TempFolder folder;
  struct Case {
    std::string file, size, requests, error;
  };
  // The limits are tried from just outside: 2147483648 is one more than the largest size, and 0
  // and 257 enclose the 1 to 256 requests. Errors are compared as the beginning of the line, so
  // the full sentence is given only where it matters.
  const Case cases[] = {
      {folder / "a.dat", "zwei", "1",
       "Ungültige Größe „zwei“: Erlaubt sind ganze Zahlen von 1 bis 2147483647 und „frei“."},
      {folder / "a.dat", "-5", "1", "Ungültige Größe „-5“"},
      {folder / "a.dat", "0", "1", "Ungültige Größe „0“"},
      {folder / "a.dat", "2147483648", "1", "Ungültige Größe „2147483648“"},
      {folder / "a.dat", "20", "0", "„Anfragen“ erwartet eine Anzahl von 1 bis 256, nicht „0“."},
      {folder / "a.dat", "20", "257", "„Anfragen“ erwartet eine Anzahl von 1 bis 256"},
      {folder / "a.dat", "20", "", "„Anfragen“ erwartet eine Anzahl"},
      {"", "20", "1", "Keine Testdatei angegeben."},
      {folder / "a.dat", "", "1",
       "Ungültige Größe „“: Erlaubt sind ganze Zahlen von 1 bis 2147483647 und „frei“."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size + " / " + c.requests);
    Fill(c.file, c.size);
    // Set for each case, since Fill leaves the field alone and a bad number would spoil the cases
    // after it.
    view_.SetText(Control::Queue, c.requests);
    behaviour_.StartClicked();
    ASSERT_EQ(view_.results.size(), 1u);
    EXPECT_EQ(view_.results[0].rfind(c.error, 0), 0u) << view_.results[0];
    EXPECT_EQ(view_.runs, 0);
    // A refusal has to come before the test file is created, not clean up after it.
    EXPECT_TRUE(fs::is_empty(folder.Path()));
  }
}

// The plan a window's run gets is the command line's for the same fields, typed after its name.
TEST_F(ToolboxWindow, FieldsFillThePlanTheCommandLineWouldParse) {
  testing::TempFolder folder;
  const std::string path = folder / "a.dat";
  struct Case {
    std::string size, requests;
    bool direct, verify;
    std::vector<std::string> call;
  };
  // The expected plan is not spelled out: both sides get the same size text, and the window must
  // read "$10", "0x10" and "frei" as the parser does. What the parser makes of them is not checked
  // here.
  const Case cases[] = {
      {"3", "4", false, true, {"--queue", "4", "--verify", "--", path, "3"}},
      {"$10", "256", true, false, {"--queue", "256", "--direct", "--", path, "$10"}},
      {"0x10", "1", false, false, {"--queue", "1", "--", path, "0x10"}},
      {"frei", "2", true, true, {"--queue", "2", "--direct", "--verify", "--", path, "frei"}},
  };
  view_.onlyRecordPlans = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size + " / " + c.requests);
    Fill(path, c.size, c.verify);
    view_.SetText(Control::Queue, c.requests);
    if (c.direct) view_.checked.insert(Control::Direct);
    behaviour_.StartClicked();
    // Both boxes are cleared after the start, or "Direkt" and "Prüfen" of one case would reach the
    // next.
    view_.checked.clear();
    ASSERT_EQ(view_.started.size(), 1u) << Joined(view_.results);
    const TestPlan& filled = view_.started[0];
    std::vector<std::string> words{"durchsatz-cli"};
    words.insert(words.end(), c.call.begin(), c.call.end());
    std::vector<char*> argv;
    // The parser gets pointers into the strings themselves, so words has to stay unchanged from
    // here until the call is done.
    for (std::string& word : words) argv.push_back(word.data());
    const CommandLine typed = ParseOptions(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(typed.Error, "");
    const TestPlan& parsed = typed.Plan;
    EXPECT_EQ(filled.Path, parsed.Path);
    EXPECT_EQ(filled.Size, parsed.Size);
    // The text is compared beside the number because two spellings of one size would otherwise
    // pass for each other.
    EXPECT_EQ(filled.SizeText, parsed.SizeText);
    EXPECT_EQ(filled.SizeGiven, parsed.SizeGiven);
    EXPECT_EQ(filled.SizeIsFreeSpace, parsed.SizeIsFreeSpace);
    EXPECT_EQ(filled.QueueDepth, parsed.QueueDepth);
    EXPECT_EQ(filled.Direct, parsed.Direct);
    EXPECT_EQ(filled.Verify, parsed.Verify);
    EXPECT_EQ(filled.RandomData, parsed.RandomData);
    view_.started.clear();
  }
}

// Binds a Unix socket at the path, as a server does; the socket stays after the close.
bool MakeSocket(const std::string& path) {
  // Zeroed first, because the copy below adds no terminating zero of its own.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as the field would leave no room for the terminating zero, so it is given up
  // before a socket is opened.
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// The command line's refusals in its words, before any question or run: a FIFO's open could
// block, a device as root is a disk, and a name under /dev would become a file in memory.
TEST_F(ToolboxWindow, PathsThatCanNeverBeTestedAreRefusedInTheCommandLinesWords) {
  testing::TempFolder folder;
  fs::create_directory(folder.Path() / "Ordner");
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  ASSERT_TRUE(MakeSocket(folder / "socket"));
  // The process number makes the name unlikely to exist already, and keeps test processes running
  // side by side from sharing it.
  const std::string noDevice = "/dev/durchsatz-" + std::to_string(getpid());
  struct Case {
    std::string path;
    std::string said;
  };
  // For "fehlt/tiefer/test.dat" the message names the first folder that is missing, "fehlt", and
  // not the deeper one. In the last case the newline, tab and escape character of the name must
  // appear as visible escapes, so that the name stays on one line and cannot steer a terminal.
  const Case cases[] = {
      {folder / "Ordner", "„" + folder / "Ordner" + "“ ist ein Ordner."},
      {"/dev/null", "„/dev/null“ ist ein Gerät, keine Datei; der Test würde es überschreiben."},
      {noDevice, "„" + noDevice +
                     "“ ist kein Gerät, und im Geräteordner legt Durchsatz keine Testdatei an: "
                     "sie läge im Arbeitsspeicher, nicht auf einem Datenträger."},
      {folder / "pipe", "„" + folder / "pipe" + "“ ist eine benannte Pipe (FIFO), keine Datei."},
      {folder / "socket", "„" + folder / "socket" + "“ ist ein Socket, keine Datei."},
      {"", "Keine Testdatei angegeben."},
      {folder / "fehlt/tiefer/test.dat", "Der Ordner „" + folder / "fehlt" + "“ existiert nicht."},
      {folder / "a\nb\tc\x1b[2Jd/test.dat",
       "Der Ordner „" + folder / "a\\nb\\tc\\x1b[2Jd" + "“ existiert nicht."},
  };
  const std::set<std::string> before = {"Ordner", "pipe", "socket"};
  // If a question were asked after all, "Ja" would let the run begin, and the checks on questions
  // and runs would both show it.
  view_.answerYes = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    Fill(c.path, "frei");
    behaviour_.StartClicked();
    EXPECT_EQ(view_.results, std::vector<std::string>{c.said});
    EXPECT_EQ(view_.questions, std::vector<std::string>{});
    EXPECT_EQ(view_.runs, 0);
    // Collected as a set because a directory is listed in no fixed order. The names must be the
    // three made above, so neither a new file nor a removed one goes unnoticed.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
      names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, before);
    EXPECT_FALSE(fs::exists(noDevice));
    EXPECT_TRUE(view_.enabled[Control::Start]) << "ready for another path";
  }
}

// Series without points count as empty, so a chart may keep its series and still show nothing. A
// single mark is enough to make it not empty.
bool ChartIsEmpty(const ChartModel& chart) {
  for (const ChartSeries& series : chart.Series) {
    if (!series.Points.empty()) return false;
  }
  return chart.Marks.empty();
}

// The last run's curve and "Fertig." beside a refusal would read as the refused attempt's.
TEST_F(ToolboxWindow, ARefusalClearsTheLastRunsCurveAndStatus) {
  testing::TempFolder folder;
  fs::create_directory(folder.Path() / "Ordner");
  struct Case {
    std::string file, size, requests;
  };
  const Case cases[] = {
      {folder / "a.dat", "", "1"},
      {folder / "a.dat", "zwei", "1"},
      {folder / "a.dat", "2", "0"},
      {folder / "Ordner", "2", "1"},
  };
  // Each case begins with a complete run and asserts that its curve, its status and the save
  // button are there. Only then does their absence after the refusal show that the refusal cleared
  // them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " / " + c.size + " / " + c.requests);
    Fill(folder / "a.dat", "2");
    // Needed because the case with "0" requests would otherwise have the next case's good run
    // refused.
    view_.SetText(Control::Queue, "1");
    behaviour_.StartClicked();
    ASSERT_FALSE(ChartIsEmpty(view_.chart));
    ASSERT_EQ(view_.progressText, "Fertig.");
    ASSERT_TRUE(view_.enabled[Control::Save]);
    const int runs = view_.runs;
    Fill(c.file, c.size);
    view_.SetText(Control::Queue, c.requests);
    behaviour_.StartClicked();
    EXPECT_EQ(view_.runs, runs) << "no run, only its refusal";
    EXPECT_EQ(view_.results.size(), 1u);
    EXPECT_TRUE(ChartIsEmpty(view_.chart));
    EXPECT_EQ(view_.percent, 0);
    EXPECT_EQ(view_.progressText, "");
    EXPECT_FALSE(view_.enabled[Control::Save]) << "nothing shown that it could save";
  }
}

// "Nein" leaves the window as it was: the last run's lines and curve stay, while an earlier
// refusal, which the fields have since answered, goes.
TEST_F(ToolboxWindow, NeinKeepsTheLastRunButNoEarlierRefusal) {
  testing::TempFolder folder;
  std::ofstream(folder / "wichtig.dat") << "Arbeit";
  // The view answers "Nein" unless told otherwise, so this run on a new file is the only one in
  // the test.
  Fill(folder / "a.dat", "2");
  behaviour_.StartClicked();
  const std::vector<std::string> lastRun = view_.results;
  ASSERT_NE(Joined(lastRun).find("Dauer Lesen"), std::string::npos) << Joined(lastRun);

  Fill(folder / "wichtig.dat", "2");
  behaviour_.StartClicked();
  ASSERT_EQ(view_.questions.size(), 1u);
  EXPECT_EQ(view_.results, lastRun);
  EXPECT_FALSE(ChartIsEmpty(view_.chart));
  EXPECT_EQ(view_.progressText, "Fertig.");

  // A bad size replaces the last run's lines with its refusal. When the size is put right and the
  // question is again answered "Nein", there is nothing left to show, hence the empty results
  // further down.
  Fill(folder / "wichtig.dat", "zwei");
  behaviour_.StartClicked();
  ASSERT_EQ(view_.results.size(), 1u);
  Fill(folder / "wichtig.dat", "2");
  behaviour_.StartClicked();
  ASSERT_EQ(view_.questions.size(), 2u);
  EXPECT_EQ(view_.results, std::vector<std::string>{});
  EXPECT_EQ(view_.runs, 1);
  EXPECT_EQ(Contents(folder / "wichtig.dat"), "Arbeit");
}

TEST_F(ToolboxWindow, FullMediumShowsTheFailureAndLeavesNoFile) {
  testing::Tmpfs tmpfs("8m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  // The run asks for 20 MByte on a file system of 8, so writing fails part of the way through and
  // the read phase is not reached.
  Fill(tmpfs / "test.dat", "20");
  behaviour_.StartClicked();
  const std::string results = Joined(view_.results);
  // The failure line begins with the file's path and a colon.
  EXPECT_NE(results.find(tmpfs / "test.dat" + ": "), std::string::npos) << results;
  EXPECT_NE(results.find("Die angelegte Testdatei wurde wieder gelöscht."), std::string::npos)
      << results;
  EXPECT_EQ(results.find("Dauer Lesen"), std::string::npos) << results;
  EXPECT_FALSE(fs::exists(tmpfs / "test.dat"));
  EXPECT_TRUE(view_.enabled[Control::Start]) << "ready for the next run";
}

TEST_F(ToolboxWindow, FileWithDataIsAskedForAndKeptOnNein) {
  testing::TempFolder folder;
  const std::string work = "Jemandes Arbeit, die bleiben muss.\n";
  // The temporary stream is closed at the end of the statement, so all 35 bytes are in the file
  // before Start looks at its size.
  std::ofstream(folder / "wichtig.dat") << work;
  Fill(folder / "wichtig.dat", "5");
  behaviour_.StartClicked();
  ASSERT_EQ(view_.questions.size(), 1u);
  EXPECT_EQ(view_.questions[0], "Die Datei „" + folder / "wichtig.dat" +
                                    "“ enthält bereits Daten (35 Bytes). Der Test überschreibt sie "
                                    "und löscht sie danach. Fortfahren?");
  EXPECT_EQ(view_.runs, 0);
  EXPECT_EQ(Contents(folder / "wichtig.dat"), work);

  // Counted as the window's other texts count: grouped, "Byte" only for one.
  struct Case {
    std::uintmax_t bytes;
    std::string said;
  };
  // The first size checks the singular, the second the grouping into thousands.
  const Case cases[] = {{1, "(1 Byte)"}, {5000000, "(5.000.000 Bytes)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::ofstream(folder / "gross.dat") << "x";
    // Changes only the length: the file starts as one "x" and grows to 5,000,000 bytes without
    // their being written.
    fs::resize_file(folder / "gross.dat", c.bytes);
    Fill(folder / "gross.dat", "5");
    // The questions pile up over the test; cleared, the count below stands for this start alone.
    view_.questions.clear();
    behaviour_.StartClicked();
    ASSERT_EQ(view_.questions.size(), 1u);
    EXPECT_NE(view_.questions[0].find("enthält bereits Daten " + c.said), std::string::npos)
        << view_.questions[0];
  }

  std::ofstream(folder / "leer.dat").close();
  Fill(folder / "leer.dat", "5");
  view_.questions.clear();
  behaviour_.StartClicked();
  EXPECT_EQ(view_.questions.size(), 0u) << "an empty file holds nothing to lose";
  // The counter has stood at 0 through all the questions before, so this is the run on the empty
  // file.
  EXPECT_EQ(view_.runs, 1);
}

// A link leads wherever someone pointed it: refused before the run in the command line's
// words, with no question first, the file it leads to untouched.
TEST_F(ToolboxWindow, ALinkIsRefusedUnaskedInTheCommandLinesWords) {
  testing::TempFolder folder;
  std::ofstream(folder / "wichtig.dat") << "Arbeit";
  fs::create_symlink(folder / "wichtig.dat", folder / "verweis.dat");
  Fill(folder / "verweis.dat", "5");
  behaviour_.StartClicked();
  EXPECT_EQ(view_.results,
            (std::vector<std::string>{"„" + folder / "verweis.dat" +
                                      "“ ist eine Verknüpfung; Durchsatz folgt keiner "
                                      "Verknüpfung."}));
  EXPECT_TRUE(view_.questions.empty());
  EXPECT_EQ(view_.runs, 0);
  EXPECT_EQ(Contents(folder / "wichtig.dat"), "Arbeit");
}

TEST_F(ToolboxWindow, StopEndsTheRunAtTheNextBlockAndRemovesTheFile) {
  testing::TempFolder folder;
  // Large enough that the run cannot be over before the first progress report asks it to stop.
  Fill(folder / "test.dat", "4000");
  view_.onProgress = [this](const RunProgress&) { behaviour_.StopClicked(); };
  behaviour_.StartClicked();
  // The stop is requested within the first report, and no second report may follow it.
  EXPECT_EQ(view_.progressReports, 1);
  const std::string results = Joined(view_.results);
  EXPECT_NE(results.find("Abgebrochen."), std::string::npos) << results;
  EXPECT_EQ(results.find("Dauer Schreiben"), std::string::npos) << results;
  EXPECT_FALSE(fs::exists(folder / "test.dat"));
  EXPECT_TRUE(view_.enabled[Control::Start]);
}

// Stopp with requests in flight ends the run at the block the progress showed: the run
// counts no block after it, the file goes and nothing of the read phase happens.
TEST_F(ToolboxWindow, StopWithAQueueCountsNoBlockAfterTheOneShown) {
  testing::TempFolder folder;
  Fill(folder / "test.dat", "400");
  view_.SetText(Control::Queue, "16");
  // Records the block count of each report, so the test can compare what the window showed last
  // with what the run itself counted.
  std::vector<std::int64_t> shown;
  view_.onProgress = [&](const RunProgress& progress) {
    shown.push_back(progress.Done);
    behaviour_.StopClicked();
  };
  behaviour_.StartClicked();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_GE(shown[0], 1);
  // One trace means that only the write phase was begun.
  ASSERT_EQ(view_.traces.size(), 1u);
  EXPECT_EQ(view_.traces[0].Traced, Phase::Write);
  // The trace holds one time per counted block. Blocks still in flight at the stop must not be
  // added, so its length equals the number the progress showed.
  EXPECT_EQ(static_cast<std::int64_t>(view_.traces[0].Seconds.size()), shown[0]);
  const std::string results = Joined(view_.results);
  EXPECT_NE(results.find("Abgebrochen."), std::string::npos) << results;
  EXPECT_EQ(results.find("Dauer"), std::string::npos) << results;
  EXPECT_TRUE(fs::is_empty(folder.Path()));
}

// Our FUSE medium answers each request after 40 ms and one at a time: a queue of 256 handed
// over at once would hold the run for ten seconds before it saw "Stopp". Stopped as soon as
// the window first shows progress, the run ends within a second and a request's time of it;
// the request's time is this machine's now, the bound twice the goal for a loaded machine.
TEST_F(ToolboxWindow, StopWithAFullQueueOnASlowMediumEndsSoon) {
  // The 40000 are the 40 ms of each request in microseconds.
  testing::SlowMedium medium(0, 0, "", 40000);
  ASSERT_TRUE(medium.Error().empty()) << medium.Error();
  const auto seconds = [](std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  };
  Fill(medium / "probe.dat", "4");
  // Without "Direkt" the page cache could answer in place of the medium. The box stays set for the
  // second run too.
  view_.checked.insert(Control::Direct);
  const auto probeStart = std::chrono::steady_clock::now();
  behaviour_.StartClicked();
  // The probe of 4 MByte makes eight requests one after another, so an eighth of its time is what
  // one request takes here, including the load on the machine.
  const double request = seconds(probeStart) / 8;  // four writes, four reads
  Fill(medium / "test.dat", "1000");
  view_.SetText(Control::Queue, "256");
  // Set only after the probe, which has to run to its end to be a measure.
  view_.onProgress = [this](const RunProgress&) { behaviour_.StopClicked(); };
  const auto start = std::chrono::steady_clock::now();
  behaviour_.StartClicked();
  // With a request of 0.05 s the bound is kProgressSeconds plus 2.1 s. A queue that first had to
  // empty would need 256 × 0.04 s, about 10 s.
  EXPECT_LT(seconds(start), kProgressSeconds + 2 * (1 + request)) << "one request: " << request;
  const std::string results = Joined(view_.results);
  EXPECT_NE(results.find("Abgebrochen."), std::string::npos) << results;
  EXPECT_TRUE(fs::is_empty(medium.Path()));
}

// A stick whose files stop at 4 MiB takes the test in several files; stopping in the middle
// must take away every one of them, not only the named one.
TEST_F(ToolboxWindow, StopOnAStickRemovesEveryFileOfTheTest) {
  testing::StickMedium stick({.CapacityMib = 64, .FileLimit = 4 * 1048576, .RateMbps = 20});
  ASSERT_TRUE(stick.Error().empty()) << stick.Error();
  Fill(stick / "test.dat", "40");
  view_.onProgress = [this](const RunProgress& progress) {
    // Files of 4 MiB take four blocks, so after nine blocks two files are full and a third is
    // begun. The comparison is not for equality because a report may skip block counts.
    if (progress.Done >= 9) behaviour_.StopClicked();
  };
  behaviour_.StartClicked();
  const std::string results = Joined(view_.results);
  EXPECT_NE(results.find("Abgebrochen."), std::string::npos) << results;
  EXPECT_TRUE(fs::is_empty(stick.Path()));
}

TEST_F(ToolboxWindow, SavedFilesAreTheCommandLinesFormats) {
  testing::TempFolder folder;
  Fill(folder / "test.dat", "30", true);
  behaviour_.StartClicked();
  // A name without an extension: saving adds .csv, .svg and .json to it.
  view_.saveBase = folder / "lauf";
  behaviour_.SaveClicked();
  EXPECT_EQ(
      Contents(folder / "lauf.csv").rfind("run,phase,start_s,end_s,mbyte_done,mbyte_per_s\n", 0),
      0u);
  // Has xmllint parse the picture, so the test needs that tool installed. The quotes keep the path
  // one word for the shell.
  EXPECT_EQ(std::system(("xmllint --noout '" + folder / "lauf.svg" + "'").c_str()), 0);
  EXPECT_NE(Contents(folder / "lauf.svg").find("<polyline"), std::string::npos);
  const auto json = nlohmann::json::parse(Contents(folder / "lauf.json"));
  EXPECT_EQ(json["program"], "durchsatz") << "the window, not the command line";
  EXPECT_FALSE(json["stopped"].get<bool>());
  EXPECT_EQ(json["size_mib"], 30);
  EXPECT_EQ(json["runs"].size(), 1u);
  EXPECT_TRUE(json["runs"][0]["verify"]["sound"].get<bool>()) << json.dump();
  EXPECT_NE(Joined(view_.results).find("Gespeichert: "), std::string::npos);
}

// An earlier run's files under the chosen name are someone's results: replaced only after "Ja".
TEST_F(ToolboxWindow, SavingAsksBeforeReplacingAnyOfTheThreeFiles) {
  testing::TempFolder folder;
  Fill(folder / "test.dat", "3");
  // One run serves all the cases, since its result can be saved again and again.
  behaviour_.StartClicked();
  const std::string base = folder / "lauf";
  const std::string earlier = "frühere Ergebnisse";
  struct Case {
    std::vector<std::string> there;  // extensions of the files already at the name
    bool yes;
    std::string asked;
  };
  // The first case answers "Nein" and still saves, because with no file in the way nothing is
  // asked. The others cover one, two and three files, where the wording changes from singular to
  // plural and "und" stands before the last name.
  const Case cases[] = {
      {{}, false, ""},
      {{".json"}, false, "Die Datei „" + base + ".json“ gibt es bereits. Soll sie ersetzt werden?"},
      {{".csv", ".svg"},
       true,
       "Die Dateien „" + base + ".csv“ und „" + base +
           ".svg“ gibt es bereits. Sollen sie ersetzt werden?"},
      {{".csv", ".svg", ".json"},
       false,
       "Die Dateien „" + base + ".csv“, „" + base + ".svg“ und „" + base +
           ".json“ gibt es bereits. Sollen sie ersetzt werden?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    // Removes what the previous case left, so that exactly the files listed in there exist when
    // saving begins.
    for (const char* extension : {".csv", ".svg", ".json"}) fs::remove(base + extension);
    for (const std::string& extension : c.there) std::ofstream(base + extension) << earlier;
    view_.questions.clear();
    // Otherwise the "Gespeichert: " line of an earlier case would be found again below.
    view_.results.clear();
    view_.answerYes = c.yes;
    view_.saveBase = base;
    behaviour_.SaveClicked();
    EXPECT_EQ(view_.questions,
              c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked});
    // Saving is all or nothing: one "Nein" also keeps back the files whose names were free.
    const bool saved = c.asked.empty() || c.yes;
    for (const char* extension : {".csv", ".svg", ".json"}) {
      SCOPED_TRACE(extension);
      const bool wasThere = std::find(c.there.begin(), c.there.end(), extension) != c.there.end();
      EXPECT_EQ(fs::exists(base + extension), saved || wasThere);
      if (wasThere) {
        // An existing file keeps its old text exactly when nothing was saved; after "Ja" it must
        // have been replaced.
        EXPECT_EQ(Contents(base + extension) == earlier, !saved);
      }
    }
    EXPECT_EQ(Joined(view_.results).find("Gespeichert: ") != std::string::npos, saved);
  }
}

// A stopped or failed run is saved as what it was, not as a run that measured nothing.
TEST_F(ToolboxWindow, SavedResultSaysHowTheRunEnded) {
  testing::TempFolder folder;
  testing::Tmpfs tmpfs("8m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  struct Case {
    std::string name, file, size;
    bool stop, stopped, failed;
    std::size_t runs;
    std::string title;  // how the picture's title ends
  };
  // A stopped or failed run adds no entry to the JSON's runs. How it ended is told by "stopped",
  // by "error" and by the end of the picture's title.
  const Case cases[] = {
      {"completed", folder / "test.dat", "3", false, false, false, 1, " MByte/s</text>"},
      {"stopped", folder / "test.dat", "4000", true, true, false, 0,
       " · Schreiben abgebrochen</text>"},
      // 8 MiB hold no 20 blocks
      {"failed", tmpfs / "test.dat", "20", false, false, true, 0,
       " · Schreiben fehlgeschlagen: E/A-Fehler 112."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(c.file, c.size);
    // The hook refers to this round's case and is replaced at the start of the next round, before
    // that round's run begins.
    view_.onProgress = [this, &c](const RunProgress&) {
      if (c.stop) behaviour_.StopClicked();
    };
    view_.stop.Reset();
    behaviour_.StartClicked();
    view_.saveBase = folder / c.name;
    behaviour_.SaveClicked();
    ASSERT_NE(Joined(view_.results).find("Gespeichert: "), std::string::npos)
        << Joined(view_.results);
    const std::string svg = Contents(folder / (c.name + ".svg"));
    // Starts at the picture's "Durchsatz: " text and takes the next text element, which holds the
    // title.
    const std::size_t title = svg.find("<text", svg.find("Durchsatz: "));
    ASSERT_NE(title, std::string::npos) << svg;
    EXPECT_NE(svg.find(c.title, title), std::string::npos) << svg.substr(title, 200);
    // The ending must come before the line break, so a match further down in the picture does not
    // count.
    EXPECT_LT(svg.find(c.title, title), svg.find('\n', title));
    const auto json = nlohmann::json::parse(Contents(folder / (c.name + ".json")));
    EXPECT_EQ(json["program"], "durchsatz");
    EXPECT_EQ(json["stopped"], c.stopped) << json.dump();
    EXPECT_EQ(json["runs"].size(), c.runs);
    // Asserted because the message inside the object is read next.
    ASSERT_EQ(json["error"].is_object(), c.failed) << json.dump();
    if (c.failed) {
      EXPECT_NE(json["error"]["message"].get<std::string>().find("E/A-Fehler 112"),
                std::string::npos)
          << json.dump();
      EXPECT_TRUE(json["error"]["test_file_removed"].get<bool>());
    }
  }
}

// "Speichern …" under a name whose file is a link to a pipe or a device writes nothing into
// either and leaves none of the three files: a reader of the pipe gets nothing.
TEST_F(ToolboxWindow, SavingRefusesSpecialFiles) {
  testing::TempFolder folder;
  Fill(folder / "test.dat", "3");
  behaviour_.StartClicked();
  const std::string pipe = folder / "rohr";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Opened without blocking, a reader need not wait for a writer. With this reader in place a
  // writer could open the pipe too, so bytes written by mistake would arrive here and be seen.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct Case {
    std::string extension, target, said;
  };
  const Case cases[] = {
      {".csv", pipe,
       "lauf.csv“ (--trace) ist ein Verweis auf eine benannte Pipe (FIFO) (" + pipe + ")"},
      {".json", "/dev/full", "lauf.json“ ist ein Verweis auf ein Gerät (/dev/full)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string base = folder / "lauf";
    fs::create_symlink(c.target, base + c.extension);
    view_.saveBase = base;
    behaviour_.SaveClicked();
    const std::string results = Joined(view_.results);
    EXPECT_NE(results.find(c.said + "; Ausgaben schreibt Durchsatz nur in gewöhnliche Dateien."),
              std::string::npos)
        << results;
    EXPECT_EQ(results.find("Gespeichert"), std::string::npos) << results;
    // Removes the link and not what it leads to, so the pipe and the device stay.
    fs::remove(base + c.extension);
    EXPECT_EQ(fs::directory_iterator(folder.Path())->path(), pipe) << "nothing else is left";
  }
  char received[16];
  // With nothing written, read returns 0 or -1, depending on whether a writer still holds the
  // pipe. Only a positive count would mean that bytes arrived.
  EXPECT_LT(read(reader, received, sizeof received), 1) << "nothing went into the pipe";
  close(reader);
}

// The result under the test file's name would be refused as someone's data by the next run.
TEST_F(ToolboxWindow, SavingRefusesTheTestFilesName) {
  testing::TempFolder folder;
  // The run removes lauf.json when it is done. The name is refused on saving although no file of
  // that name is left, and the other two files are not written either.
  Fill(folder / "lauf.json", "3");
  behaviour_.StartClicked();
  view_.saveBase = folder / "lauf";
  behaviour_.SaveClicked();
  const std::string results = Joined(view_.results);
  EXPECT_NE(results.find("lauf.json“ ist die Testdatei „" + folder / "lauf.json" +
                         "“; eine Ausgabe braucht einen eigenen Namen."),
            std::string::npos)
      << results;
  EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST_F(ToolboxWindow, SlowingMediumShowsTheSlowdownLineAndMark) {
  // The medium slows down after 64 MByte, and the run of 200 goes far enough past that point to
  // show both rates.
  testing::SlowMedium medium(64, 40);
  ASSERT_TRUE(medium.Error().empty()) << medium.Error();
  Fill(medium / "test.dat", "200");
  behaviour_.StartClicked();
  const std::string results = Joined(view_.results);
  EXPECT_NE(results.find("Schreibrate fällt nach "), std::string::npos) << results;
  ASSERT_EQ(view_.chart.Marks.size(), 1u);
  // The place of the drop is worked out from measured times, so 8 MByte on either side are
  // allowed.
  EXPECT_NEAR(view_.chart.Marks[0].Position, 64, 8);
  // Both searches must end at the same place, so the mark's label is the very text with which the
  // slowdown line begins.
  EXPECT_EQ(results.find(view_.chart.Marks[0].Label), results.find("Schreibrate"));
}

TEST_F(ToolboxWindow, OpensOnTheHomeFoldersDrive) {
  const std::vector<Drive> drives = ListDrives("");
  ASSERT_FALSE(view_.drives.empty());
  ASSERT_GE(view_.chosenDrive, 0);
  // The fixture gave the temporary folder as the home folder, so its drive is the one expected. It
  // is looked up here and not named, since it differs from machine to machine.
  const Drive& home = drives[*DriveOf(drives, fs::temp_directory_path().string())];
  EXPECT_EQ(view_.drives[static_cast<std::size_t>(view_.chosenDrive)], DriveText(home));
  EXPECT_EQ(view_.Text(Control::File).rfind(home.MountPoint, 0), 0u);
  EXPECT_TRUE(view_.Text(Control::File).ends_with("/durchsatz-test.dat"));
  EXPECT_EQ(view_.Text(Control::Size), "200");
  EXPECT_FALSE(view_.enabled[Control::Save]) << "nothing ran yet";
}

TEST_F(ToolboxWindow, FocusGoesToStoppForTheRunAndBackToStartAfterIt) {
  testing::Tmpfs tmpfs("4m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  using Moves = std::vector<std::pair<Control, bool>>;
  // The flag tells whether the control was enabled when it got the focus. A disabled control
  // cannot take the keyboard focus in a toolkit, so each button has to be enabled before the focus
  // moves to it.
  const Moves aRun{{Control::Stop, true}, {Control::Start, true}};
  struct Case {
    const char* what;
    std::string size;
    Moves focused;
  };
  const Case cases[] = {
      {"a completed run", "2", aRun},
      {"a failed run", "8", aRun},  // more than the tmpfs holds
      {"a refused start", "zwei", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps only the moves of the coming start, so that a refused one can be told by an empty
    // list.
    view_.focused.clear();
    Fill(tmpfs / "test.dat", c.size);
    behaviour_.StartClicked();
    EXPECT_EQ(view_.focused, c.focused);
  }
}

// The entry the list has chosen, or "" when it chose none.
std::string ChosenDrive(const testing::RecordingToolboxView& view) {
  // Covers both -1, no entry chosen, and -2, the view's value before a list was shown.
  if (view.chosenDrive < 0) return "";
  return view.drives.at(static_cast<std::size_t>(view.chosenDrive));
}

TEST_F(ToolboxWindow, DriveListFollowsThePathAndTheMounts) {
  testing::Tmpfs outer("64m");
  // Mounting needs the right to do so; the test stops here with the reason when it is missing.
  ASSERT_TRUE(outer.Mounted()) << outer.Error();
  const std::string inner = outer / "innen";
  fs::create_directory(inner);
  const std::vector<Drive> drives = ListDrives("");
  const Drive& temp = drives[*DriveOf(drives, fs::temp_directory_path().string())];
  // Its free space changes as other tests write beside this one.
  const std::string disk = temp.MountPoint + " (" + temp.Type + ", ";
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string chosen;  // the start of the chosen entry
    bool memoryListed;   // an entry of a tmpfs is in the list
  };
  // These helpers return the change to be made later, in the loop. The path is captured by value
  // because the helper's parameter is gone by then.
  const auto type = [this](const std::string& path) {
    return [this, path] {
      view_.SetText(Control::File, path);
      behaviour_.FileEdited();
    };
  };
  const auto choose = [this](const std::string& path) {
    return [this, path] {
      // The next file dialog answers with this path.
      view_.chosenFile = path;
      behaviour_.ChooseFileClicked();
    };
  };
  const auto mounted = [this, inner](bool on) {
    return [this, inner, on] {
      // A failed mount leaves only this function, since an assertion returns from the function it
      // stands in; the loop then goes on with its own checks.
      ASSERT_EQ(on ? mount("tmpfs", inner.c_str(), "tmpfs", 0, "size=8m") : umount(inner.c_str()),
                0);
      // The path field is not touched, so the list has to be matched anew to the path already
      // typed.
      behaviour_.DrivesChanged();
    };
  };
  // The order matters, as each case starts from the state of the one before. The path stays
  // inner/test.dat through the mount and the unmount, and its drive changes from the outer file
  // system to the inner one and back. When the path is on the disk, no tmpfs is listed although
  // the outer one is still mounted.
  const Case cases[] = {
      {"a path typed on a tmpfs", type(inner + "/test.dat"),
       outer.Path().string() + " (tmpfs, 64,0", true},
      {"a tmpfs mounted where the path lies", mounted(true), inner + " (tmpfs, 8,0", true},
      {"that tmpfs unmounted again", mounted(false), outer.Path().string() + " (tmpfs, 64,0", true},
      {"a path typed on the disk", type((fs::temp_directory_path() / "test.dat").string()), disk,
       false},
      {"a path chosen in the dialog on the tmpfs", choose(outer / "gewählt.dat"),
       outer.Path().string() + " (tmpfs, 64,0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(ChosenDrive(view_).rfind(c.chosen, 0), 0u) << ChosenDrive(view_);
    EXPECT_EQ(
        std::any_of(view_.drives.begin(), view_.drives.end(),
                    [](const std::string& entry) { return entry.find("(tmpfs") != entry.npos; }),
        c.memoryListed);
    // The note that the path lies in memory has to come and go together with the tmpfs entry.
    EXPECT_EQ(view_.Text(Control::MemoryNote).empty(), !c.memoryListed);
  }
}

TEST_F(ToolboxWindow, FreeSpaceIsReadAgainAfterARun) {
  testing::Tmpfs tmpfs("64m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  Fill(tmpfs / "test.dat", "2");
  EXPECT_NE(ChosenDrive(view_).find("64,0 MByte frei"), std::string::npos) << ChosenDrive(view_);
  // Writes 16 MiB past the window, which has no event to notice it by.
  std::ofstream(tmpfs / "andere.dat") << std::string(16 << 20, 'x');
  behaviour_.StartClicked();
  ASSERT_FALSE(view_.results.empty());
  // 64 less 16 leaves 48. The test file's own 2 MByte are not missing, so the space is read after
  // that file was removed.
  EXPECT_NE(ChosenDrive(view_).find("48,0 MByte frei"), std::string::npos) << ChosenDrive(view_);
}

// What the window showed when it was opened.
struct Opened {
  // Gives "" for a field that was not set, as the view's own Text does.
  std::string Text(Control control) const {
    const auto text = texts.find(control);
    return text == texts.end() ? "" : text->second;
  }

  std::map<Control, std::string> texts;
  std::set<Control> checked;
  std::vector<std::string> drives;
  int chosenDrive;
};

// One use of the window: opened on the settings file, changed by `use`, closed.
Opened Use(const std::string& settingsFile,
           const std::function<void(testing::RecordingToolboxView&)>& use = {}) {
  // A new view and a new behaviour for each use, so that only the settings file can carry anything
  // over.
  testing::RecordingToolboxView view;
  ToolboxBehaviour behaviour(view, fs::temp_directory_path().string(), settingsFile);
  view.behaviour = &behaviour;
  behaviour.Open();
  // Copied before the changes are made, so it shows what the window opened with and not what the
  // user left.
  const Opened opened{view.texts, view.checked, view.drives, view.chosenDrive};
  if (use) use(view);
  // The settings have to be in the file by the time this returns, because the next use reads them.
  behaviour.Closed();
  return opened;
}

void Change(testing::RecordingToolboxView& view, const std::string& path) {
  view.SetText(Control::File, path);
  view.behaviour->FileEdited();
  view.SetText(Control::Size, "frei");
  view.SetText(Control::Queue, "8");
  // Replaces the whole set, so the outcome does not depend on which boxes were checked before.
  view.checked = {Control::Direct, Control::Verify};
}

TEST(ToolboxSettingsKept, TheNextUseStartsWithTheFieldsOfTheLast) {
  testing::TempFolder folder;
  // The two folders in this path do not exist yet, so keeping the settings has to create them.
  const std::string settings = folder / "config/durchsatz/erweitert.conf";
  const std::string path = folder / "messung.dat";
  Use(settings, [&](testing::RecordingToolboxView& view) { Change(view, path); });
  const Opened next = Use(settings);
  EXPECT_EQ(next.Text(Control::File), path);
  EXPECT_EQ(next.Text(Control::Size), "frei");
  EXPECT_EQ(next.Text(Control::Queue), "8");
  EXPECT_EQ(next.checked, (std::set<Control>{Control::Direct, Control::Verify}));
  // The drive list is built again for the kept path, and the entry chosen on opening must be the
  // one that path lies on.
  const std::vector<Drive> drives = ListDrives(path);
  ASSERT_GE(next.chosenDrive, 0);
  EXPECT_EQ(next.drives[static_cast<std::size_t>(next.chosenDrive)],
            DriveText(drives[*DriveOf(drives, path)]));
}

TEST(ToolboxSettingsKept, AMissingEmptyOrForeignFileGivesTheDefaults) {
  testing::TempFolder folder;
  // The defaults are taken from an opening of the window, so they need not be repeated here.
  const Opened fresh = Use("");
  struct Case {
    const char* what;
    std::optional<std::string> text;
  };
  // The garbage is given with its length of 16 because a plain string would end at its first zero
  // byte. The damaged text has a valid line "anfragen=8" before it breaks off, and still the
  // defaults are expected for all fields: a damaged file is not taken in part.
  const Case cases[] = {
      {"missing", std::nullopt},
      {"empty", ""},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"Qt's", "[FileDialog]\nlastVisited=file:///tmp\n"},
      {"damaged", "durchsatz --erweitert 1\nanfragen=8\ngroe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string settings = folder / (std::string(c.what) + ".conf");
    // The missing case has no text, so no file is created for it.
    if (c.text) std::ofstream(settings, std::ios::binary) << *c.text;
    const Opened view = Use(settings);
    EXPECT_EQ(view.texts, fresh.texts);
    EXPECT_TRUE(view.checked.empty());
    EXPECT_EQ(view.chosenDrive, fresh.chosenDrive);
    // Unchanged, the fields are kept for the next start all the same.
    EXPECT_TRUE(LoadSettings(settings).has_value());
  }
}

TEST(ToolboxSettingsKept, AFileOnADriveThatIsGoneGivesTheHomeDrive) {
  testing::TempFolder folder;
  const std::string settings = folder / "erweitert.conf";
  const Opened fresh = Use("");
  // Held by a pointer so that it can be unmounted in the middle of the test.
  auto stick = std::make_unique<testing::Tmpfs>("8m");
  ASSERT_TRUE(stick->Mounted()) << stick->Error();
  const std::string path = *stick / "test.dat";
  Use(settings, [&](testing::RecordingToolboxView& view) { Change(view, path); });
  // Still there, the memory file system is offered again, the path on it chosen.
  const Opened again = Use(settings);
  EXPECT_EQ(again.Text(Control::File), path);
  EXPECT_EQ(again.Text(Control::MemoryNote), kMemoryNote);
  // Takes the file system away while the settings still name a path on it.
  stick.reset();
  const Opened gone = Use(settings);
  // Only the path and its drive fall back to the defaults; the size typed in the first use must
  // survive.
  EXPECT_EQ(gone.Text(Control::File), fresh.Text(Control::File));
  EXPECT_EQ(gone.chosenDrive, fresh.chosenDrive);
  EXPECT_EQ(gone.Text(Control::Size), "frei") << "the rest is kept";
}

}  // namespace
}  // namespace durchsatz::toolbox
