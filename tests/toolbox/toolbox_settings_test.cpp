/*
 * Checks how the window's settings become text, are parsed again, and are loaded from and saved to
 * disk. SettingsText and ParseSettings are tested as a pair: valid settings survive the round
 * trip, while a bad field comes back as its default. ParseSettings alone is stricter and refuses a
 * whole text for one bad line. The last tests put LoadSettings and SaveSettings on top of that,
 * using real files in a temporary folder.
 */
#include "toolbox/toolbox_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace durchsatz::toolbox {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that the comparison covers the exact bytes, line ends included.
std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ToolboxSettings, ReadBackAsWritten) {
  // The paths with '=' in them require that a line is split at its first equals sign only. Sizes
  // such as "$400" and "0x10" must return as typed, not as a converted number.
  const ToolboxSettings cases[] = {
      {},
      {"/media/stick", "/media/stick/Messung für Größe.dat", "frei", 256, true, true},
      {"/", "/durchsatz-test.dat", "$400", 1, false, true},
      {"C:\\", "C:\\Users\\Jörg\\test.dat", "4096", 32, true, false},
      {"/srv/a=b", "/srv/a=b/x=y.dat", "0x10", 8, false, false},
      {"/", "/t.dat", "64", 4, true, false, true, "4K", "16", "2,5", "70", "5"},
      {"/", "/t.dat", "64", 1, false, false, false, "64M", "64", "3600", "0", "10000"},
  };
  for (const ToolboxSettings& settings : cases) {
    SCOPED_TRACE(settings.File);
    EXPECT_EQ(ParseSettings(SettingsText(settings)), settings) << SettingsText(settings);
  }
}

