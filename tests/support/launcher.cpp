/*
 * Forks and execs a command line with its streams redirected, then reaps it and reads back what it
 * wrote. Start and Wait share the launcher's two files, which a Start without its own out and err
 * truncates, so collect one run before starting the next.
 */
#include "tests/support/launcher.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace durchsatz::testing {

Launcher::Launcher(std::string program, const std::filesystem::path& folder)
    : program_(std::move(program)),
      out_((folder / "stdout").string()),
      err_((folder / "stderr").string()) {}

pid_t Launcher::Start(const Launch& launch) const {
  std::vector<std::string> words = launch.through;
  words.push_back(launch.program.empty() ? program_ : launch.program);
  words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
  if (launch.onTerminal) {
    std::string command;
    for (const std::string& word : words) command += (command.empty() ? "" : " ") + Quoted(word);
    // script takes one command string for a shell, hence the quoting: {"a b", "c"} becomes 'a b'
    // 'c'.
    words = {"script", "-qec", command, "/dev/null"};
  }
  std::vector<char*> argv;
  // These pointers reach into words, which must stay unchanged until execvp.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t process = fork();
  // A failed fork returns -1 here, which Wait reports as exit code -1.
  if (process != 0) return process;
  const std::string& out = launch.out.empty() ? out_ : launch.out;
  const std::string& err = launch.err.empty() ? err_ : launch.err;
  if (!freopen("/dev/null", "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
      !freopen(err.c_str(), "w", stderr)) {
    // _exit skips the exit handlers inherited from the test process.
    _exit(127);
  }
  setenv("LC_ALL", "C", 1);
  for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
  if (launch.beforeExec) launch.beforeExec();
  execvp(argv[0], argv.data());
  _exit(127);
}

Outcome Launcher::Wait(pid_t process) const {
  int status = 0;
  if (process < 0 || waitpid(process, &status, 0) != process) return {-1, "", ""};
  // Output redirected through launch.out or launch.err is not read here.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Contents(out_), Contents(err_)};
}

}  // namespace durchsatz::testing
