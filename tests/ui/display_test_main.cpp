// The main of the tests on a real display server: Qt's platform DURCHSATZ_TEST_PLATFORM
// (xcb or wayland, given by the build) on the server that CI or scripts/with-x-session or
// scripts/with-weston names, and on no other server beside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <string_view>

#include "tests/support/xdg_folders.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const bool wayland = std::string_view(DURCHSATZ_TEST_PLATFORM) == "wayland";
  const char* named = wayland ? "DURCHSATZ_TEST_WAYLAND_DISPLAY" : "DURCHSATZ_TEST_DISPLAY";
  const QByteArray display = qgetenv(named);
  if (display.isEmpty()) {
    std::fprintf(stderr, "%s names no display server\n", named);
    return 1;
  }
  qputenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY", display);
  qunsetenv(wayland ? "DISPLAY" : "WAYLAND_DISPLAY");
  qputenv("QT_QPA_PLATFORM", DURCHSATZ_TEST_PLATFORM);
  const durchsatz::testing::XdgFolders xdg;
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