// ParseSettings refuses a text containing "anfragen=0" outright, as a later test shows, yet
// settings with 0 requests must read back as 1 here. SettingsText therefore has to leave a bad
// value out rather than write it.
TEST(ToolboxSettings, WhatTheWindowWouldRefuseReadsBackAsTheDefault) {
  struct Case {
    const char* what;
    ToolboxSettings shown;
    ToolboxSettings read;
  };
  // Requests of 0 and 257 fall back to 1, while 256 survives the round trip above. Drive and file
  // fall together: if either is unusable, both come back empty. Written as it stands, the path
  // with the line break would add a second size line, so the size must still be "9".
  const Case cases[] = {
      {"a size that is no number", {"/", "/t.dat", "viel", 2}, {"/", "/t.dat", "", 2}},
      {"a size of nothing", {"/", "/t.dat", "0", 2}, {"/", "/t.dat", "", 2}},
      {"no requests", {"/", "/t.dat", "9", 0}, {"/", "/t.dat", "9", 1}},
      {"too many requests", {"/", "/t.dat", "9", 257}, {"/", "/t.dat", "9", 1}},
      {"a path with a line break", {"/", "/t.dat\ngroesse=1", "9", 2}, {"", "", "9", 2}},
      {"a path without its drive", {"", "t.dat", "9", 2}, {"", "", "9", 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseSettings(SettingsText(c.shown)), c.read) << SettingsText(c.shown);
  }
}

// Each by the command line's limits for the option the field stands for.
TEST(ToolboxSettings, ABadValueOfTheTimeBasedFieldsReadsBackAsTheDefault) {
  // The members not listed keep their defaults. The last flag given is true in each case too, so a
  // bad text field must not reset it.
  const ToolboxSettings read{"/", "/t.dat", "9", 2, false, false, true};
  struct Case {
    const char* what;
    ToolboxSettings shown;
  };
  const Case cases[] = {
      {"a block of no whole sector", {"/", "/t.dat", "9", 2, false, false, true, "1000"}},
      {"a block too large", {"/", "/t.dat", "9", 2, false, false, true, "65M"}},
      {"too many threads", {"/", "/t.dat", "9", 2, false, false, true, "1M", "65"}},
      {"too few seconds", {"/", "/t.dat", "9", 2, false, false, true, "1M", "1", "0,05"}},
      {"a share past 100 %", {"/", "/t.dat", "9", 2, false, false, true, "1M", "1", "", "101"}},
      {"no runs", {"/", "/t.dat", "9", 2, false, false, true, "1M", "1", "", "", "0"}},
      {"a line break", {"/", "/t.dat", "9", 2, false, false, true, "1M", "1", "5\nx=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseSettings(SettingsText(c.shown)), read) << SettingsText(c.shown);
  }
}

TEST(ToolboxSettings, AnotherProgramsOrADamagedFileIsNone) {
  // Cases that begin with this line get past the header check, so their refusal comes from the
  // line that follows.
  const std::string first = "durchsatz --erweitert 1\n";
  struct Case {
    const char* what;
    std::string text;
  };
  // The garbage needs its explicit length because a plain C string would end at the first zero
  // byte; 12 counts the 11 bytes written plus the terminator. Its literal is split since the E
  // would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"empty", ""},
      {"garbage", std::string("\x7f"
                              "ELF\x02\x01\x01\0\0\xff\xfe",
                              12)},
      {"Qt's dialog settings", "[FileDialog]\nhistory=file:///tmp\nviewMode=List\n"},
      {"a later form of ours", "durchsatz --erweitert 2\ngroesse=10\n"},
      {"the first line only in part", "durchsatz --erweitert\n"},
      {"an unknown key", first + "farbe=blau\n"},
      {"a line without a value", first + "groesse\n"},
      {"requests that are no number", first + "anfragen=viele\n"},
      {"requests out of range", first + "anfragen=0\n"},
      {"a switch that is neither", first + "direkt=vielleicht\n"},
      {"a size the window refuses", first + "groesse=-5\n"},
      {"a file without its drive", first + "datei=/t.dat\n"},
      {"a drive without its file", first + "laufwerk=/\n"},
      {"an empty file name", first + "laufwerk=/\ndatei=\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ParseSettings(c.text).has_value());
  }
  // Lines ended as a Windows editor ends them are still ours.
  EXPECT_EQ(ParseSettings("durchsatz --erweitert 1\r\nanfragen=4\r\n").value().Requests, 4);
}

TEST(ToolboxSettings, LoadsOnlyAPlainFileOfOurs) {
  testing::TempFolder folder;
  const ToolboxSettings settings{"/", "/t.dat", "frei", 4, true, false};
  // The unnamed stream closes at the end of the statement, so the text is on disk before
  // LoadSettings reads it.
  std::ofstream(folder / "ours.conf") << SettingsText(settings);
  // Starts with the same valid settings as the accepted file; only the 70,000 line breaks after
  // them differ.
  std::ofstream(folder / "large.conf") << SettingsText(settings) << std::string(70000, '\n');
  // Asserted because a pipe that was not created would be refused as a missing file, and the case
  // would prove nothing.
  ASSERT_EQ(mkfifo((folder / "pipe.conf").c_str(), 0600), 0);
  fs::create_directory(folder / "folder.conf");
  EXPECT_EQ(LoadSettings(folder / "ours.conf"), settings);
  // A pipe that nobody writes would block the window's start for good.
  for (const char* name : {"missing.conf", "large.conf", "pipe.conf", "folder.conf"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LoadSettings(folder / name).has_value());
  }
}

TEST(ToolboxSettings, SaveMakesTheFoldersForTheUserAloneAndLeavesNoTemporaryFile) {
  testing::TempFolder folder;
  const fs::path file = folder.Path() / "config/durchsatz/erweitert.conf";
  const ToolboxSettings settings{"/", "/t.dat", "300", 2, false, true};
  ASSERT_TRUE(SaveSettings(settings, file.string()));
  EXPECT_EQ(LoadSettings(file.string()), settings);
  for (const fs::path& made : {file.parent_path(), file.parent_path().parent_path()}) {
    SCOPED_TRACE(made.string());
    // Compares the full mode, 0700, so a single group or other bit on either new folder fails.
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
  }
  const ToolboxSettings changed{"/", "/u.dat", "frei", 1, true, true};
  // The second save meets an existing file and must replace its content entirely.
  ASSERT_TRUE(SaveSettings(changed, file.string()));
  EXPECT_EQ(Contents(file), SettingsText(changed));
  // Counts the folder's entries after two saves; a temporary file left beside the settings would
  // make it more than one.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(ToolboxSettings, SaveWhereNoFolderCanBeIsRefusedQuietly) {
  testing::TempFolder folder;
  // A plain file stands where a folder would be needed, so the path below it cannot be created.
  // The file's content is checked at the end to show that the failed save left it alone.
  std::ofstream(folder / "datei") << "x";
  EXPECT_FALSE(SaveSettings({}, folder / "datei/durchsatz/erweitert.conf"));
  EXPECT_FALSE(SaveSettings({}, ""));
  EXPECT_EQ(Contents(folder / "datei"), "x");
}

}  // namespace
}  // namespace durchsatz::toolbox
