#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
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

// What descriptor `number` of the process is open on; empty when it is not open.
std::string OpenOn(pid_t process, int number) {
  std::error_code error;
  const std::filesystem::path link =
      "/proc/" + std::to_string(process) + "/fd/" + std::to_string(number);
  return std::filesystem::read_symlink(link, error).string();
}

// Whether the process has made its event loop's eventfd, which QApplication does: by then
// the program's own start is behind it.
bool ApplicationMade(pid_t process) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error).string() == "anon_inode:[eventfd]") {
      return true;
    }
  }
  return false;
}

// Started with its standard streams closed, both windows' program holds them open on
// /dev/null, so that no file it opens (a test file, a saved trace) takes their numbers and
// the lines meant for the console.
TEST(StartupStreams, ClosedStandardStreamsAreOpenedOnTheNullDevice) {
  for (const char* argument : {"", "--erweitert"}) {
    SCOPED_TRACE(argument);
    const pid_t process = fork();
    ASSERT_GE(process, 0);
    if (process == 0) {
      for (int stream = 0; stream <= 2; ++stream) close(stream);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      if (*argument == '\0') {
        execl(DURCHSATZ_APP, DURCHSATZ_APP, nullptr);
      } else {
        execl(DURCHSATZ_APP, DURCHSATZ_APP, argument, nullptr);
      }
      _exit(127);
    }
    const timespec pause{0, 20000000};
    for (int wait = 0; wait < 1000 && !ApplicationMade(process); ++wait) nanosleep(&pause, nullptr);
    EXPECT_TRUE(ApplicationMade(process));
    for (int stream = 0; stream <= 2; ++stream) {
      EXPECT_EQ(OpenOn(process, stream), "/dev/null") << stream;
    }
    kill(process, SIGKILL);
    waitpid(process, nullptr, 0);
  }
}

}  // namespace
