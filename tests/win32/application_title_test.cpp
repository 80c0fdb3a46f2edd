#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win32/application_title.h"

namespace {

TEST(ApplicationTitle, LastNameCutAtTheFirstPeriodWithTheRestInLowerCase) {
  struct Case {
    const char* path;
    const char* title;
  };
  const Case cases[] = {
      {"C:\\Tools\\VivoVavad.EXE", "Vivovavad"},
      {"D:\\Tools\\DISK.SPEED.V2.EXE", "Disk"},
      {"C:\\Tools\\SPEED", "Speed"},
      {"C:\\Tools\\meter.exe", "meter"},
      {"C:\\Tools\\.versteckt.exe", ""},
      {"C:\\Tools.v2\\meter", "meter"},  // a period in a folder's name does not count
      {"meter.exe", "meter"},
      {"C:\\Werkzeug\\ÜBERSICHT.EXE", "Übersicht"},  // a first letter of two UTF-8 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ApplicationTitle(c.path), c.title);
  }
}

// The program's own file: the test runs as application_title_test.exe.
TEST(ApplicationTitle, OfTheRunningProgramComesFromItsModuleFileName) {
  EXPECT_EQ(ProgramTitle(), "application_title_test");
}

}  // namespace
