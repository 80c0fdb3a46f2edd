#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/slow_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/toolbox/recording_toolbox_view.h"
#include "toolbox/toolbox_behaviour.h"

namespace durchsatz::toolbox {
namespace {

namespace fs = std::filesystem;

using Bar = testing::RecordingToolboxView::Bar;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class ToolboxProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.behaviour = &behaviour_;
    behaviour_.Open();
  }
  void Fill(const std::string& path, const std::string& size) {
    view_.SetText(Control::File, path);
    behaviour_.FileEdited();
    view_.SetText(Control::Size, size);
  }
  // The bar's texts as shown, without their counts, share and time left, each once.
  std::vector<std::string> Activities() const {
    std::vector<std::string> shown;
    for (const Bar& bar : view_.bars) {
      std::string activity = bar.Text.substr(0, bar.Text.find(':'));
      if (activity.ends_with(" …")) activity.resize(activity.size() - std::string(" …").size());
      if (shown.empty() || shown.back() != activity) shown.push_back(activity);
    }
    return shown;
  }

  testing::TempFolder folder_;
  testing::RecordingToolboxView view_;
  ToolboxBehaviour behaviour_{view_, fs::temp_directory_path().string(), ""};
};

RunProgress At(Phase phase, std::int64_t done, std::optional<RunStep> step = std::nullopt,
               std::string suffix = "") {
  RunProgress progress;
  progress.Running = phase;
  progress.Step = step;
  progress.Done = done;
  progress.Planned = 4000;
  progress.Checking = true;
  progress.Suffix = std::move(suffix);
  return progress;
}

// Each transition of a run, as the window's thread hands it over: the bar and its text say the
// same, and the buttons follow the state.
TEST_F(ToolboxProgress, BarTextAndButtonsFollowEveryTransition) {
  struct Step {
    const char* what;
    std::function<void(ToolboxBehaviour&)> act;
    Bar shown;
    bool startEnabled, stopEnabled;
  };
  RunOutcome completed;
  completed.Record.emplace();
  RunOutcome stopped;
  stopped.Stopped = true;
  RunOutcome failed;
  failed.Failure.emplace();
  const auto start = [](ToolboxBehaviour& b) { b.StartClicked(); };
  const auto progress = [](RunProgress p) { return [p](ToolboxBehaviour& b) { b.Progress(p); }; };
  const auto finish = [](const RunOutcome& outcome) {
    return [outcome](ToolboxBehaviour& b) { b.Finished(outcome); };
  };
  const auto stop = [](ToolboxBehaviour& b) { b.StopClicked(); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"completed",
       {{"start", start, {0, "Schreiben: 0 von 4.000 MByte"}, false, true},
        {"write",
         progress(At(Phase::Write, 1900, std::nullopt, " · 47 % · noch 0:00:10")),
         {47, "Schreiben: 1.900 von 4.000 MByte · 47 % · noch 0:00:10"},
         false,
         true},
        {"write's end",
         progress(At(Phase::Write, 4000)),
         {100, "Schreiben: 4.000 von 4.000 MByte"},
         false,
         true},
        {"flush begins",
         progress(At(Phase::Write, 0, RunStep::WritingBack)),
         {0, "Schreibcache leeren …"},
         false,
         true},
        {"flush",
         progress(At(Phase::Write, 1000, RunStep::WritingBack)),
         {25, "Schreibcache leeren: 1.000 von 4.000 MByte"},
         false,
         true},
        {"verifying read",
         progress(At(Phase::Read, 3000)),
         {75, "Lesen und prüfen: 3.000 von 4.000 MByte"},
         false,
         true},
        {"deletion",
         progress(At(Phase::Read, 4000, RunStep::Deleting)),
         {100, "Testdatei wird gelöscht …"},
         false,
         true},
        {"end", finish(completed), {100, "Fertig."}, true, false}}},
      {"stopped",
       {{"start", start, {0, "Schreiben: 0 von 4.000 MByte"}, false, true},
        {"read",
         progress(At(Phase::Read, 1000)),
         {25, "Lesen und prüfen: 1.000 von 4.000 MByte"},
         false,
         true},
        {"stop", stop, {25, "Wird beendet …"}, false, false},
        {"Stopp again", stop, {25, "Wird beendet …"}, false, false},
        {"a block after the stop",
         progress(At(Phase::Read, 1010)),
         {25, "Wird beendet …"},
         false,
         false},
        {"end", finish(stopped), {25, "Abgebrochen."}, true, false}}},
      {"failed",
       {{"start", start, {0, "Schreiben: 0 von 4.000 MByte"}, false, true},
        {"flush",
         progress(At(Phase::Write, 400, RunStep::WritingBack)),
         {10, "Schreibcache leeren: 400 von 4.000 MByte"},
         false,
         true},
        {"end", finish(failed), {10, "Fehlgeschlagen."}, true, false}}},
  };
  view_.runLeftToTheTest = true;
  Fill(folder_ / "test.dat", "4000");
  for (const Case& c : cases) {
    for (const Step& step : c.steps) {
      SCOPED_TRACE(std::string(c.name) + ": " + step.what);
      step.act(behaviour_);
      ASSERT_FALSE(view_.bars.empty());
      EXPECT_EQ(view_.bars.back().Percent, step.shown.Percent);
      EXPECT_EQ(view_.bars.back().Text, step.shown.Text);
      EXPECT_EQ(view_.enabled[Control::Start], step.startEnabled);
      EXPECT_EQ(view_.enabled[Control::Stop], step.stopEnabled);
    }
  }
  EXPECT_EQ(view_.stopRequests, 1) << "the stopped run was asked to stop, once";
}

