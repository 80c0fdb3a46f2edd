#include "cli/console_display.h"

#include <utility>

#include "cli/interrupt.h"

namespace durchsatz {
namespace {

constexpr const char* kClearLine = "\r\033[K";
constexpr const char* kLineUp = "\033[A\r";

}  // namespace

ConsoleDisplay::ConsoleDisplay(std::string path, std::string size, std::FILE* out, bool live)
    : path_(std::move(path)), size_(std::move(size)), out_(out), live_(live) {}

std::string ConsoleDisplay::PathText() { return path_; }

std::string ConsoleDisplay::SizeText() { return size_; }

// Never asked for: the command line refuses a size the size rule cannot read before any run.
void ConsoleDisplay::SetSizeText(const std::string& text) { size_ = text; }

void ConsoleDisplay::SetStatusText(Phase line, const std::string& text) { Text(line) = text; }

// The cursor rests at the start of the write line between repaints.
void ConsoleDisplay::RepaintStatus(Phase line) {
  StopIfInterrupted();
  if (!live_) return;
  ReserveLines();
  if (line == Phase::Write) {
    std::fprintf(out_, "%s%s\r", kClearLine, writeText_.c_str());
  } else {
    std::fprintf(out_, "\n%s%s%s", kClearLine, readText_.c_str(), kLineUp);
  }
  std::fflush(out_);
}

void ConsoleDisplay::StartRun(int number, int total) {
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

}  // namespace durchsatz
