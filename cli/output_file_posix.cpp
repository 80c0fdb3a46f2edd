#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "cli/os/interrupt.h"
#include "cli/output_file.h"
#include "os/os.h"

namespace durchsatz {
OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  struct stat status {};
  if (stat(path_.c_str(), &status) == 0) {
    // The rename at the end would fail on a folder; better said now than after the run.
    if (S_ISDIR(status.st_mode)) {
      error_ = os::ReasonText(EISDIR);
      return;
    }
    // A pipe, a terminal or a device (/dev/stdout) is written into: a rename would put a
    // plain file in its place, and nothing half written stays in it anyway.
    if (!S_ISREG(status.st_mode)) {
      descriptor_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (descriptor_ < 0) error_ = os::ReasonText(errno);
      inPlace_ = true;
      return;
    }
    // A link to a file keeps pointing at the new contents.
    if (char* target = realpath(path_.c_str(), nullptr)) {
      path_ = target;
      free(target);
    }
  }
  temporary_ = path_ + "." + std::to_string(getpid()) + ".tmp";
  descriptor_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor_ < 0) {
    error_ = os::ReasonText(errno);
  } else {
    cli_os::RemoveOnImmediateEnd(temporary_);
  }
}

OutputFile::~OutputFile() {
  if (descriptor_ >= 0) {
    close(descriptor_);
    if (!inPlace_) unlink(temporary_.c_str());
  }
  if (!inPlace_) cli_os::ForgetOnImmediateEnd(temporary_);
}

bool OutputFile::Commit(std::string_view text) {
  if (descriptor_ < 0) return false;
  while (!text.empty()) {
    const ssize_t written = write(descriptor_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = os::ReasonText(written < 0 ? errno : ENOSPC);
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  const int closed = close(descriptor_);
  descriptor_ = -1;
  if (inPlace_) {
    if (closed != 0) error_ = os::ReasonText(errno);
    return closed == 0;
  }
  const bool moved = closed == 0 && rename(temporary_.c_str(), path_.c_str()) == 0;
  if (!moved) {
    error_ = os::ReasonText(errno);
    unlink(temporary_.c_str());
  }
  cli_os::ForgetOnImmediateEnd(temporary_);
  return moved;
}

}  // namespace durchsatz
