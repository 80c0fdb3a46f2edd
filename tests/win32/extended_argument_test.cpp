/*
 * Runs AsksForExtendedWindow on whole command lines: an argument after the program's name has to
 * equal --erweitert exactly, in small letters, while quotes and extra blanks around it do not
 * matter.
 */
#include "win32/extended_argument.h"

#include <gtest/gtest.h>

namespace {

TEST(ExtendedArgument, OnlyTheWholeArgumentAfterTheProgramsName) {
  struct Case {
    const wchar_t* commandLine;
    bool extended;
  };
  const Case cases[] = {
      {L"durchsatz.exe", false},
      {L"durchsatz.exe --erweitert", true},
      {L"\"C:\\Program Files\\Durchsatz\\durchsatz.exe\" --erweitert", true},
      {L"durchsatz.exe \"--erweitert\"", true},
      {L"durchsatz.exe   --erweitert  ", true},
      {L"durchsatz.exe --erweiterte", false},
      {L"durchsatz.exe --ERWEITERT", false},
      {L"durchsatz.exe \"--erweitert x\"", false},
      {L"--erweitert", false},  // the program's own name, however it is called
  };
  for (const Case& c : cases) {
    // Printed in quotes, so the trace shows the blanks at a case's end.
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.commandLine)));
    EXPECT_EQ(AsksForExtendedWindow(c.commandLine), c.extended);
  }
}

}  // namespace
