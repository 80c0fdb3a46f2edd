/*
 * Checks how the title is made from a program path: folders and everything from the first period
 * on are dropped, and letters after the first are lowered, umlauts included.
 */
#include "app/application_title.h"

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

namespace {

TEST(ApplicationTitle, KeepsTheFirstCharacterAndLowersTheRest) {
  struct Case {
    const char* path;
    const char* title;
  };
  const Case cases[] = {
      {"/opt/Tools/VivoVavad.EXE", "Vivovavad"},
      {"/opt/Tools/DISK.SPEED.V2.EXE", "Disk"},  // cut at the first period
      {"/opt/Tools/SPEED", "Speed"},
      {"/opt/Tools/meter.exe", "meter"},
      {"/usr/bin/durchsatz", "durchsatz"},
      {"/opt/.versteckt", ""},
      {"/opt/ÄRGER.bin", "Ärger"},
      {"PROGRAMM", "Programm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ApplicationTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title));
  }
  // A name of 300 characters is cut to 255.
  EXPECT_EQ(ApplicationTitle("/x/" + QString(300, u'A')).size(), 255);
}

}  // namespace
