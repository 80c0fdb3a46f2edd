/*
 * Starts the built program in a shell without a usable display or platform plugin and checks that
 * it reports the reason on stderr and exits with 1. RunWith builds the command, sends stderr to a
 * file in the temporary folder and returns its text with the exit code. The cases vary only the
 * display variables.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

// Starts the program with the display settings given and nothing else of the environment.
class Startup : public ::testing::Test {
 protected:
  std::string RunWith(const std::string& environment, int& exitCode) {
    const std::string err = folder_ / "stderr";
    // The settings go into the command unquoted, so that one string can set two variables; a value
    // with a semicolon needs quotes of its own, or the shell would end the command there.
    const std::string command = "env -i HOME=/tmp " + environment + " '" + DURCHSATZ_APP +
                                "' </dev/null >/dev/null 2>'" + err + "'";
    const int status = std::system(command.c_str());
    // An abnormal end gives -1, which can never pass for the expected 1.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ostringstream text;
    text << std::ifstream(err).rdbuf();
    return text.str();
  }

  durchsatz::testing::TempFolder folder_;
};

TEST_F(Startup, WithoutADisplayOrPluginReportsAnApplicationErrorAndExitsWithOne) {
  struct Case {
    const char* environment;
    const char* message;
  };
  const Case cases[] = {
      {"", "Keine grafische Anzeige gefunden: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt\\."},
      {"DISPLAY=:4711", "Keine Verbindung zur Anzeige :4711\\."},
      {"WAYLAND_DISPLAY=/nowhere", "Keine Verbindung zur Wayland-Anzeige /nowhere\\."},
      {"DISPLAY=:4711 WAYLAND_DISPLAY=/nowhere",
       "Keine Verbindung zur Anzeige :4711 und zur Wayland-Anzeige /nowhere\\."},
      {"QT_QPA_PLATFORM=xcb", "Keine grafische Anzeige gefunden: DISPLAY ist nicht gesetzt\\."},
      {"QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=/nowhere",
       "Keine Verbindung zur Wayland-Anzeige /nowhere\\."},
      {"QT_QPA_PLATFORM=nowhere", "Kein Qt-Plattformmodul für nowhere gefunden\\."},
      {"QT_QPA_PLATFORM='nowhere;xcb' DISPLAY=:4711",
       "Kein Qt-Plattformmodul für nowhere gefunden\\."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    int exitCode = 0;
    const std::string err = RunWith(c.environment, exitCode);
    EXPECT_EQ(exitCode, 1);
    // The address differs between builds, so any eight hex digits will do. The messages are
    // patterns too, hence their escaped periods. regex_match spans the whole text, so a further
    // line on stderr fails the case.
    const std::regex report(std::string("Anwendungsfehler: Exception Exception in Modul durchsatz "
                                        "bei [0-9A-F]{8}\\.\n") +
                            c.message + "\n");
    EXPECT_TRUE(std::regex_match(err, report)) << err;
  }
}

}  // namespace
