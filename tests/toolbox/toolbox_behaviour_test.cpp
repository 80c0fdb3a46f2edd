/*
 * Plays the user of the extended window: a test fills the fields, clicks through ToolboxBehaviour
 * and reads what the recording view was told to show. The runs write real files, on a temporary
 * folder, a tmpfs or a simulated medium, and end before StartClicked returns, so the checks follow
 * directly. Each test gets a fresh view and behaviour from the fixture.
 */
#include "toolbox/toolbox_behaviour.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/slow_medium.h"
#include "tests/support/stick_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"
#include "tests/toolbox/recording_toolbox_view.h"

namespace durchsatz::toolbox {
namespace {

namespace fs = std::filesystem;

// Ends each line with a line break, so a searched phrase cannot match across two lines.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Reads the bytes unchanged; a file that cannot be opened gives an empty string, which then fails
// the comparisons below.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class ToolboxWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The view calls back through this pointer during a run, so it is set before the behaviour is
    // used.
    view_.behaviour = &behaviour_;
    behaviour_.Open();
  }
  // Storing text in the view tells the behaviour nothing, so FileEdited has to follow the new
  // path, as an edit in the real window would. Verify is only ever switched on: a later call with
  // false leaves an earlier tick in place.
  void Fill(const std::string& path, const std::string& size, bool verify = false) {
    view_.SetText(Control::File, path);
    behaviour_.FileEdited();
    view_.SetText(Control::Size, size);
    if (verify) view_.checked.insert(Control::Verify);
  }

  // Must stay ahead of behaviour_, since members are constructed in the order of their declaration
  // and behaviour_ takes the view in its constructor.
  testing::RecordingToolboxView view_;
  ToolboxBehaviour behaviour_{view_, ListDrives(""), fs::temp_directory_path().string()};
};

TEST_F(ToolboxWindow, VerifiedRunOnMemoryShowsBothRatesAndSoundData) {
  // 64 MiB leave ample room for the 20 MByte of the test file.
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
  EXPECT_TRUE(view_.enabled[Control::Save]);
  EXPECT_TRUE(view_.enabled[Control::Start]);
  EXPECT_FALSE(view_.enabled[Control::Stop]);
}

TEST_F(ToolboxWindow, FieldsAreReadByTheCommandLinesRules) {
  testing::TempFolder folder;
  struct Case {
    std::string file, size, requests, error;
  };
  // Each row spoils one field and keeps the others valid, so the message can come from that field
  // alone. The limits of 1 to 256 are tried just outside, with 0 and 257.
  const Case cases[] = {
      {folder / "a.dat", "zwei", "1", "Ungültige Größe „zwei“"},
      {folder / "a.dat", "-5", "1", "Ungültige Größe „-5“"},
      {folder / "a.dat", "20", "0", "„Anfragen“ erwartet eine Anzahl von 1 bis 256, nicht „0“."},
      {folder / "a.dat", "20", "257", "„Anfragen“ erwartet eine Anzahl von 1 bis 256"},
      {folder / "a.dat", "20", "", "„Anfragen“ erwartet eine Anzahl"},
      {"", "20", "1", "Keine Testdatei angegeben."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size + " / " + c.requests);
    Fill(c.file, c.size);
    view_.SetText(Control::Queue, c.requests);
    behaviour_.StartClicked();
    // All rows go through the same window, so a single line also shows that a new message replaces
    // the one before.
    ASSERT_EQ(view_.results.size(), 1u);
    // Compares only the beginning of the message, which lets a row give as much of the text as
    // matters.
    EXPECT_EQ(view_.results[0].rfind(c.error, 0), 0u) << view_.results[0];
    EXPECT_EQ(view_.runs, 0);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
  }
}

