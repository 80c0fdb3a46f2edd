#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/console_display.h"
#include "session/os/console.h"

namespace durchsatz {
namespace {

// A console of the test's own, on the display, as standard output and standard error: what
// the program writes is read back from its cells. Wine's console takes the mode for escape
// sequences and shows them as text, as the first users of the program under Wine saw.
class Console : public testing::Test {
 protected:
  void SetUp() override {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    console_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console_, INVALID_HANDLE_VALUE);
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    errors_ = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, console_);
    SetStdHandle(STD_ERROR_HANDLE, console_);
  }

  void TearDown() override {
    SetStdHandle(STD_OUTPUT_HANDLE, output_);
    SetStdHandle(STD_ERROR_HANDLE, errors_);
    CloseHandle(console_);
    FreeConsole();
  }

  // The rows down to the cursor's, without trailing spaces.
  std::vector<std::wstring> Rows() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    EXPECT_TRUE(GetConsoleScreenBufferInfo(console_, &info));
    std::vector<std::wstring> rows;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
      std::wstring cells(static_cast<std::size_t>(info.dwSize.X), L' ');
      DWORD read = 0;
      ReadConsoleOutputCharacterW(console_, cells.data(), info.dwSize.X, COORD{0, row}, &read);
      cells.resize(cells.find_last_not_of(L' ') + 1);
      rows.push_back(cells);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  COORD Cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    EXPECT_TRUE(GetConsoleScreenBufferInfo(console_, &info));
    return info.dwCursorPosition;
  }

  HANDLE console_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = nullptr;
  HANDLE errors_ = nullptr;
};

// Asking whether the console obeys escape sequences leaves nothing on it.
TEST_F(Console, IsLiveAndTheQuestionLeavesNoTrace) {
  const session_os::StandardOutputs outputs = session_os::OpenStandardOutputs();
  EXPECT_NE(outputs.Live, session_os::LiveLines::None);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Cursor().X, 0);
  EXPECT_EQ(Cursor().Y, 0);
}

// UTF-16 reaches the cells as it is, whatever the console's code page.
TEST_F(Console, ShowsTheTextsCharacters) {
  const session_os::StandardOutputs outputs = session_os::OpenStandardOutputs();
  outputs.Out->Write("Prüfung: Größe äöüß · „µs“\n");
  outputs.Err->Write("durchsatz-cli: Datenträger voll.\n");
  EXPECT_TRUE(outputs.Out->Flush());
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Prüfung: Größe äöüß · „µs“",
                                               L"durchsatz-cli: Datenträger voll."}));
}

// A run's live lines in the console's way: the two results stand alone at the end, with no
// sign of an escape sequence and nothing of the longer progress texts.
TEST_F(Console, ARunEndsWithItsTwoResults) {
  const session_os::StandardOutputs outputs = session_os::OpenStandardOutputs();
  double now = 0;
  ConsoleDisplay display("t.dat", "4", *outputs.Out, *outputs.Err, outputs.Live,
                         [&now] { return now; });
  display.StartRun(1, 1);
  for (const auto& [line, result] : {std::pair{Phase::Write, "Dauer Schreiben: 1 s"},
                                     std::pair{Phase::Read, "Dauer Lesen: 1 s"}}) {
    for (int block = 1; block <= 4; ++block) {
      display.SetStatusText(line, "Block " + std::to_string(block) + " von 4, Prüfung läuft");
      display.RepaintStatus(line);
      now += 0.2;
    }
    display.SetStatusText(line, result);
    display.RepaintStatus(line);
    now += 0.2;
  }
  display.Finish();
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Dauer Schreiben: 1 s", L"Dauer Lesen: 1 s"}));
}

}  // namespace
}  // namespace durchsatz
