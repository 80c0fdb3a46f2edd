#include "cli/console_display.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace durchsatz {
namespace {

using session_os::LiveLines;

// What reaches the stream, as a program reading a pipe gets it.
class CapturedOutput final : public session_os::TextOutput {
 public:
  void Write(std::string_view text) override { text_ += text; }
  bool Flush() override { return true; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The screen a console or terminal makes of the text: characters go into cells, a carriage
// return and a line feed move the cursor, and of the escape sequences the two the display may
// send, erasing to the line's end and one line up. Any other escape would show as text.
class Screen {
 public:
  explicit Screen(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        ++row_;
        column_ = 0;
      } else if (text.substr(i).starts_with("\033[K")) {
        Line().resize(std::min(Line().size(), column_));
        i += 2;
      } else if (text.substr(i).starts_with("\033[A")) {
        if (row_ > 0) --row_;
        i += 2;
      } else {
        std::size_t length = 1;
        while (i + length < text.size() && (text[i + length] & 0xC0) == 0x80) ++length;
        Put(std::string(text.substr(i, length)));
        i += length - 1;
      }
    }
  }

  // The rows that hold anything, without trailing spaces.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const std::vector<std::string>& cells : cells_) {
      std::string row;
      for (const std::string& cell : cells) row += cell;
      rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

 private:
  std::vector<std::string>& Line() {
    if (cells_.size() <= row_) cells_.resize(row_ + 1);
    return cells_[row_];
  }

  void Put(const std::string& character) {
    std::vector<std::string>& line = Line();
    if (line.size() <= column_) line.resize(column_ + 1, " ");
    line[column_++] = character;
  }

  std::vector<std::vector<std::string>> cells_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
};

struct Clock {
  double now = 0;
};

// One run of four blocks as the window's run drives its display: each block's progress text
// and a redraw, then the phase's result, whose text is shorter than its progress. Each block
// takes a fifth of a second, so that every redraw is due.
void ShowRun(ConsoleDisplay& display, Clock& clock) {
  const struct {
    Phase line;
    const char* progress;
    const char* result;
  } phases[] = {
      {Phase::Write, "Schreibe Block %d von 4 ins Prüfverzeichnis, bitte warten",
       "Dauer Schreiben: 1 s"},
      {Phase::Read, "Lese Block %d von 4 aus dem Prüfverzeichnis, bitte warten",
       "Dauer Lesen: 1 s"},
  };
  display.StartRun(1, 1);
  for (const auto& phase : phases) {
    for (int block = 1; block <= 4; ++block) {
      std::string text = phase.progress;
      text.replace(text.find("%d"), 2, std::to_string(block));
      display.SetStatusText(phase.line, text);
      display.RepaintStatus(phase.line);
      clock.now += 0.2;
    }
    display.SetStatusText(phase.line, phase.result);
    display.RepaintStatus(phase.line);
    clock.now += 0.2;
  }
  display.Finish();
}

ConsoleDisplay DisplayOn(CapturedOutput& out, CapturedOutput& err, LiveLines live, Clock& clock) {
  return ConsoleDisplay("t.dat", "4", out, err, live, [&clock] { return clock.now; });
}

// On a terminal both lines are redrawn in place; on a console that shows escape sequences as
// text, the running line over itself; in a pipe each line comes once. Each ends with the two
// results on the screen and nothing of the longer progress beside them.
TEST(ConsoleDisplay, EachWayEndsWithTheTwoResultsAlone) {
  struct Case {
    LiveLines live;
    bool escapes;        // escape sequences reach the output
    bool progressShown;  // the blocks were drawn while they ran
  };
  const Case cases[] = {
      {LiveLines::Escapes, true, true},
      {LiveLines::CarriageReturn, false, true},
      {LiveLines::None, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.live));
    Clock clock;
    CapturedOutput out;
    CapturedOutput err;
    ConsoleDisplay display = DisplayOn(out, err, c.live, clock);
    ShowRun(display, clock);
    EXPECT_EQ(Screen(out.Text()).Rows(),
              (std::vector<std::string>{"Dauer Schreiben: 1 s", "Dauer Lesen: 1 s"}));
    EXPECT_EQ(out.Text().find('\033') != std::string::npos, c.escapes) << out.Text();
    EXPECT_EQ(out.Text().find("Lese Block 3 von 4") != std::string::npos, c.progressShown);
    EXPECT_EQ(err.Text(), "");
  }
  Clock clock;
  CapturedOutput out;
  CapturedOutput err;
  ConsoleDisplay display = DisplayOn(out, err, LiveLines::None, clock);
  ShowRun(display, clock);
  EXPECT_EQ(out.Text(), "Dauer Schreiben: 1 s\nDauer Lesen: 1 s\n");
}

