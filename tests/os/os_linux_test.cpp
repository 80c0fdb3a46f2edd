#include "os/os_linux.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "bench/texts.h"
#include "os/os.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz::os {
namespace {

TEST(WindowsErrorFromErrno, GivesTheNumbersTheTextsKnow) {
  struct Case {
    int error;
    bool folderExists;
    std::int32_t code;
  };
  const Case cases[] = {
      {ENOENT, true, 2},  {ENOENT, false, 3},  {ENOTDIR, true, 3},  {EMFILE, true, 4},
      {ENFILE, true, 4},  {EACCES, true, 5},   {EPERM, true, 5},    {EISDIR, true, 5},
      {EBADF, true, 6},   {ENOMEM, true, 8},   {EROFS, true, 19},   {ENXIO, true, 21},
      {EIO, true, 23},    {EBUSY, true, 32},   {ETXTBSY, true, 32}, {EEXIST, true, 80},
      {EINVAL, true, 87}, {ENOSPC, true, 112}, {EDQUOT, true, 112}, {ENAMETOOLONG, true, 206},
      {EFBIG, true, 223}, {ELOOP, true, 1921}, {EPROTO, true, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(WindowsErrorFromErrno(c.error, c.folderExists), c.code);
  }
}

TEST(LocaleTimeItemsFromLangInfo, ReadsClockLeadingZeroPositionAndSeparator) {
  struct Case {
    const char* timeFormat;
    const char* amPmFormat;
    const char* pattern;
    char separator;
  };
  const Case cases[] = {
      {"%H:%M:%S", "%I:%M:%S %p", "hh:mm:ss", ':'},  // C
      {"%T", "", "hh:mm:ss", ':'},                   // de_DE
      {"%r", "%I:%M:%S %p", "hh:mm:ss AMPM", ':'},   // en_US
      {"%r", "", "hh:mm:ss AMPM", ':'},
      {"%l:%M:%S %p", "", "h:mm:ss AMPM", ':'},
      {"%-I.%M.%S %p", "", "h:mm:ss AMPM", '.'},
      {"%p %I:%M:%S", "", "AMPM hh:mm:ss", ':'},
      {"%P %-l:%M", "", "AMPM h:mm:ss", ':'},
      {"%k.%M.%S", "", "h:mm:ss", '.'},
      {"%-H:%M", "", "h:mm:ss", ':'},
      {"%R", "", "hh:mm:ss", ':'},
      {"%H h %M", "", "hh:mm:ss", ':'},       // no single separator character
      {"%H時%M分%S秒", "", "hh:mm:ss", ':'},  // nor here (a three-byte character)
      {"", "", "h:mm:ss AMPM", ':'},          // no hour at all: every clock item unreadable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeFormat);
    const RegionalTimeSettings settings =
        TimeSettingsFromItems(LocaleTimeItemsFromLangInfo(c.timeFormat, c.amPmFormat, "AM", "PM"));
    EXPECT_EQ(settings.TimePattern, c.pattern);
    EXPECT_EQ(settings.Separator, c.separator);
    EXPECT_EQ(settings.AmText, "AM");
  }
}

// Builds the two locales in a folder of the test's own, so the machine's set-up is left alone.
class RegionalLocale : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder;
    for (const char* name : {"de_DE", "en_US"}) {
      const std::string command = std::string("localedef -i ") + name + " -f UTF-8 '" +
                                  (*folder_ / (std::string(name) + ".UTF-8")) + "' 2>>'" +
                                  (*folder_ / "localedef.log") + "'";
      std::system(command.c_str());
    }
    setenv("LOCPATH", folder_->Path().c_str(), 1);
  }
  // localedef exits 1 for mere warnings; the compiled time items are what counts. Without
  // them a locale would quietly read like C, and its row would pass for the wrong reason.
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "en_US.UTF-8"}) {
      ASSERT_TRUE(std::filesystem::exists(folder_->Path() / name / "LC_TIME"))
          << "localedef did not build " << name << " (is the package locales installed?):\n"
          << std::ifstream(*folder_ / "localedef.log").rdbuf();
    }
  }
  static void TearDownTestSuite() {
    unsetenv("LOCPATH");
    unsetenv("LC_ALL");
    delete folder_;
  }
  static testing::TempFolder* folder_;
};
testing::TempFolder* RegionalLocale::folder_ = nullptr;

TEST_F(RegionalLocale, FollowsTheUsersLocale) {
  struct Case {
    const char* locale;
    const char* pattern;
    const char* elapsed5s;
  };
  const Case cases[] = {
      {"C", "hh:mm:ss", "00:00:05"},
      {"de_DE.UTF-8", "hh:mm:ss", "00:00:05"},
      {"en_US.UTF-8", "hh:mm:ss AMPM", "12:00:05 AM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    setenv("LC_ALL", c.locale, 1);
    std::setlocale(LC_ALL, "");  // so that a decimal comma would show if anything asked for it
    LoadRegionalTimeSettings();
    EXPECT_EQ(CurrentRegionalTimeSettings().TimePattern, c.pattern);
    EXPECT_EQ(ElapsedTimeText(5.0 / 86400), c.elapsed5s);
    EXPECT_EQ(RateText(1234.5678), "1234.568");
  }
  std::setlocale(LC_ALL, "C");
}

TEST_F(RegionalLocale, UnknownLocaleReadsLikeC) {
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  LoadRegionalTimeSettings();
  EXPECT_EQ(CurrentRegionalTimeSettings().TimePattern, "hh:mm:ss");
}

// A real FAT32 image, served by fusefat as the kernel's vfat is not there everywhere: statfs
// sees only FUSE and pathconf guesses 32 bits for it as for tmpfs, so the mount must tell;
// fusefat itself stops at 2 GiB, short of FAT32's 4 GiB - 1.
TEST(LargestFileBytes, KnowsFat32UnderFusefatAndTmpfs) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs memory("8m");
  ASSERT_TRUE(memory.Mounted()) << memory.Error();
  testing::TempFolder folder;
  const std::string image = folder / "stick.img";
  const std::string mount = folder / "stick";
  std::filesystem::create_directory(mount);
  const std::string make = "truncate -s 40M " + image + " && mkfs.vfat -F 32 " + image +
                           " >/dev/null && fusefat -o rw+ " + image + " " + mount +
                           " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << "dosfstools and fusefat: scripts/install-deps test";
  struct Case {
    std::string file;
    std::optional<std::int64_t> largest;
  };
  const Case cases[] = {
      {mount + "/test.dat", (std::int64_t{1} << 31) - 1},
      {memory / "test.dat", std::numeric_limits<std::int64_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(LargestFileBytes(c.file), c.largest);
  }
  std::system(("fusermount3 -u " + mount).c_str());
}

}  // namespace
}  // namespace durchsatz::os
