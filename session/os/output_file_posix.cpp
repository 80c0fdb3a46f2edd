#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "os/file_system_linux.h"
#include "os/folder_of.h"
#include "os/os.h"
#include "os/owned_file.h"
#include "session/os/interrupt.h"
#include "session/os/output_file.h"

namespace durchsatz {
namespace {

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N names. Only
// one the program inherited counts (ours are all opened close-on-exec): a name of a
// descriptor that is not open, or is one of our own, is no stream of the caller's.
std::optional<int> CallersDescriptor(std::string_view path) {
  int descriptor = -1;
  if (path == "/dev/stdout") {
    descriptor = 1;
  } else if (path == "/dev/stderr") {
    descriptor = 2;
  } else {
    for (std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
      if (!path.starts_with(folder)) continue;
      const std::string_view number = path.substr(folder.size());
      const auto [end, error] =
          std::from_chars(number.data(), number.data() + number.size(), descriptor);
      if (error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
    }
  }
  if (descriptor < 0) return std::nullopt;
  const int flags = fcntl(descriptor, F_GETFD);
  if (flags < 0 || (flags & FD_CLOEXEC) != 0) return std::nullopt;
  return descriptor;
}

SpecialFile KindOf(mode_t mode) {
  if (S_ISBLK(mode) || S_ISCHR(mode)) return SpecialFile::Device;
  if (S_ISFIFO(mode)) return SpecialFile::Pipe;
  if (S_ISSOCK(mode)) return SpecialFile::Socket;
  return SpecialFile::Other;
}

std::string ResolvedPath(const std::string& path) {
  char* target = realpath(path.c_str(), nullptr);
  if (target == nullptr) return path;
  std::string resolved = target;
  free(target);
  return resolved;
}

bool IsLink(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::string_view FinalName(std::string_view path) {
  return path.substr(path.find_last_of('/') + 1);
}

bool SameIgnoringCase(std::string_view one, std::string_view other) {
  const auto folded = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return one.size() == other.size() &&
         std::equal(one.begin(), one.end(), other.begin(),
                    [&](char a, char b) { return folded(a) == folded(b); });
}

std::string TemporarySuffix() { return "." + std::to_string(getpid()) + ".tmp"; }

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (const std::optional<int> stream = CallersDescriptor(path_)) {
    // The caller's stream is written where it stands, after what the program printed there.
    file_ = os::OwnedFile(fcntl(*stream, F_DUPFD_CLOEXEC, 3));
    const int access = fcntl(*stream, F_GETFL) & O_ACCMODE;
    if (file_.IsOpen() && access == O_RDONLY) {
      file_.Close();
      errno = EBADF;
    }
    if (!file_.IsOpen()) error_ = os::ReasonText(errno);
    inPlace_ = true;
    return;
  }
  struct stat status {};
  const bool replacing = stat(path_.c_str(), &status) == 0;
  if (replacing) {
    // The rename at the end would fail on a folder; better said now than after the run.
    if (S_ISDIR(status.st_mode)) {
      error_ = os::ReasonText(EISDIR);
      return;
    }
    if (!S_ISREG(status.st_mode)) {
      refused_ = KindOf(status.st_mode);
      if (IsLink(path_)) linkTarget_ = ResolvedPath(path_);
      return;
    }
    path_ = ResolvedPath(path_);
  }
  // A new name there would not reach a medium, and a file left in /dev trips other programs.
  if (os::OnDeviceFileSystem(path_)) {
    refused_ = SpecialFile::InDeviceFolder;
    return;
  }
  if (os::OnPseudoFileSystem(path_)) {
    refused_ = SpecialFile::PseudoFiles;
    return;
  }
  temporary_ = path_ + TemporarySuffix();
  file_ = os::OwnedFile(
      open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file_.IsOpen()) {
    error_ = os::ReasonText(errno);
    return;
  }
  session_os::RemoveOnImmediateEnd(temporary_);
  // Created under the umask like any new file; a file replaced keeps the permissions it had.
  if (replacing) fchmod(file_.Get(), status.st_mode & 0777);
}

OutputFile::~OutputFile() {
  if (!file_.IsOpen()) return;
  file_.Close();
  if (!inPlace_) Discard();
}

void OutputFile::Discard() {
  unlink(temporary_.c_str());
  session_os::ForgetOnImmediateEnd(temporary_);
}

bool OutputFile::Replaces(const std::string& path) const {
  if (!file_.IsOpen() || inPlace_) return false;
  // Our temporary file beside the other path: found under its name only where that path's
  // folder and name lead to ours.
  const std::string probe = path + TemporarySuffix();
  struct stat ours {
  }, there{};
  if (fstat(file_.Get(), &ours) != 0 || lstat(probe.c_str(), &there) != 0) return false;
  if (ours.st_dev != there.st_dev) return false;
  // A FUSE file system such as fusefat may number one file anew under each name it is looked
  // up by; a name of ours that letter case alone tells apart is ours on one that folds case.
  return ours.st_ino == there.st_ino || SameIgnoringCase(FinalName(temporary_), FinalName(probe));
}

bool OutputFile::Commit(std::string_view text) {
  if (!file_.IsOpen()) return false;
  while (!text.empty()) {
    const ssize_t written = write(file_.Get(), text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = os::ReasonText(written < 0 ? errno : ENOSPC);
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  // On the medium before the rename, so that a crash leaves the old file or the whole new one.
  const bool synced = inPlace_ || fsync(file_.Get()) == 0;
  const int syncError = errno;
  const os::IoStatus closed = file_.Close();
  if (inPlace_) {
    if (closed.Code != 0) error_ = os::ReasonText(closed.SystemError);
    return closed.Code == 0;
  }
  if (!synced || closed.Code != 0 || rename(temporary_.c_str(), path_.c_str()) != 0) {
    error_ = os::ReasonText(!synced ? syncError : closed.Code != 0 ? closed.SystemError : errno);
    Discard();
    return false;
  }
  session_os::ForgetOnImmediateEnd(temporary_);
  const os::OwnedFile folder(open(os::FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The rename itself, where the file system keeps folders apart.
  if (folder.IsOpen()) fsync(folder.Get());
  return true;
}

}  // namespace durchsatz
