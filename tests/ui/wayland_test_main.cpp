// The main of the tests on Qt's Wayland platform: they need the compositor that CI or
// scripts/with-weston names in DURCHSATZ_TEST_WAYLAND_DISPLAY, and no X server beside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const QByteArray display = qgetenv("DURCHSATZ_TEST_WAYLAND_DISPLAY");
  if (display.isEmpty()) {
    std::fprintf(stderr, "DURCHSATZ_TEST_WAYLAND_DISPLAY names no Wayland compositor\n");
    return 1;
  }
  qputenv("WAYLAND_DISPLAY", display);
  qunsetenv("DISPLAY");
  qputenv("QT_QPA_PLATFORM", "wayland");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
