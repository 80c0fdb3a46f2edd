#include "cli/console_display.h"

#include <cstdio>
#include <utility>

namespace durchsatz {

namespace {

constexpr const char* kClearLine = "\r\033[K";
constexpr const char* kLineUp = "\033[A\r";
// A terminal that redraws every block of a fast medium would pace the run: a console under
// Wine draws some thirty lines a second.
constexpr double kRedrawSeconds = 0.1;

int Index(Phase line) { return line == Phase::Write ? 0 : 1; }

}  // namespace

ConsoleDisplay::ConsoleDisplay(std::string path, std::string size, std::FILE* out, bool live,
                               std::function<double()> seconds)
    : path_(std::move(path)),
      size_(std::move(size)),
      out_(out),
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
  if (live_) CountProgress(line, seconds_());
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
  if (!live_) return;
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
  ReserveLines();
  const std::string& write = writeText_;
  const std::string& read = readText_;
  const bool writing = running_ == Phase::Write;
  std::fprintf(out_, "%s%s%s\r", kClearLine, write.c_str(), writing ? suffix.c_str() : "");
  std::fprintf(out_, "\n%s%s%s%s", kClearLine, read.c_str(), writing ? "" : suffix.c_str(),
               kLineUp);
  std::fflush(out_);
}

void ConsoleDisplay::StartRun(int number, int total) {
  textsSet_[0] = textsSet_[1] = 0;
  running_ = Phase::Write;
  if (!live_ || total < 2) return;
  std::fprintf(out_, "Lauf %d von %d\n", number, total);
}

void ConsoleDisplay::Finish() {
  if (live_) {
    ReserveLines();
    std::fprintf(out_, "%s%s\n%s%s\n", kClearLine, writeText_.c_str(), kClearLine,
                 readText_.c_str());
    linesShown_ = false;
  } else {
    std::fprintf(out_, "%s\n%s\n", writeText_.c_str(), readText_.c_str());
  }
  std::fflush(out_);
  textsSet_[0] = textsSet_[1] = 0;
  running_ = Phase::Write;
}

std::string& ConsoleDisplay::Text(Phase line) {
  return line == Phase::Write ? writeText_ : readText_;
}

// Makes room for the second line once, so that drawing it cannot scroll the first away.
void ConsoleDisplay::ReserveLines() {
  if (linesShown_) return;
  std::fputs("\n\033[A", out_);
  linesShown_ = true;
}

void ConsoleDisplay::ShowVerifyLines(const VerifyRecord& record) {
  for (const std::string& line : VerifyLines(record)) std::fprintf(out_, "%s\n", line.c_str());
}

void ConsoleDisplay::ShowEngineFallback(const EngineChoice& engine, int queueDepth) {
  std::fprintf(stderr, "durchsatz-cli: %s; die %d Anfragen laufen stattdessen in %d Threads.\n",
               engine.FallbackReason.c_str(), queueDepth, queueDepth);
}

void ConsoleDisplay::ShowProgress(const std::string& text) {
  if (!live_) return;
  std::fprintf(out_, "%s%s", kClearLine, text.c_str());
  std::fflush(out_);
  progressShown_ = true;
}

void ConsoleDisplay::ClearProgress() {
  if (!progressShown_) return;
  std::fputs(kClearLine, out_);
  progressShown_ = false;
}

void ConsoleDisplay::ShowResultLine(const std::string& line) {
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

void ConsoleDisplay::ShowReportLine(const std::string& line) {
  std::fprintf(out_, "%s\n", line.c_str());
}

void ConsoleDisplay::ShowFailure(const std::string& text) {
  std::fprintf(stderr, "durchsatz-cli: %s\n", text.c_str());
}

void ConsoleDisplay::ShowNote(const std::string& note) {
  std::fprintf(stderr, "%s\n", note.c_str());
}

void ConsoleDisplay::FlushReport() { std::fflush(out_); }

}  // namespace durchsatz
