#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/history_file.h"
#include "os/os_linux.h"

namespace durchsatz::os {
namespace {

constexpr int kLockPollMillis = 20;

IoStatus Failed() { return StatusOfFailedCall(errno); }

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] == '/' ? home : "";
}

// The whole buffer, as far as the file takes it; false with errno where it took less.
bool WriteAll(int file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(file, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Whether the file's last byte is a newline, or the file is empty.
bool EndsWithNewline(int file, off_t size) {
  char last = '\n';
  return size == 0 || (pread(file, &last, 1, size - 1) == 1 && last == '\n');
}

}  // namespace

std::string HistoryFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    return std::string(data) + "/durchsatz";
  }
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.local/share/durchsatz";
}

IoStatus LockHistory(const std::string& lockFile, bool exclusive, OwnedFile& lock) {
  OwnedFile file(open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  // A reader in a folder it may not write to still reads: it takes the lock if it can.
  if (!file.IsOpen() && !exclusive) file = OwnedFile(open(lockFile.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) return Failed();
  // A program that hangs with the lock must not hang every later run: after the wait, the
  // record is given up with a line that says so.
  for (int attempt = 0; flock(file.Get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0;
       ++attempt) {
    if (errno != EWOULDBLOCK && errno != EINTR) return Failed();
    if (attempt * kLockPollMillis >= kLockWaitMillis) return Failed();
    usleep(kLockPollMillis * 1000);
  }
  lock = std::move(file);
  return {};
}

IoStatus AppendLine(const std::string& file, const std::string& line) {
  OwnedFile out(open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!out.IsOpen()) return Failed();
  struct stat status {};
  if (fstat(out.Get(), &status) != 0) return Failed();
  const std::string bytes = EndsWithNewline(out.Get(), status.st_size) ? line : "\n" + line;
  if (!WriteAll(out.Get(), bytes)) {
    const IoStatus failure = Failed();
    // What did land is a torn record; the readers would skip it, but it need not stay.
    (void)!ftruncate(out.Get(), status.st_size);
    return failure;
  }
  if (fdatasync(out.Get()) != 0) return Failed();
  return out.Close();
}

IoStatus ReadWholeFile(const std::string& file, std::string& contents) {
  OwnedFile in(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.IsOpen()) return Failed();
  contents.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(in.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed();
    if (got == 0) return {};
    contents.append(buffer, static_cast<std::size_t>(got));
  }
}

IoStatus ReplaceWholeFile(const std::string& file, const std::string& contents) {
  const std::string temporary = file + ".neu-" + std::to_string(getpid());
  OwnedFile out(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out.IsOpen()) return Failed();
  IoStatus status;
  if (!WriteAll(out.Get(), contents) || fsync(out.Get()) != 0) status = Failed();
  if (const IoStatus closed = out.Close(); status.Code == 0) status = closed;
  if (status.Code == 0 && rename(temporary.c_str(), file.c_str()) != 0) status = Failed();
  if (status.Code != 0) unlink(temporary.c_str());
  return status;
}

IoStatus RenameToNewName(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return Failed();
  // A file system without the flag: the writers' lock keeps the name free between the look
  // and the rename.
  struct stat status {};
  if (lstat(to.c_str(), &status) == 0) return StatusOfFailedCall(EEXIST);
  if (rename(from.c_str(), to.c_str()) != 0) return Failed();
  return {};
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

bool RandomBytes(void* buffer, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t got = getrandom(bytes, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace durchsatz::os
