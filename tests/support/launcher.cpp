/*
 * Starts the program under test in a child process and collects how it ended. Start builds the
 * command line, forks and redirects the child's streams to files; Wait reaps that child and reads
 * the launcher's own two files, so output a Launch sends elsewhere is not in its Outcome.
 */
#include "tests/support/launcher.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace durchsatz::testing {

Launcher::Launcher(std::string program, const std::filesystem::path& folder)
    : program_(std::move(program)),
      out_((folder / "stdout").string()),
      err_((folder / "stderr").string()) {
  // Open to every user, as /tmp is: a test may run the program as another user than root.
  std::filesystem::permissions(dataHome_.Path(),
                               std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
}

pid_t Launcher::Start(const Launch& launch) const {
  std::vector<std::string> words = launch.through;
  words.push_back(launch.program.empty() ? program_ : launch.program);
  words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
  if (launch.onTerminal) {
    std::string command;
    // script hands the command to a shell, so each word is quoted to arrive unchanged.
    for (const std::string& word : words) command += (command.empty() ? "" : " ") + Quoted(word);
    words = {"script", "-qec", command, "/dev/null"};
  }
  std::vector<char*> argv;
  // These pointers reach into words, which must not change from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t process = fork();
  if (process != 0) return process;
  const std::string& in = launch.in.empty() ? "/dev/null" : launch.in;
  const std::string& out = launch.out.empty() ? out_ : launch.out;
  const std::string& err = launch.err.empty() ? err_ : launch.err;
  if (!freopen(in.c_str(), "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
      !freopen(err.c_str(), "w", stderr)) {
    _exit(127);
  }
  setenv("LC_ALL", "C", 1);
  setenv("XDG_DATA_HOME", dataHome_.Path().c_str(), 1);
  // Set after the defaults, so a test can override them; beforeExec runs last, in the child.
  for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
  if (launch.beforeExec) launch.beforeExec();
  execvp(argv[0], argv.data());
  _exit(127);
}

Outcome Launcher::Wait(pid_t process, std::chrono::milliseconds timeLimit) const {
  if (process < 0) return {-1, "", ""};
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  int status = 0;
  bool timedOut = false;
  pid_t ended = 0;
  // Without a limit waitpid simply blocks, and the loop body never runs.
  const int options = timeLimit.count() > 0 ? WNOHANG : 0;
  while ((ended = waitpid(process, &status, options)) == 0) {
    // Kills once, then keeps polling until the child is reaped.
    if (!timedOut && std::chrono::steady_clock::now() > deadline) {
      kill(process, SIGKILL);
      timedOut = true;
    }
    const struct timespec pause { 0, 5000000 };
    nanosleep(&pause, nullptr);
  }
  if (ended != process) return {-1, "", ""};
  // A child ended by a signal has no exit code and reports -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Contents(out_), Contents(err_), timedOut};
}

}  // namespace durchsatz::testing
