#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "os/os.h"
#include "session/call.h"
#include "session/os/console.h"
#include "trace/progress_line.h"

namespace durchsatz {

// The two status lines on a terminal: redrawn in place when live, at most about ten times a
// second, otherwise kept until the run has ended and printed then. It only shows: a stop
// reaches the run through its token. The verification's and the time-based phases' lines and
// the report go to the same output; the engine's fallback, the failures and the notes to
// standard error.
class ConsoleDisplay : public CallDisplay {
 public:
  // `seconds` is the clock that paces the redraws and the time left.
  ConsoleDisplay(std::string path, std::string size, session_os::TextOutput& out,
                 session_os::TextOutput& err, session_os::LiveLines live,
                 std::function<double()> seconds = os::MonotonicSeconds);

  std::string PathText() override;
  std::string SizeText() override;
  void SetSizeText(const std::string& text) override;
  void SetStatusText(Phase line, const std::string& text) override;
  void RepaintStatus(Phase line) override;

  // On a terminal, the line "Lauf 2 von 5" above the two status lines of a repeated test.
  void StartRun(int number, int total) override;
  // Leaves both lines on the output, the cursor below them; the next run draws below.
  void Finish() override;
  bool Live() const override { return live_ != session_os::LiveLines::None; }
  void ShowVerifyLines(const VerifyRecord& record) override;
  void ShowEngineFallback(const EngineChoice& engine, int queueDepth) override;
  // Drawn only on a terminal, over the line it stands on.
  void ShowProgress(const std::string& text) override;
  void ClearProgress() override;
  void ShowResultLine(const std::string& line) override;
  void ShowReportLine(const std::string& line) override;
  // Named after the program, as a script's log shows it among others'.
  void ShowFailure(const std::string& text) override;
  void ShowNote(const std::string& note) override;
  void FlushReport() override;

 private:
  bool Escapes() const { return live_ == session_os::LiveLines::Escapes; }
  std::string& Text(Phase line);
  void ReserveLines();
  void Draw(double now);
  void DrawBoth(const std::string& suffix);
  void DrawRunning(const std::string& suffix);
  void Overwrite(const std::string& text);
  void EndWriteLine();
  void CountProgress(Phase line, double now);

  std::string path_;
  std::string size_;
  std::string writeText_;
  std::string readText_;
  session_os::TextOutput& out_;
  session_os::TextOutput& err_;
  session_os::LiveLines live_;
  bool linesShown_ = false;
  std::function<double()> seconds_;
  double lastDrawn_ = -1e300;
  std::int64_t blocks_ = 0;  // of each phase, from the size text
  // The run sets a line's text before each of its blocks and once more for its result.
  std::int64_t textsSet_[2] = {0, 0};
  Phase running_ = Phase::Write;
  ProgressLine progress_;
  bool progressShown_ = false;  // a time-based run's progress stands on the current line
  // Without escape sequences only the current line can be redrawn: the columns that stand on
  // it, which the next text must cover, and whether the write line has been left below.
  std::size_t shownColumns_ = 0;
  bool writeLineEnded_ = false;
};

}  // namespace durchsatz
