#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/shell_words.h"
#include "tests/support/temp_folder.h"

namespace durchsatz::testing {

// One start of the program: its arguments and what it is started with.
struct Launch {
  std::vector<std::string> arguments;
  // Set over the test's own environment, after LC_ALL=C (which one of them may replace).
  std::map<std::string, std::string> environment = {};
  // A program that starts ours, with its own words before it: {"strace", "-o", log}.
  std::vector<std::string> through = {};
  // The program to start when it is not the launcher's own (a copy elsewhere).
  std::string program = {};
  // The last thing the new process does before it becomes the program (a seccomp filter).
  std::function<void()> beforeExec = {};
  // Started through script(1), which gives it a terminal as a console would; the output
  // file then holds what the terminal showed.
  bool onTerminal = false;
  // Where input comes from instead of /dev/null, output and errors go instead of the
  // launcher's files ("/dev/full").
  std::string in = {};
  std::string out = {};
  std::string err = {};
  // When not zero, Run ends the program with SIGKILL after this long and says so
  // (Outcome::timedOut): a hang fails its test with the program's output so far, where the
  // test's own time limit would kill the test with nothing to read.
  std::chrono::milliseconds timeLimit = {};
};

// How long a run stopped by a signal may take to end before a test calls it a hang: far
// more than a stop takes on a loaded machine, far less than the tests' own limits.
constexpr std::chrono::seconds kStopTimeLimit{30};

// Starts a program as a user would: a process of its own, no terminal (input from
// /dev/null), in the C locale so that the system's reasons read the same everywhere, its
// output and errors into two files of a folder. Its history of kept runs goes into a folder
// of the launcher's own (XDG_DATA_HOME), not into the user's, unless the launch says otherwise.
class Launcher {
 public:
  Launcher(std::string program, const std::filesystem::path& folder);

  Outcome Run(const Launch& launch) const { return Wait(Start(launch), launch.timeLimit); }
  Outcome Run(const std::vector<std::string>& arguments) const { return Run(Launch{arguments}); }
  // The same, left running, for the tests that stop it; Wait collects it, within the limit.
  pid_t Start(const Launch& launch) const;
  // The exit code is -1 when a signal ended it.
  Outcome Wait(pid_t process, std::chrono::milliseconds timeLimit = {}) const;

  const std::string& OutPath() const { return out_; }
  const std::string& ErrPath() const { return err_; }
  const std::filesystem::path& DataHome() const { return dataHome_.Path(); }

 private:
  std::string program_;
  std::string out_;
  std::string err_;
  TempFolder dataHome_;
};

}  // namespace durchsatz::testing