TEST_F(ToolboxWindow, FullMediumShowsTheFailureAndLeavesNoFile) {
  testing::Tmpfs tmpfs("8m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  // 20 MByte cannot fit on the 8 MiB medium, so the run has to fail for lack of space.
  Fill(tmpfs / "test.dat", "20");
  behaviour_.StartClicked();
  const std::string results = Joined(view_.results);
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
  // The unnamed stream closes at the end of the statement, so all 35 bytes are in the file before
  // the behaviour looks at its size.
  std::ofstream(folder / "wichtig.dat") << work;
  Fill(folder / "wichtig.dat", "5");
  // answerYes is false by default, so the question is answered with Nein and no run may start.
  behaviour_.StartClicked();
  ASSERT_EQ(view_.questions.size(), 1u);
  EXPECT_NE(view_.questions[0].find("enthält bereits Daten (35 Byte)"), std::string::npos)
      << view_.questions[0];
  EXPECT_EQ(view_.runs, 0);
  EXPECT_EQ(Contents(folder / "wichtig.dat"), work);

  std::ofstream(folder / "leer.dat").close();
  Fill(folder / "leer.dat", "5");
  behaviour_.StartClicked();
  // The list of questions is not cleared between the two parts: still one means that the empty
  // file raised none.
  EXPECT_EQ(view_.questions.size(), 1u) << "an empty file holds nothing to lose";
  EXPECT_EQ(view_.runs, 1);
}

TEST_F(ToolboxWindow, StopEndsTheRunAtTheNextBlockAndRemovesTheFile) {
  testing::TempFolder folder;
  Fill(folder / "test.dat", "4000");
  // Stop is clicked from within the first progress report, on the thread of the run. A size of
  // 4000 leaves plenty to do, so exactly one report proves that the run ended there rather than by
  // finishing.
  view_.onProgress = [this](const RunProgress&) { behaviour_.StopClicked(); };
  behaviour_.StartClicked();
  EXPECT_EQ(view_.progressReports, 1);
  const std::string results = Joined(view_.results);
  EXPECT_NE(results.find("Abgebrochen."), std::string::npos) << results;
  EXPECT_EQ(results.find("Dauer Schreiben"), std::string::npos) << results;
  EXPECT_FALSE(fs::exists(folder / "test.dat"));
  EXPECT_TRUE(view_.enabled[Control::Start]);
}

// A stick whose files stop at 4 MiB takes the test in several files; stopping in the middle
// must take away every one of them, not only the named one.
TEST_F(ToolboxWindow, StopOnAStickRemovesEveryFileOfTheTest) {
  testing::StickMedium stick({.CapacityMib = 64, .FileLimit = 4 * 1048576, .RateMbps = 20});
  ASSERT_TRUE(stick.Error().empty()) << stick.Error();
  Fill(stick / "test.dat", "40");
  view_.onProgress = [this](const RunProgress& progress) {
    // With 4 MiB a file, 9 MiB done means that two files are full and a third is begun, so several
    // files exist when the stop comes.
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
  // The base has no extension; saving adds .csv, .svg and .json to it.
  view_.saveBase = folder / "lauf";
  behaviour_.SaveClicked();
  EXPECT_EQ(
      Contents(folder / "lauf.csv").rfind("run,phase,start_s,end_s,mbyte_done,mbyte_per_s\n", 0),
      0u);
  // The slash binds tighter than the plus, so the path is joined before the quotes are added. A
  // missing xmllint also gives a non-zero status and fails the test.
  EXPECT_EQ(std::system(("xmllint --noout '" + folder / "lauf.svg" + "'").c_str()), 0);
  EXPECT_NE(Contents(folder / "lauf.svg").find("<polyline"), std::string::npos);
  const auto json = nlohmann::json::parse(Contents(folder / "lauf.json"));
  EXPECT_EQ(json["size_mib"], 30);
  EXPECT_EQ(json["runs"].size(), 1u);
  EXPECT_TRUE(json["runs"][0]["verify"]["sound"].get<bool>()) << json.dump();
  EXPECT_NE(Joined(view_.results).find("Gespeichert: "), std::string::npos);
}

TEST_F(ToolboxWindow, SlowingMediumShowsTheSlowdownLineAndMark) {
  testing::SlowMedium medium(64, 40);
  ASSERT_TRUE(medium.Error().empty()) << medium.Error();
  Fill(medium / "test.dat", "200");
  behaviour_.StartClicked();
  const std::string results = Joined(view_.results);
  EXPECT_NE(results.find("Schreibrate fällt nach "), std::string::npos) << results;
  ASSERT_EQ(view_.chart.Marks.size(), 1u);
  // The slowdown is expected at 64, and the tolerance accepts 56 to 72.
  EXPECT_NEAR(view_.chart.Marks[0].Position, 64, 8);
  // Equal positions mean that the chart's label appears word for word as the line in the results.
  // The check above rules out that both searches merely found nothing.
  EXPECT_EQ(results.find(view_.chart.Marks[0].Label), results.find("Schreibrate"));
}

TEST_F(ToolboxWindow, OpensOnTheHomeFoldersDrive) {
  const std::vector<Drive> drives = ListDrives("");
  ASSERT_FALSE(view_.drives.empty());
  ASSERT_GE(view_.chosenDrive, 0);
  // The fixture passes the temporary folder as the home folder, so the drive below that folder is
  // the one to be chosen.
  const Drive& home = drives[*DriveOf(drives, fs::temp_directory_path().string())];
  EXPECT_EQ(view_.drives[static_cast<std::size_t>(view_.chosenDrive)], DriveText(home));
  // The file may lie in the drive's top folder or in the home folder, depending on write
  // permission; both paths start with the mount point.
  EXPECT_EQ(view_.Text(Control::File).rfind(home.MountPoint, 0), 0u);
  EXPECT_TRUE(view_.Text(Control::File).ends_with("/durchsatz-test.dat"));
  EXPECT_EQ(view_.Text(Control::Size), "200");
  EXPECT_FALSE(view_.enabled[Control::Save]) << "nothing ran yet";
}

}  // namespace
}  // namespace durchsatz::toolbox
