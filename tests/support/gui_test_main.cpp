#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/xdg_folders.h"

#ifdef DURCHSATZ_TEST_APPLICATION
#include "app/application.h"
using TestApplication = TApplication;
#else
using TestApplication = QApplication;
#endif

// Widget tests run on Qt's offscreen platform unless told otherwise, so they need no display.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const durchsatz::testing::XdgFolders xdg;
  ::testing::InitGoogleTest(&argc, argv);
  TestApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
