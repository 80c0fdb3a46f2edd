/*
 * Fills the extended window's access fields on a recording view, presses Start and checks what
 * came out: the recorded plan, the refusal, or the shown result lines, bar texts and chart. The
 * view runs the test on the calling thread, so when StartClicked returns the outcome has already
 * reached the view; only the onProgress hook can act in the middle of a run. One view and one
 * behaviour serve a whole test, so loops over cases must clear what a case leaves behind. The view
 * needs its pointer to the behaviour before a run starts, because it reports progress and the end
 * of the run through it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "session/plan/access_options.h"
#include "session/plan/options.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"
#include "tests/toolbox/recording_toolbox_view.h"
#include "toolbox/toolbox_behaviour.h"

namespace durchsatz::toolbox {
namespace {

namespace fs = std::filesystem;

// Ends the last line with a newline too: {"a", "b"} becomes "a\nb\n". The Stopp test relies on
// this to check that two lines stand directly below one another.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// What "Zugriff", "Block", "Threads", "Sekunden", "Mischung" and "Läufe" hold.
struct AccessFields {
  // Selects entry 1 of the access list, "zufällig"; false selects entry 0, "sequenziell".
  bool random = false;
  // The defaults repeat what the window opens with, so a case names fields only up to the last one
  // it changes: {true, "4K"} leaves one thread, no seconds, no mix and one run.
  std::string block = "1M", threads = "1", seconds = "", mix = "", runs = "1";
};

// The behaviour keeps working on view_, so view_ is declared first and destroyed last.
class ToolboxAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.behaviour = &behaviour_;
    behaviour_.Open();
  }
  // Sets the path and all six access fields, so a case inherits none of them from the one before.
  // The check boxes and "Anfragen" are left as they are. Only the path is followed by a
  // notification; the other fields are read when Start is pressed.
  void Fill(const std::string& path, const std::string& size, const AccessFields& fields) {
    view_.SetText(Control::File, path);
    behaviour_.FileEdited();
    view_.SetText(Control::Size, size);
    // Written straight into the recorded index as a user's pick would be; ShowChoices would
    // replace the list's entries as well.
    view_.chosenEntry[Control::Access] = fields.random ? 1 : 0;
    view_.SetText(Control::Block, fields.block);
    view_.SetText(Control::Threads, fields.threads);
    view_.SetText(Control::Seconds, fields.seconds);
    view_.SetText(Control::Mix, fields.mix);
    view_.SetText(Control::Runs, fields.runs);
  }

  testing::RecordingToolboxView view_;
  ToolboxBehaviour behaviour_{view_, fs::temp_directory_path().string(), ""};
};

// These values are also written out as the defaults of AccessFields; a changed default has to be
// changed in both places.
TEST_F(ToolboxAccess, OpensWithTheFieldsOfTheRunOnceOverTheFile) {
  EXPECT_EQ(view_.choices[Control::Access], (std::vector<std::string>{"sequenziell", "zufällig"}));
  EXPECT_EQ(view_.Chosen(Control::Access), 0);
  EXPECT_EQ(view_.Text(Control::Block), "1M");
  EXPECT_EQ(view_.Text(Control::Threads), "1");
  EXPECT_EQ(view_.Text(Control::Seconds), "");
  EXPECT_EQ(view_.Text(Control::Mix), "");
  EXPECT_EQ(view_.Text(Control::Runs), "1");
}

// The plan a window's run gets is the command line's for the same fields, typed after its name;
// fields left as they open ask for nothing, so that the run once over the file stays as it was.
TEST_F(ToolboxAccess, FieldsFillThePlanTheCommandLineWouldParse) {
  testing::TempFolder folder;
  const std::string path = folder / "a.dat";
  struct Case {
    AccessFields fields;
    std::vector<std::string> call;
  };
  // The calls leave out what equals a default, so the parser's own defaults are compared too. In
  // the last case "1024K" has no --block beside it: 1024 × 1024 bytes must give the same
  // BlockBytes as the default 1M. A mix of "0" is a value of its own and is passed on, unlike an
  // empty field.
  const Case cases[] = {
      {{}, {}},
      {{true, "4K", "4", "2,5", "70", "1"},
       {"--access", "random", "--block", "4K", "--threads", "4", "--seconds", "2,5", "--mix",
        "70"}},
      {{false, "64M", "2", "", "0", "1"}, {"--block", "64M", "--threads", "2", "--mix", "0"}},
      {{false, "1M", "1", "", "", "5"}, {"--runs", "5"}},
      {{false, "1024K", "1", "0,1", "", "1"}, {"--seconds", "0,1"}},
  };
  // StartRun then only stores the plan and reports an empty outcome, so nothing is written and the
  // behaviour is ready for the next case.
  view_.onlyRecordPlans = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.call));
    Fill(path, "64", c.fields);
    behaviour_.StartClicked();
    // A refused start leaves the list empty; the refusal's text is then printed with the failure.
    ASSERT_EQ(view_.started.size(), 1u) << Joined(view_.results);
    const TestPlan& filled = view_.started[0];
    std::vector<std::string> words{"durchsatz-cli"};
    words.insert(words.end(), c.call.begin(), c.call.end());
    // The "--" ends the options, so the path and the size are read as plain arguments.
    words.insert(words.end(), {"--", path, "64"});
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not grow or change after this
    // loop.
    for (std::string& word : words) argv.push_back(word.data());
    const CommandLine typed = ParseOptions(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(typed.Error, "");
    const TestPlan& parsed = typed.Plan;
    EXPECT_EQ(filled.RandomAccess, parsed.RandomAccess);
    EXPECT_EQ(filled.BlockBytes, parsed.BlockBytes);
    EXPECT_EQ(filled.Threads, parsed.Threads);
    EXPECT_EQ(filled.Seconds, parsed.Seconds);
    EXPECT_EQ(filled.SecondsGiven, parsed.SecondsGiven);
    EXPECT_EQ(filled.MixReadPercent, parsed.MixReadPercent);
    EXPECT_EQ(filled.Runs, parsed.Runs);
    EXPECT_EQ(filled.RunsGiven, parsed.RunsGiven);
    EXPECT_EQ(WantsTimedPhases(filled), WantsTimedPhases(parsed));
    // Without this the next case would find two plans and compare the wrong one.
    view_.started.clear();
  }
}

TEST_F(ToolboxAccess, BadValuesAreRefusedInTheCommandLinesWordsAndNothingIsCreated) {
  testing::TempFolder folder;
  struct Case {
    std::string size;
    AccessFields fields;
    bool verify;
    std::string error;
  };
  // The error is compared as the beginning of the line, so some cases give only its first part.
  // The buffer case exceeds its limit even with a single request: 64 threads × 64 MByte are 4096
  // MByte, above 1024. The last case has a block of 2 MByte for a file of 1 MByte.
  const Case cases[] = {
      {"64",
       {false, "3"},
       false,
       "„Block“ erwartet 512 Bytes bis 64M in Vielfachen von 512, etwa „4K“ oder „1M“, nicht "
       "„3“."},
      {"64", {false, ""}, false, "„Block“ erwartet 512 Bytes bis 64M"},
      {"64", {false, "1M", "0"}, false, "„Threads“ erwartet eine Anzahl von 1 bis 64, nicht „0“."},
      {"64", {false, "1M", "65"}, false, "„Threads“ erwartet eine Anzahl von 1 bis 64"},
      {"64",
       {false, "1M", "1", "0,05"},
       false,
       "„Sekunden“ erwartet Sekunden von 0,1 bis 3600, nicht „0,05“."},
      {"64",
       {false, "1M", "1", "", "101"},
       false,
       "„Mischung“ erwartet den Anteil der Lesezugriffe in Prozent von 0 bis 100, nicht „101“."},
      {"64",
       {false, "1M", "1", "", "", "0"},
       false,
       "„Läufe“ erwartet eine Anzahl von 1 bis 10000, nicht „0“."},
      {"64",
       {true, "4K"},
       true,
       "„Prüfen“ gilt nur für den Lauf einmal über die Datei in Blöcken zu 1 MByte: „Zugriff“ "
       "sequenziell, „Block“ 1M, „Threads“ 1, „Sekunden“ und „Mischung“ leer."},
      {"64",
       {false, "1M", "1", "1", "", "3"},
       false,
       "„Läufe“ gilt nur für den Lauf einmal über die Datei in Blöcken zu 1 MByte"},
      {"64",
       {false, "64M", "64"},
       false,
       "„Threads“ × „Anfragen“ × „Block“ ergibt mehr als 1024 MByte Puffer."},
      {"1",
       {false, "2M"},
       false,
       "Die Testdatei („Größe“ 1 MByte) ist kleiner als ein Block („Block“)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Fill(folder / "a.dat", c.size, c.fields);
    if (c.verify) view_.checked.insert(Control::Verify);
    behaviour_.StartClicked();
    // Fill does not touch the check boxes, so "Prüfen" would otherwise stay set for the following
    // cases.
    view_.checked.clear();
    ASSERT_EQ(view_.results.size(), 1u) << Joined(view_.results);
    EXPECT_EQ(view_.results[0].rfind(c.error, 0), 0u) << view_.results[0];
    // The count runs over the whole loop, so it also shows that no earlier case started a run.
    EXPECT_EQ(view_.runs, 0);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
  }
}

// Each phase's IOPS and latency in the command line's line, the file gone after the run.
TEST_F(ToolboxAccess, TimeBasedRunsShowIopsAndLatencyOfEachPhase) {
  testing::Tmpfs tmpfs("64m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  struct Case {
    AccessFields fields;
    std::vector<std::string> phases;
  };
  // The number after T follows the threads field, "4" giving T4, and a filled mix adds a third
  // phase with its percentage in the name.
  const Case cases[] = {
      {{true, "4K", "1", "0,3"}, {"RND4K Q1T1 Schreiben: ", "RND4K Q1T1 Lesen: "}},
      {{false, "64K", "1", "0,2", "70"},
       {"SEQ64K Q1T1 Schreiben: ", "SEQ64K Q1T1 Lesen: ", "SEQ64K Q1T1 Gemischt (70 % Lesen): "}},
      {{true, "4K", "4", "0,2"}, {"RND4K Q1T4 Schreiben: ", "RND4K Q1T4 Lesen: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phases.front());
    Fill(tmpfs / "test.dat", "16", c.fields);
    behaviour_.StartClicked();
    ASSERT_FALSE(behaviour_.Running());
    const std::string results = Joined(view_.results);
    // and the note that the file fits in memory, which a tmpfs is
    ASSERT_EQ(view_.results.size(), c.phases.size() + 1) << results;
    EXPECT_TRUE(Contains(view_.results.back(), "ohne „Direkt“ kann der Seitencache")) << results;
    for (std::size_t phase = 0; phase < c.phases.size(); ++phase) {
      const std::string& line = view_.results[phase];
      EXPECT_EQ(line.rfind(c.phases[phase], 0), 0u) << results;
      EXPECT_TRUE(Contains(line, " MByte/s · ")) << line;
      EXPECT_TRUE(Contains(line, " IOPS · Latenz µs Mittel ")) << line;
      EXPECT_TRUE(Contains(line, " · p99 ")) << line;
    }
    EXPECT_EQ(view_.progressText, "Fertig.");
    EXPECT_EQ(view_.percent, 100);
    EXPECT_TRUE(view_.chart.Empty());  // over the file's position it would tell nothing
    EXPECT_FALSE(fs::exists(tmpfs / "test.dat"));
    EXPECT_TRUE(view_.enabled[Control::Save]);
  }
  // The bar showed the session's progress of its phases on the way.
  bool phaseShown = false;
  // The bars of all three cases are still in the list. The text comes from the two cases of 0,2
  // seconds; the first one runs for 0,3.
  for (const auto& bar : view_.bars) phaseShown = phaseShown || Contains(bar.Text, " von 0,2 s");
  EXPECT_TRUE(phaseShown);
}

TEST_F(ToolboxAccess, StoppAtTheFirstProgressOfATimeBasedRunRemovesTheFile) {
  testing::Tmpfs tmpfs("64m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  // With 30 seconds asked for, a stop that went unheard would show as a very long test.
  Fill(tmpfs / "test.dat", "16", {true, "4K", "1", "30"});
  // The hook is called from inside the run, before the behaviour hears of the same progress.
  view_.onProgress = [this](const RunProgress&) { behaviour_.StopClicked(); };
  behaviour_.StartClicked();
  EXPECT_FALSE(behaviour_.Running());
  EXPECT_EQ(view_.progressText, "Abgebrochen.");
  const std::string results = Joined(view_.results);
  EXPECT_TRUE(Contains(results, "Abgebrochen.\nDie angelegte Testdatei wurde wieder gelöscht.\n"))
      << results;
  EXPECT_FALSE(fs::exists(tmpfs / "test.dat"));
}

// Each run counted on the bar, then each phase's rates over the runs with their median.
TEST_F(ToolboxAccess, RepeatedRunsShowTheMedianOfTheirRates) {
  testing::Tmpfs tmpfs("64m");
  ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
  // Three runs of 4 MByte; the seconds stay empty because repeated runs are refused together with
  // them.
  Fill(tmpfs / "test.dat", "4", {false, "1M", "1", "", "", "3"});
  behaviour_.StartClicked();
  const std::string results = Joined(view_.results);
  // The first three lines are read by index below. More lines, such as notes, may follow them.
  ASSERT_GE(view_.results.size(), 3u) << results;
  EXPECT_EQ(view_.results[0], "Raten aus 3 Läufen:");
  EXPECT_EQ(view_.results[1].rfind("Schreiben: min ", 0), 0u) << results;
  EXPECT_TRUE(Contains(view_.results[1], ", Median ")) << results;
  EXPECT_EQ(view_.results[2].rfind("Lesen: min ", 0), 0u) << results;
  EXPECT_TRUE(Contains(view_.results[2], ", Median ")) << results;
  bool thirdShown = false;
  // The read phase of the third run is the last thing counted, so its text shows that the bar went
  // through all the runs.
  for (const auto& bar : view_.bars) {
    thirdShown = thirdShown || bar.Text.rfind("Lauf 3 von 3 · Lesen: ", 0) == 0;
  }
  EXPECT_TRUE(thirdShown);
  EXPECT_EQ(view_.progressText, "Fertig.");
  EXPECT_FALSE(fs::exists(tmpfs / "test.dat"));
  ASSERT_EQ(view_.chart.Series.size(), 2u);  // the last run's curve
}

}  // namespace
}  // namespace durchsatz::toolbox
