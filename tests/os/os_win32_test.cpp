/*
 * Checks what the Windows part of the os layer works out from names and settings: which paths lead
 * to a device instead of a file, where the settings folder lies, and which time pattern a thread's
 * locale yields. The device names and the locales are tables run in a loop, with the row's name in
 * the trace. The locale test changes the state of the running thread, so its fixture puts the
 * locale back; the other two only read.
 */
#include "os/os_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "bench/texts.h"
#include "os/os.h"
#include "os/settings_folder.h"

namespace durchsatz::os {
namespace {

TEST(DeviceNames, DevicesAreToldFromFiles) {
  struct Case {
    const char* name;
    bool device;
  };
  const Case cases[] = {
      {"\\\\.\\PhysicalDrive0", true},
      {"//./PhysicalDrive0", true},
      {"\\\\.\\C:", true},
      {"\\\\.\\pipe\\test", true},
      {"\\\\?\\GLOBALROOT\\Device\\Harddisk0\\DR0", true},
      {"\\\\?\\globalroot\\Device\\Null", true},
      {"\\\\?\\PhysicalDrive0", true},
      {"\\\\?\\Volume{00000000-0000-0000-0000-000000000043}", true},
      {"\\??\\PhysicalDrive0", true},
      {"CON", true},
      {"nul", true},
      {"Aux.txt", true},
      {"C:\\Daten\\PRN", true},
      {"Z:/tmp/com1.dat", true},
      {"LPT9", true},
      {"NUL .txt", true},
      {"COM\xC2\xB9", true},
      {"conin$", true},
      {"nul:", true},
      {"C:con", true},
      {"\\\\?\\C:\\Daten\\test.dat", false},
      {"\\\\?\\UNC\\server\\freigabe\\test.dat", false},
      {"C:\\Daten\\test.dat", false},
      {"console.dat", false},
      {"COM0", false},
      {"COM10", false},
      {"LPT", false},
      {"C:\\nul\\test.dat", false},  // a folder may have the name: only the last part counts
      {"null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the union of the two checks is pinned: a row marked true passes whichever of them
    // recognises the name, while a row marked false needs both to decline.
    EXPECT_EQ(IsDeviceNamespacePath(c.name) || IsReservedDeviceName(c.name), c.device);
  }
}

// The user's application data as the system names it, which its environment repeats.
TEST(SettingsFolder, IsDurchsatzInTheRoamingApplicationData) {
  char appData[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("APPDATA", appData, MAX_PATH);
  // Zero means there is no value to compare with. A value too long for the buffer gives back the
  // size it needs, which is above MAX_PATH, and appData then holds no usable text.
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
  EXPECT_EQ(SettingsFolder(), std::string(appData) + "\\Durchsatz");
}

// The thread's locale as the test found it, back after the test.
class ThreadLocale : public ::testing::Test {
 protected:
  void TearDown() override { SetThreadLocale(saved_); }
  // Read while the fixture is constructed, so before the test body sets another locale.
  const LCID saved_ = GetThreadLocale();
};

TEST_F(ThreadLocale, SixTimeItemsFollowTheThreadsLocale) {
  struct Case {
    const char* name;
    LCID locale;
    LocaleTimeItems items;
    const char* pattern;
  };
  const Case cases[] = {
      {"Deutsch (Deutschland)",
       MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT),
       {":", "AM", "PM", "1", "1", "0"},
       "hh:mm:ss"},
      {"English (United States)",
       MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT),
       {":", "AM", "PM", "0", "0", "0"},
       "h:mm:ss AMPM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetThreadLocale(c.locale));
    const LocaleTimeItems items = ReadLocaleTimeItems();
    EXPECT_EQ(items.STime, c.items.STime);
    EXPECT_EQ(items.S1159, c.items.S1159);
    EXPECT_EQ(items.S2359, c.items.S2359);
    EXPECT_EQ(items.ITLZero, c.items.ITLZero);
    EXPECT_EQ(items.ITime, c.items.ITime);
    EXPECT_EQ(items.ITimeMarkPosn, c.items.ITimeMarkPosn);
    // The German row carries AM and PM as well, yet its pattern has no AMPM: the marks show only
    // where the other items ask for them.
    EXPECT_EQ(TimeSettingsFromItems(items).TimePattern, c.pattern);
  }
}

}  // namespace
}  // namespace durchsatz::os
