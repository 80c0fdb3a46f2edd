#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sweeper.h"

namespace durchsatz::testing {
namespace {

// Waits for the end of its input, then unmounts below the folder, innermost first, lazily
// (a dead FUSE server's mount cannot be unmounted otherwise), and removes the folder.
constexpr const char* kSweep =
    "cat >/dev/null\n"
    "awk -v d=\"$1\" '$2 == d || index($2, d \"/\") == 1 { print $2 }' /proc/mounts | sort -r |\n"
    "  while read -r m; do umount -l \"$m\"; done\n"
    "rm -rf -- \"$1\"\n";

}  // namespace

Sweeper::Sweeper(const std::filesystem::path& folder) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    // Twice forked and in a session of its own: a time limit's kill of the test's process
    // tree does not reach it, and the test's output pipes are not held open by it.
    if (setsid() < 0 || fork() != 0) _exit(0);
    const int nothing = open("/dev/null", O_RDWR);
    if (dup2(ends[0], 0) < 0 || dup2(nothing, 1) < 0 || dup2(nothing, 2) < 0) _exit(1);
    close_range(3, ~0U, 0);
    execl("/bin/sh", "sh", "-c", kSweep, "sweeper", folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  alive_ = ends[1];
}

Sweeper::~Sweeper() {
  if (alive_ >= 0) close(alive_);
}

}  // namespace durchsatz::testing