// While a phase runs, its line is on the screen and redrawn in place, not below; the read's
// line stands under the write's result.
TEST(ConsoleDisplay, TheRunningLineIsRedrawnInPlace) {
  for (const LiveLines live : {LiveLines::Escapes, LiveLines::CarriageReturn}) {
    SCOPED_TRACE(static_cast<int>(live));
    Clock clock;
    CapturedOutput out;
    CapturedOutput err;
    ConsoleDisplay display = DisplayOn(out, err, live, clock);
    display.StartRun(1, 1);
    for (const char* text : {"Schreibe Block 1 von 4 ins Prüfverzeichnis", "Block 2 von 4"}) {
      display.SetStatusText(Phase::Write, text);
      display.RepaintStatus(Phase::Write);
      clock.now += 0.2;
    }
    EXPECT_EQ(Screen(out.Text()).Rows().at(0), "Block 2 von 4");
    for (const auto& [line, text] : {std::pair{Phase::Write, "Dauer Schreiben: 1 s"},
                                     std::pair{Phase::Read, "Lese Block 1 von 4"}}) {
      display.SetStatusText(line, text);
      display.RepaintStatus(line);
      clock.now += 0.2;
    }
    EXPECT_EQ(Screen(out.Text()).Rows(),
              (std::vector<std::string>{"Dauer Schreiben: 1 s", "Lese Block 1 von 4"}));
  }
}

// A time-based phase's progress stands where its result will, and the result covers it.
TEST(ConsoleDisplay, AResultTakesTheProgressLinesPlace) {
  for (const LiveLines live : {LiveLines::Escapes, LiveLines::CarriageReturn, LiveLines::None}) {
    SCOPED_TRACE(static_cast<int>(live));
    Clock clock;
    CapturedOutput out;
    CapturedOutput err;
    ConsoleDisplay display = DisplayOn(out, err, live, clock);
    display.ShowProgress("RND4K Q1T1 Lesen: 0,7 von 1,0 s, Durchgang 2 von 3");
    display.ShowProgress("RND4K Q1T1 Lesen: 0,9 von 1,0 s");
    display.ClearProgress();
    display.ShowResultLine("Größe: 4 MByte");
    EXPECT_EQ(Screen(out.Text()).Rows(), std::vector<std::string>{"Größe: 4 MByte"});
    EXPECT_EQ(out.Text().find('\033') != std::string::npos, live == LiveLines::Escapes);
  }
}

// Failures and notes go to standard error, the failure named after the program.
TEST(ConsoleDisplay, FailuresAndNotesGoToTheErrorStream) {
  Clock clock;
  CapturedOutput out;
  CapturedOutput err;
  ConsoleDisplay display = DisplayOn(out, err, LiveLines::CarriageReturn, clock);
  display.ShowFailure("t.dat: E/A-Fehler 112.");
  display.ShowNote("Hinweis: nur ein Test.");
  EXPECT_EQ(err.Text(), "durchsatz-cli: t.dat: E/A-Fehler 112.\nHinweis: nur ein Test.\n");
  EXPECT_EQ(out.Text(), "");
}

// Escape sequences only where the console obeys them, which Wine's console does not, though it
// takes the mode that asks for them; a pipe or file gets no live lines at all.
TEST(LiveLines, FollowWhatTheConsoleDoes) {
  struct Case {
    session_os::StreamAnswers answers;
    LiveLines live;
  };
  const Case cases[] = {
      {{false, false, false}, LiveLines::None},
      {{true, false, false}, LiveLines::CarriageReturn},
      {{true, true, false}, LiveLines::CarriageReturn},
      {{true, true, true}, LiveLines::Escapes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.live));
    EXPECT_EQ(session_os::LiveLinesFor(c.answers), c.live);
  }
}

}  // namespace
}  // namespace durchsatz