// A verified run says each of its steps as it begins and the last block of each phase, so that
// nothing stands at "95 %" while the run does something else.
TEST_F(ToolboxProgress, AVerifiedRunShowsEachStepAsItHappens) {
  Fill(folder_ / "test.dat", "20");
  view_.checked.insert(Control::Verify);
  behaviour_.StartClicked();
  EXPECT_TRUE(fs::is_empty(folder_.Path()));
  EXPECT_EQ(Activities(),
            (std::vector<std::string>{"Schreiben", "Schreibcache leeren", "Lesen und prüfen",
                                      "Testdatei wird gelöscht", "Fertig."}));
  const auto shown = [&](const Bar& bar) {
    return std::find(view_.bars.begin(), view_.bars.end(), bar) != view_.bars.end();
  };
  EXPECT_TRUE(shown({100, "Schreiben: 20 von 20 MByte"}));
  EXPECT_TRUE(shown({100, "Schreibcache leeren: 20 von 20 MByte"}));
  EXPECT_TRUE(shown({100, "Lesen und prüfen: 20 von 20 MByte"}));
}

// Stopp during the flush before the verifying read is seen within the flush's next stretch,
// not once the whole file is on the medium.
TEST_F(ToolboxProgress, StopDuringTheFlushEndsItThere) {
  Fill(folder_ / "test.dat", "200");
  view_.checked.insert(Control::Verify);
  std::int64_t flushedAfterStop = 0;
  view_.onProgress = [&](const RunProgress& progress) {
    if (progress.Step != RunStep::WritingBack) return;
    if (behaviour_.Running() && view_.stop.Requested()) flushedAfterStop = progress.Done;
    behaviour_.StopClicked();
  };
  behaviour_.StartClicked();
  EXPECT_LE(flushedAfterStop, 8) << "one stretch of the flush at most";
  ASSERT_EQ(view_.traces.size(), 1u) << "no read";
  EXPECT_NE(Joined(view_.results).find("Abgebrochen."), std::string::npos) << Joined(view_.results);
  EXPECT_TRUE(fs::is_empty(folder_.Path()));
}

