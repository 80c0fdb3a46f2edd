#include "toolbox/compare_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "history/record.h"
#include "history/store.h"
#include "tests/support/temp_folder.h"
#include "tests/toolbox/recording_compare_view.h"
#include "toolbox/kept_runs.h"

namespace durchsatz::toolbox {
namespace {

namespace fs = std::filesystem;
using C = CompareControl;

// A run as --json prints it, with what the page reads of it.
std::string RunJson(const std::string& started, double write, double read,
                    const std::string& slowdown = "null") {
  const std::string w = std::to_string(write), r = std::to_string(read);
  return R"({"program":"durchsatz-cli","path":"/media/t.dat","started":")" + started +
         R"(","size_mib":1000,"mode":{"sync":false,"direct":true},"device":"/dev/sdb1",)"
         R"("runs":[{"write":{"seconds":1,"mib_per_s":)" +
         w + R"(,"slowdown":)" + slowdown + R"(},"read":{"seconds":1,"mib_per_s":)" + r +
         R"(}}],"write":{"min":)" + w + R"(,"median":)" + w + R"(,"max":)" + w +
         R"(},"read":{"min":)" + r + R"(,"median":)" + r + R"(,"max":)" + r +
         R"(},"error":null,"queue_depth":1,"data":"zero"})";
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Each record's line in the list: its first figures, or how it ended where it has none.
TEST(ListedRun, FiguresSayWhatTheRunMeasuredOrHowItEnded) {
  const std::string started = R"({"started":"2027-01-02T10:00:00+01:00","size_mib":64,)";
  struct Case {
    const char* name;
    std::string run;
    bool stopped;
    std::optional<std::string> figures;
  };
  const Case cases[] = {
      {"complete", RunJson("2027-01-02T10:00:00+01:00", 40, 3412), false,
       "Schreiben 40,0 · Lesen 3.412 MByte/s"},
      {"profile",
       started + R"("profile_table":[{"name":"SEQ1M Q8T1","read":{"mib_per_s":3412},)"
                 R"("write":{"mib_per_s":2950}},{"name":"RND4K Q1T1","read":{"mib_per_s":50}}]})",
       false, "SEQ1M Q8T1 Lesen 3.412 · SEQ1M Q8T1 Schreiben 2.950 MByte/s …"},
      {"stopped before a figure", started + R"("runs":[],"error":null})", true, "abgebrochen"},
      {"failed", started + R"("runs":[],"error":{"class":"EInOutError"}})", false,
       "fehlgeschlagen"},
      {"without a date", R"({"size_mib":64})", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    history::RecordContext context;
    context.Id = "a1";
    context.Kept = "unbekannt";
    context.Stopped = c.stopped;
    const std::optional<ListedRun> run =
        ListedRunOf(history::Json::parse(history::RecordLine(c.run, context)));
    ASSERT_EQ(run.has_value(), c.figures.has_value());
    if (run) {
      EXPECT_EQ(run->Figures, *c.figures);
    }
  }
}

// The page on a history of this user's kind in a data folder of the test's own, as the window
// finds it through XDG_DATA_HOME.
class ComparePageTest : public ::testing::Test {
 protected:
  ~ComparePageTest() override { unsetenv("XDG_DATA_HOME"); }

  void Keep(const std::string& model, const std::string& runJson) {
    history::RecordContext context;
    context.Id = "id" + std::to_string(++kept_);
    context.Kept = "2027-01-02T19:00:00+01:00";
    context.Host = "prüfstand";
    context.FileSystem = "ext4";
    context.Drive.Device = "/dev/sdb1";
    context.Drive.Model = model;
    ASSERT_EQ(history_.Append(history::RecordLine(runJson, context)), "");
  }

  // Two runs of a stick a day apart, the later one slower to read, and one of an SSD between.
  void KeepThree() {
    Keep("Stick", RunJson("2027-01-01T10:00:00+01:00", 40, 3412));
    Keep("SSD 980", RunJson("2027-01-01T12:00:00+01:00", 1900, 3100));
    Keep("Stick", RunJson("2027-01-02T10:00:00+01:00", 38, 2950,
                          R"({"position_mib":600,)"
                          R"("before_mib_per_s":40,)"
                          R"("after_mib_per_s":12})"));
  }

  static bool DataHome(const fs::path& folder) {
    return setenv("XDG_DATA_HOME", folder.c_str(), 1) == 0;
  }

  testing::TempFolder folder_;
  bool dataHome_ = DataHome(folder_.Path());
  history::History history_ = history::History::OfThisUser();
  HistoryRuns runs_{history_};
  testing::RecordingCompareView view_;
  ComparePage page_{view_, runs_};
  int kept_ = 0;
};

// The runs stand under their drives, the drive with the newest run first, each drive's runs
// newest first; both choices offer them in that order, the newest against the one before it.
TEST_F(ComparePageTest, ListsTheRunsByDriveNewestFirst) {
  KeepThree();
  page_.Shown();
  const std::vector<std::string> expected = {
      "Stick (/dev/sdb1)",
      "  02.01.2027 10:00 · Schreiben 38,0 · Lesen 2.950 MByte/s",
      "  01.01.2027 10:00 · Schreiben 40,0 · Lesen 3.412 MByte/s",
      "SSD 980 (/dev/sdb1)",
      "  01.01.2027 12:00 · Schreiben 1.900 · Lesen 3.100 MByte/s",
  };
  EXPECT_EQ(view_.lines[C::Runs], expected);
  ASSERT_EQ(view_.choices[C::First].size(), 3u);
  EXPECT_EQ(view_.choices[C::First][0],
            "02.01.2027 10:00 · Stick (/dev/sdb1) · Schreiben 38,0 · Lesen 2.950 MByte/s");
  EXPECT_EQ(view_.choices[C::First], view_.choices[C::Second]);
  EXPECT_EQ(view_.chosen[C::First], 1);
  EXPECT_EQ(view_.chosen[C::Second], 0);
  EXPECT_EQ(view_.choices[C::Drive],
            (std::vector<std::string>{"Stick (/dev/sdb1)", "SSD 980 (/dev/sdb1)"}));
  EXPECT_EQ(view_.choices[C::Row], (std::vector<std::string>{"Schreiben", "Lesen"}));
  EXPECT_TRUE(view_.enabled[C::Compare]);
}

TEST_F(ComparePageTest, AnEmptyHistorySaysSoAndOffersNothing) {
  page_.Shown();
  EXPECT_EQ(view_.lines[C::Runs], std::vector<std::string>{"Noch kein Lauf gespeichert."});
  EXPECT_TRUE(view_.choices[C::First].empty());
  for (const C control : {C::Compare, C::Remove, C::ShowHistory}) {
    EXPECT_FALSE(view_.enabled[control]);
  }
}

// Two runs side by side with the history's changes, their curves in one chart.
TEST_F(ComparePageTest, ComparingTwoRunsShowsTheChangesAndBothCurves) {
  KeepThree();
  page_.Shown();
  page_.CompareClicked();
  const std::vector<std::string>& lines = view_.lines[C::Results];
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Erster Lauf: 01.01.2027 10:00 · Stick (/dev/sdb1)");
  EXPECT_EQ(lines[1], "Zweiter Lauf: 02.01.2027 10:00 · Stick (/dev/sdb1)");
  EXPECT_NE(Joined(lines).find("Lesen: 3.412 → 2.950 MByte/s, −13,5 %"), std::string::npos)
      << Joined(lines);
  ASSERT_TRUE(view_.chart);
  ASSERT_EQ(view_.chart->Series.size(), 4u);
  EXPECT_EQ(view_.chart->Series[0].Name, "01.01.2027 10:00 · Stick (/dev/sdb1) · Schreiben");
  EXPECT_EQ(view_.chart->Series[3].Name, "02.01.2027 10:00 · Stick (/dev/sdb1) · Lesen");
  EXPECT_NE(view_.chart->Series[0].Colour, view_.chart->Series[2].Colour);
  // The later run's write fell at 600 MByte from 40 to 12 MByte/s, as its record tells.
  const std::vector<ChartPoint>& fell = view_.chart->Series[2].Points;
  ASSERT_EQ(fell.size(), 4u);
  EXPECT_DOUBLE_EQ(fell[1].Position, 600);
  EXPECT_DOUBLE_EQ(fell[3].Rate, 12);
  EXPECT_GE(view_.chart->X.Max, 1000);
}

// A refusal replaces the comparison shown before it, so that Kopieren cannot copy what the
// page no longer shows.
TEST_F(ComparePageTest, OneRunTwiceIsNoComparison) {
  KeepThree();
  page_.Shown();
  EXPECT_FALSE(view_.enabled[C::Copy]);
  page_.CompareClicked();
  EXPECT_TRUE(view_.enabled[C::Copy]);
  view_.chosen[C::Second] = view_.chosen[C::First];
  page_.CompareClicked();
  EXPECT_EQ(view_.lines[C::Results],
            std::vector<std::string>{"Wählen Sie zwei verschiedene Läufe."});
  ASSERT_TRUE(view_.chart);
  EXPECT_TRUE(view_.chart->Series.empty());
  EXPECT_FALSE(view_.enabled[C::Copy]);
  EXPECT_FALSE(view_.enabled[C::SavePicture]);
  page_.CopyClicked();
  EXPECT_EQ(view_.copied, "");
}

// One drive's row over the dates of its runs, oldest first.
TEST_F(ComparePageTest, ARowOfOneDriveOverTheDatesOfItsRuns) {
  KeepThree();
  page_.Shown();
  view_.chosen[C::Row] = view_.EntryWith(C::Row, "Lesen");
  page_.ShowHistoryClicked();
  ASSERT_TRUE(view_.chart);
  ASSERT_EQ(view_.chart->Series.size(), 1u);
  const std::vector<ChartPoint>& points = view_.chart->Series[0].Points;
  ASSERT_EQ(points.size(), 2u);
  EXPECT_DOUBLE_EQ(points[0].Rate, 3412);
  EXPECT_DOUBLE_EQ(points[1].Rate, 2950);
  EXPECT_EQ(view_.chart->XTitle, kChartDateTitle);
  EXPECT_EQ(view_.lines[C::Results], (std::vector<std::string>{"Stick (/dev/sdb1) · Lesen",
                                                               "01.01.2027 10:00  3.412 MByte/s",
                                                               "02.01.2027 10:00  2.950 MByte/s"}));
  // Another drive offers its own rows and draws its own runs only.
  view_.chosen[C::Drive] = 1;
  page_.DriveChosen(1);
  page_.ShowHistoryClicked();
  ASSERT_EQ(view_.chart->Series[0].Points.size(), 1u);
  EXPECT_DOUBLE_EQ(view_.chart->Series[0].Points[0].Rate, 1900);
}

// "Nein" (the default) leaves the history byte for byte; "Ja" forgets the first run only.
TEST_F(ComparePageTest, ARunIsRemovedOnlyAfterJa) {
  struct Case {
    bool yes;
    std::size_t left;
  };
  const Case cases[] = {{false, 3}, {true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yes);
    fs::remove_all(history_.Folder());
    KeepThree();
    const std::string before = FileText(history_.FilePath());
    page_.Shown();
    view_.questions.clear();
    view_.answerYes = c.yes;
    page_.RemoveClicked();
    ASSERT_EQ(view_.questions.size(), 1u);
    EXPECT_EQ(view_.questions[0],
              "Den Lauf vom 01.01.2027 10:00 auf Stick (/dev/sdb1) aus dem Verlauf entfernen?");
    EXPECT_EQ(history_.Read().Runs.size(), c.left);
    EXPECT_EQ(page_.Runs().size(), c.left);
    if (!c.yes) {
      EXPECT_EQ(FileText(history_.FilePath()), before);
    } else {
      EXPECT_EQ(view_.lines[C::Results], std::vector<std::string>{"Der Lauf wurde entfernt."});
      EXPECT_EQ(Joined(view_.lines[C::Runs]).find("01.01.2027 10:00 · Schreiben 40"),
                std::string::npos);
    }
  }
}

// Kopieren takes the shown lines; the picture holds the chart and those lines, or where the
// path cannot take it or no picture could be made the result says why and no file appears.
TEST_F(ComparePageTest, CopyAndSavePictureTakeTheShownComparison) {
  KeepThree();
  page_.Shown();
  page_.CopyClicked();
  EXPECT_EQ(view_.copied, "");  // nothing shown yet
  page_.CompareClicked();
  const std::vector<std::string> shown = view_.lines[C::Results];
  page_.CopyClicked();
  EXPECT_EQ(view_.copied, Joined(shown));

  view_.picturePath = folder_ / "vergleich.png";
  page_.SavePictureClicked();
  EXPECT_EQ(FileText(*view_.picturePath), "PNG 4 " + std::to_string(shown.size()));
  EXPECT_EQ(view_.lines[C::Results].back(), "Gespeichert: " + *view_.picturePath);

  view_.picturePath = folder_ / "fehlt/vergleich.png";
  page_.SavePictureClicked();
  EXPECT_FALSE(fs::exists(*view_.picturePath));
  EXPECT_EQ(view_.lines[C::Results].back().rfind("Die Datei „", 0), 0u)
      << view_.lines[C::Results].back();

  view_.picturePath = folder_ / "kaputt.png";
  view_.pictureFails = true;
  page_.SavePictureClicked();
  EXPECT_FALSE(fs::exists(*view_.picturePath));
  EXPECT_EQ(view_.lines[C::Results].back(),
            "Die Datei „" + *view_.picturePath +
                "“ ließ sich nicht schreiben: Das Bild ließ sich nicht erzeugen.");
}

// A torn or foreign line is skipped with a note above the list, and left in the file.
TEST_F(ComparePageTest, ALineThatIsNoRunIsNotedAndKept) {
  KeepThree();
  std::ofstream(history_.FilePath(), std::ios::app) << "{\"id\":\"torn\",\"ru\n";
  const std::string before = FileText(history_.FilePath());
  page_.Shown();
  EXPECT_EQ(view_.lines[C::Runs].front(),
            "Eine Zeile des Verlaufs ist kein Lauf und wurde übersprungen.");
  EXPECT_EQ(page_.Runs().size(), 3u);
  EXPECT_EQ(FileText(history_.FilePath()), before);
}

}  // namespace
}  // namespace durchsatz::toolbox
