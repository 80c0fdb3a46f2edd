#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "os/utf16_win32.h"
#include "session/os/console.h"

namespace durchsatz::session_os {
namespace {

// A console shows UTF-16 as it is, whatever its code page.
class ConsoleOutput final : public TextOutput {
 public:
  explicit ConsoleOutput(HANDLE console) : console_(console) {}

  void Write(std::string_view text) override {
    const std::wstring wide = os::Utf16(text);
    std::size_t done = 0;
    while (done < wide.size() && !failed_) {
      // Consoles before Windows 8 took at most 64 KiB a call; a pair of surrogates stays
      // whole.
      auto count = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, kMostChars));
      if (done + count < wide.size() && IS_HIGH_SURROGATE(wide[done + count - 1])) --count;
      DWORD written = 0;
      failed_ =
          !WriteConsoleW(console_, wide.data() + done, count, &written, nullptr) || written == 0;
      done += written;
    }
  }

  bool Flush() override { return !failed_; }

 private:
  static constexpr std::size_t kMostChars = 8192;
  HANDLE console_;
  bool failed_ = false;
};

bool IsConsole(HANDLE handle, DWORD& mode) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

std::unique_ptr<TextOutput> OutputOf(HANDLE handle, std::FILE* stream) {
  DWORD mode = 0;
  if (IsConsole(handle, mode)) return std::make_unique<ConsoleOutput>(handle);
  return std::make_unique<StreamOutput>(stream);
}

struct SavedMode {
  HANDLE Console = nullptr;  // nullptr while the mode is unchanged
  DWORD Mode = 0;
};
SavedMode saved;

void RestoreMode() {
  if (saved.Console != nullptr) SetConsoleMode(saved.Console, saved.Mode);
}

// True when the console took `mode`; the one it had before is kept for the end.
bool ChangeMode(HANDLE console, DWORD original, DWORD mode) {
  if (!SetConsoleMode(console, mode)) return false;
  if (saved.Console == nullptr) {
    saved = {console, original};
    std::atexit(RestoreMode);
  }
  return true;
}

// Wine's console takes the escape mode and shows the sequences as text all the same, so the
// console is tried: saving and restoring the cursor (ESC 7, ESC 8) leaves no trace where it is
// obeyed; where it is shown, the cells it took are put back as they were, and the cursor.
bool ObeysEscapes(HANDLE console) {
  constexpr SHORT kProbeCells = 4;
  CONSOLE_SCREEN_BUFFER_INFO before;
  if (!GetConsoleScreenBufferInfo(console, &before)) return false;
  const COORD at = before.dwCursorPosition;
  // Shown at the end of a line, the probe would wrap and perhaps scroll the screen.
  if (at.X + kProbeCells >= before.dwSize.X) return false;
  CHAR_INFO cells[kProbeCells];
  const COORD size{kProbeCells, 1};
  SMALL_RECT area{at.X, at.Y, static_cast<SHORT>(at.X + kProbeCells - 1), at.Y};
  if (!ReadConsoleOutputW(console, cells, size, COORD{0, 0}, &area)) return false;
  DWORD written = 0;
  const wchar_t probe[kProbeCells] = {L'\x1b', L'7', L'\x1b', L'8'};
  if (!WriteConsoleW(console, probe, kProbeCells, &written, nullptr)) return false;
  CONSOLE_SCREEN_BUFFER_INFO after;
  const bool stayed = GetConsoleScreenBufferInfo(console, &after) &&
                      after.dwCursorPosition.X == at.X && after.dwCursorPosition.Y == at.Y;
  if (!stayed) {
    WriteConsoleOutputW(console, cells, size, COORD{0, 0}, &area);
    SetConsoleCursorPosition(console, at);
  }
  return stayed;
}

// Processed output moves the cursor on a carriage return and a line feed, as both ways of
// redrawing need.
LiveLines LiveLinesOf(HANDLE console) {
  DWORD mode = 0;
  if (!IsConsole(console, mode)) return LiveLines::None;
  StreamAnswers answers{.Console = true};
  const DWORD escapes = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  answers.EscapeMode = ChangeMode(console, mode, escapes);
  answers.ObeysEscapes = answers.EscapeMode && ObeysEscapes(console);
  const LiveLines live = LiveLinesFor(answers);
  if (live == LiveLines::CarriageReturn) ChangeMode(console, mode, mode | ENABLE_PROCESSED_OUTPUT);
  return live;
}

}  // namespace

StandardOutputs OpenStandardOutputs() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  StandardOutputs outputs;
  outputs.Live = LiveLinesOf(out);
  outputs.Out = OutputOf(out, stdout);
  outputs.Err = OutputOf(GetStdHandle(STD_ERROR_HANDLE), stderr);
  return outputs;
}

}  // namespace durchsatz::session_os
