#include "tests/support/fuse_medium.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/tmpfs.h"

namespace durchsatz::testing {
namespace {

// The mount shows as a device other than the folder's own once the server serves it.
bool Mounted(const std::filesystem::path& folder) {
  struct stat inside {
  }, parent{};
  return stat(folder.c_str(), &inside) == 0 && stat(folder.parent_path().c_str(), &parent) == 0 &&
         inside.st_dev != parent.st_dev;
}

}  // namespace

FuseMedium::FuseMedium(const std::string& program, const std::vector<std::string>& options) {
  error_ = WhyNotRoot();
  if (!error_.empty()) return;
  const pid_t test = getpid();
  server_ = fork();
  if (server_ == 0) {
    // A test killed at its time limit runs no destructor: the server then ends with it, and
    // on its way out unmounts, so that no dead mount is left in the temporary folder.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != test) _exit(127);
    std::vector<const char*> words{program.c_str()};
    for (const std::string& option : options) words.push_back(option.c_str());
    for (const char* word : {"-f", "-s", folder_.Path().c_str()}) words.push_back(word);
    words.push_back(nullptr);
    execv(program.c_str(), const_cast<char* const*>(words.data()));
    _exit(127);
  }
  for (int i = 0; i < 500 && !Mounted(folder_.Path()); ++i) {
    if (waitpid(server_, nullptr, WNOHANG) == server_) {
      server_ = -1;
      break;
    }
    const timespec pause{0, 10000000};
    nanosleep(&pause, nullptr);
  }
  if (!Mounted(folder_.Path())) {
    error_ = program + " did not mount (is /dev/fuse there, fuse3 installed?)";
  }
}

void FuseMedium::Pull() {
  if (server_ <= 0) return;
  kill(server_, SIGKILL);
  waitpid(server_, nullptr, 0);
  server_ = -1;
  std::system(("fusermount3 -u -z '" + folder_.Path().string() + "'").c_str());
}

FuseMedium::~FuseMedium() {
  if (server_ <= 0) return;
  std::system(("fusermount3 -u -z '" + folder_.Path().string() + "'").c_str());
  kill(server_, SIGTERM);  // in case the unmount did not end it
  waitpid(server_, nullptr, 0);
}

}  // namespace durchsatz::testing