// Our FUSE medium answers each request after 30 ms, one at a time, past the cache. Stopped while
// eight requests are in flight, in the write and in the verifying read, the run ends within a
// few requests' time of the stop; one that ran on to the end of its phase would take
// 300 × 30 ms more. The request's time is this machine's now, the bound generous for a loaded
// machine.
TEST_F(ToolboxProgress, StopWithRequestsInFlightEndsTheRunSoon) {
  testing::SlowMedium medium(0, 0, "", 30000);
  ASSERT_TRUE(medium.Error().empty()) << medium.Error();
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  };
  Fill(medium / "probe.dat", "4");
  const auto probeStart = Clock::now();
  behaviour_.StartClicked();
  const double request = seconds(probeStart) / 8;  // four writes, four reads
  struct Case {
    Phase stopIn;
  };
  const Case cases[] = {{Phase::Write}, {Phase::Read}};
  view_.checked.insert(Control::Verify);
  view_.SetText(Control::Queue, "8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopIn == Phase::Write ? "write" : "read");
    Fill(medium / "test.dat", "300");
    Clock::time_point stopped{};
    view_.onProgress = [&](const RunProgress& progress) {
      if (progress.Running != c.stopIn || progress.Step || progress.Done < 8) return;
      if (stopped == Clock::time_point{}) stopped = Clock::now();
      behaviour_.StopClicked();
    };
    behaviour_.StartClicked();
    ASSERT_NE(stopped, Clock::time_point{}) << Joined(view_.results);
    const double ending = seconds(stopped);
    EXPECT_LT(ending, 1 + 4 * (8 + 1) * request) << "one request: " << request;
    EXPECT_NE(Joined(view_.results).find("Abgebrochen."), std::string::npos)
        << Joined(view_.results);
    EXPECT_TRUE(fs::is_empty(medium.Path()));
    std::printf("stopped in %s: ended %.3f s after the stop (one request %.3f s)\n",
                c.stopIn == Phase::Write ? "write" : "read", ending, request);
  }
}

// A read the page cache served is named beside the result, in the command line's words with
// the window's switch; with "Direkt" or a read from the medium, nothing.
TEST(ToolboxResultLines, NameAReadThatThePageCacheServed) {
  struct Case {
    const char* what;
    bool direct;
    std::optional<double> cached;
    std::int32_t sizeMib;
    const char* noted;  // the note's beginning; empty: none
  };
  const char* const seen = "Hinweis: Beim Lesen lagen ";
  const char* const fits = "Hinweis: Die Testdatei (200 MByte) passt in den Arbeitsspeicher (";
  const std::int32_t beyondMemory = kSizeLimit.Most;  // 2 PiB
  const Case cases[] = {
      {"from memory", false, 1.0, 200, seen},
      {"mostly from memory", false, 0.8, 200, seen},
      {"from the medium", false, 0.0, 200, ""},
      {"unknown, fits in memory", false, std::nullopt, 200, fits},
      {"unknown, beyond memory", false, std::nullopt, beyondMemory, ""},
      {"unknown, with Direkt", true, std::nullopt, 200, ""},
      {"with Direkt", true, 1.0, 200, ""},
  };
  const std::string note =
      "Hinweis: Beim Lesen lagen 100 % der Testdatei im Seitencache; die Leserate zeigt daher "
      "die Geschwindigkeit des Arbeitsspeichers, nicht die des Datenträgers. „Direkt“ umgeht den "
      "Seitencache.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOutcome outcome;
    outcome.Options.Direct = c.direct;
    outcome.Options.Size = c.sizeMib;
    outcome.Record.emplace();
    outcome.Record->CachedBeforeRead = c.cached;
    const std::string lines = Joined(ResultLines(outcome));
    EXPECT_EQ(lines.find("Hinweis") != std::string::npos, *c.noted != '\0') << lines;
    if (*c.noted != '\0') {
      EXPECT_NE(lines.find(c.noted), std::string::npos) << lines;
    }
    if (c.cached == 1.0 && *c.noted != '\0') {
      EXPECT_NE(lines.find(note), std::string::npos) << lines;
    }
  }
}

// On a real file system: a run that fits in memory is read from the cache and says so; with
// "Direkt" the read comes from the medium and nothing is said.
TEST_F(ToolboxProgress, ARunThatFitsInMemoryIsNamedUnlessDirect) {
  struct Case {
    bool direct;
    bool noted;
  };
  const Case cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direct ? "Direkt" : "cached");
    Fill(folder_ / "test.dat", "32");
    if (c.direct) view_.checked.insert(Control::Direct);
    behaviour_.StartClicked();
    const std::string lines = Joined(view_.results);
    ASSERT_NE(lines.find("Dauer Lesen"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("im Seitencache") != std::string::npos, c.noted) << lines;
  }
}

}  // namespace
}  // namespace durchsatz::toolbox
