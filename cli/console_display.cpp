#include "cli/console_display.h"

#include <utility>

#include "session/plan/text_wrap.h"

namespace durchsatz {

namespace {

const std::string kClearLine = "\r\033[K";
const std::string kLineUp = "\033[A\r";
// A terminal that redraws every block of a fast medium would pace the run: a console under
// Wine draws some thirty lines a second.
constexpr double kRedrawSeconds = 0.1;

int Index(Phase line) { return line == Phase::Write ? 0 : 1; }

}  // namespace

ConsoleDisplay::ConsoleDisplay(std::string path, std::string size, session_os::TextOutput& out,
                               session_os::TextOutput& err, session_os::LiveLines live,
                               std::function<double()> seconds)
    : path_(std::move(path)),
      size_(std::move(size)),
      out_(out),
      err_(err),
      live_(live),
      seconds_(std::move(seconds)),
      blocks_(SizeFromText(size_).value_or(0)) {}

std::string ConsoleDisplay::PathText() { return path_; }

std::string ConsoleDisplay::SizeText() { return size_; }

// Set once the free space has given the size; the command line refuses a size the size rule
// cannot read before any run.
void ConsoleDisplay::SetSizeText(const std::string& text) {
  size_ = text;
  blocks_ = SizeFromText(size_).value_or(0);
}

void ConsoleDisplay::SetStatusText(Phase line, const std::string& text) {
  Text(line) = text;
  if (Live()) CountProgress(line, seconds_());
}

// The n-th text of a line is the progress before its n-th block; the one after the last
// block is the phase's result.
void ConsoleDisplay::CountProgress(Phase line, double now) {
  const std::int64_t set = ++textsSet_[Index(line)];
  if (set == 1) {
    running_ = line;
    progress_.Start(blocks_, now);
  }
}

// Drawn only when the last drawing is a tenth of a second old; the end of the run draws the
// last texts in any case.
void ConsoleDisplay::RepaintStatus(Phase) {
  if (!Live()) return;
  const double now = seconds_();
  if (now - lastDrawn_ < kRedrawSeconds) return;
  Draw(now);
}

void ConsoleDisplay::Draw(double now) {
  lastDrawn_ = now;
  const std::int64_t set = textsSet_[Index(running_)];
  std::string suffix;
  if (set >= 1 && set <= blocks_) {
    progress_.Update(set - 1, now);
    suffix = progress_.Suffix();
  }
  if (Escapes()) {
    DrawBoth(suffix);
  } else {
    DrawRunning(suffix);
  }
  out_.Flush();
}

void ConsoleDisplay::DrawBoth(const std::string& suffix) {
  ReserveLines();
  const bool writing = running_ == Phase::Write;
  out_.Write(kClearLine + writeText_ + (writing ? suffix : "") + "\r");
  out_.Write("\n" + kClearLine + readText_ + (writing ? "" : suffix) + kLineUp);
}

// Only the running phase's line can be redrawn; once the read has begun, the write line stays
// above it with its result.
void ConsoleDisplay::DrawRunning(const std::string& suffix) {
  if (running_ == Phase::Read) EndWriteLine();
  Overwrite(Text(running_) + suffix);
}

void ConsoleDisplay::EndWriteLine() {
  if (writeLineEnded_) return;
  Overwrite(writeText_);
  out_.Write("\n");
  shownColumns_ = 0;
  writeLineEnded_ = true;
}

// Spaces cover what a longer text before left on the line.
void ConsoleDisplay::Overwrite(const std::string& text) {
  const std::size_t columns = Columns(text);
  const std::size_t left = shownColumns_ > columns ? shownColumns_ - columns : 0;
  out_.Write("\r" + text + std::string(left, ' '));
  shownColumns_ = columns;
}

void ConsoleDisplay::StartRun(int number, int total) {
  textsSet_[0] = textsSet_[1] = 0;
  running_ = Phase::Write;
  if (!Live() || total < 2) return;
  out_.Write("Lauf " + std::to_string(number) + " von " + std::to_string(total) + "\n");
}

void ConsoleDisplay::Finish() {
  if (Escapes()) {
    ReserveLines();
    out_.Write(kClearLine + writeText_ + "\n" + kClearLine + readText_ + "\n");
    linesShown_ = false;
  } else if (Live()) {
    EndWriteLine();
    Overwrite(readText_);
    out_.Write("\n");
    shownColumns_ = 0;
    writeLineEnded_ = false;
  } else {
    out_.Write(writeText_ + "\n" + readText_ + "\n");
  }
  out_.Flush();
  textsSet_[0] = textsSet_[1] = 0;
  running_ = Phase::Write;
}

std::string& ConsoleDisplay::Text(Phase line) {
  return line == Phase::Write ? writeText_ : readText_;
}

// Makes room for the second line once, so that drawing it cannot scroll the first away.
void ConsoleDisplay::ReserveLines() {
  if (linesShown_) return;
  out_.Write("\n\033[A");
  linesShown_ = true;
}

void ConsoleDisplay::ShowVerifyLines(const VerifyRecord& record) {
  for (const std::string& line : VerifyLines(record)) out_.Write(line + "\n");
}

void ConsoleDisplay::ShowEngineFallback(const EngineChoice& engine, int queueDepth) {
  const std::string count = std::to_string(queueDepth);
  err_.Write("durchsatz-cli: " + engine.FallbackReason + "; die " + count +
             " Anfragen laufen stattdessen in " + count + " Threads.\n");
}

void ConsoleDisplay::ShowProgress(const std::string& text) {
  if (!Live()) return;
  if (Escapes()) {
    out_.Write(kClearLine + text);
  } else {
    Overwrite(text);
  }
  out_.Flush();
  progressShown_ = true;
}

void ConsoleDisplay::ClearProgress() {
  if (!progressShown_) return;
  if (Escapes()) {
    out_.Write(kClearLine);
  } else {
    out_.Write("\r" + std::string(shownColumns_, ' ') + "\r");
    shownColumns_ = 0;
  }
  progressShown_ = false;
}

void ConsoleDisplay::ShowResultLine(const std::string& line) {
  out_.Write(line + "\n");
  out_.Flush();
}

void ConsoleDisplay::ShowReportLine(const std::string& line) { out_.Write(line + "\n"); }

void ConsoleDisplay::ShowFailure(const std::string& text) {
  err_.Write("durchsatz-cli: " + text + "\n");
}

void ConsoleDisplay::ShowNote(const std::string& note) { err_.Write(note + "\n"); }

void ConsoleDisplay::FlushReport() { out_.Flush(); }

}  // namespace durchsatz
