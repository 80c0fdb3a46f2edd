// Preloaded into the command line by the verification tests, this library does what the
// medium would do between writing and reading: when the test file is first flushed (which
// --verify and --sync do right after the write phase), it damages the file, copies it or
// notes how much space its file system uses, as the environment asks:
//   DURCHSATZ_TEST_FILE    the test file; other files pass untouched
//   DURCHSATZ_TEST_DAMAGE  "flip:OFFSET" (one bit), "copy:FROM:TO" (one 512-byte sector),
//                          "zero:OFFSET" (zeros to the end), "repeat" (the second half
//                          becomes the first)
//   DURCHSATZ_TEST_COPY    where to copy the file as written
//   DURCHSATZ_TEST_USED    where to write the bytes its file system uses then
// And as another program would, with DURCHSATZ_TEST_FILL "PATH:BYTES": right after the
// program has asked for the free space, it writes BYTES into PATH.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr off_t kSector = 512;

bool done = false;

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool IsTestFile(int fd) {
  const char* path = std::getenv("DURCHSATZ_TEST_FILE");
  struct stat file {
  }, named{};
  return path != nullptr && fstat(fd, &file) == 0 && stat(path, &named) == 0 &&
         file.st_dev == named.st_dev && file.st_ino == named.st_ino;
}

std::vector<char> ReadAt(int fd, off_t offset, off_t bytes) {
  std::vector<char> data(static_cast<std::size_t>(bytes));
  if (pread(fd, data.data(), data.size(), offset) != bytes) std::abort();
  return data;
}

void WriteAt(int fd, const std::vector<char>& data, off_t offset) {
  if (pwrite(fd, data.data(), data.size(), offset) != static_cast<ssize_t>(data.size())) {
    std::abort();
  }
}

void Damage(int fd, const std::string& how) {
  const off_t size = lseek(fd, 0, SEEK_END);
  const char* numbers = how.c_str() + how.find(':') + 1;
  char* rest = nullptr;
  const off_t first = std::strtoll(numbers, &rest, 10);
  if (how.starts_with("flip:")) {
    std::vector<char> byte = ReadAt(fd, first, 1);
    byte[0] ^= 1;
    WriteAt(fd, byte, first);
  } else if (how.starts_with("copy:")) {
    WriteAt(fd, ReadAt(fd, first, kSector), std::strtoll(rest + 1, nullptr, 10));
  } else if (how.starts_with("zero:")) {
    WriteAt(fd, std::vector<char>(static_cast<std::size_t>(size - first)), first);
  } else if (how == "repeat") {
    WriteAt(fd, ReadAt(fd, 0, size / 2), size / 2);
  } else {
    std::abort();
  }
}

void Copy(int fd, const char* path) {
  const int copy = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  WriteAt(copy, ReadAt(fd, 0, lseek(fd, 0, SEEK_END)), 0);
  close(copy);
}

void NoteUsed(int fd, const char* path) {
  struct statvfs space {};
  fstatvfs(fd, &space);
  const std::string used =
      std::to_string(static_cast<long long>(space.f_blocks - space.f_bfree) * space.f_frsize);
  const int note = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (write(note, used.data(), used.size()) < 0) std::abort();
  close(note);
}

template <typename Flush>
int AfterFlush(int fd, int result, Flush flush) {
  if (result != 0 || done || !IsTestFile(fd)) return result;
  done = true;
  if (const char* path = std::getenv("DURCHSATZ_TEST_USED")) NoteUsed(fd, path);
  if (const char* path = std::getenv("DURCHSATZ_TEST_COPY")) Copy(fd, path);
  if (const char* how = std::getenv("DURCHSATZ_TEST_DAMAGE")) {
    Damage(fd, how);
    return flush(fd);
  }
  return result;
}

}  // namespace

extern "C" int fdatasync(int fd) {
  static const auto next = Next<int (*)(int)>("fdatasync");
  return AfterFlush(fd, next(fd), next);
}

extern "C" int fsync(int fd) {
  static const auto next = Next<int (*)(int)>("fsync");
  return AfterFlush(fd, next(fd), next);
}

extern "C" int statvfs(const char* path, struct statvfs* space) {
  static const auto next = Next<int (*)(const char*, struct statvfs*)>("statvfs");
  const int result = next(path, space);
  const char* fill = std::getenv("DURCHSATZ_TEST_FILL");
  if (result == 0 && fill != nullptr) {
    const std::string what = fill;
    const std::string target = what.substr(0, what.rfind(':'));
    const int filler = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    WriteAt(filler, std::vector<char>(std::stoul(what.substr(what.rfind(':') + 1)), 'x'), 0);
    close(filler);
  }
  return result;
}
