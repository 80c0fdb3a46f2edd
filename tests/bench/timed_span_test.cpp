#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/run.h"
#include "tests/support/recording_display.h"
#include "tests/support/run_trace.h"
#include "tests/support/temp_folder.h"

namespace {

// Where the process's fdatasync calls are noted, while a test wants to see them.
std::vector<std::string>* syncCalls = nullptr;

}  // namespace

// The flush leaves no trace a test could see from outside, so its place among the run's
// steps is taken from the call itself, which then goes on to the system's.
int fdatasync(int fd) noexcept {
  static const auto system = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
  if (syncCalls != nullptr) syncCalls->push_back("sync");
  return system(fd);
}

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using testing::RecordingDisplay;

// Whether the process holds the file open at this moment, and how large it is.
std::string FileSeen(const std::string& path) {
  struct stat file;
  if (stat(path.c_str(), &file) != 0) return "(no file)";
  bool open = false;
  for (const auto& descriptor : fs::directory_iterator("/proc/self/fd")) {
    struct stat held;
    open = open || (stat(descriptor.path().c_str(), &held) == 0 && held.st_dev == file.st_dev &&
                    held.st_ino == file.st_ino);
  }
  return (open ? "(open, " : "(closed, ") + std::to_string(file.st_size) + " bytes)";
}

// Puts `notes` into the run's calls just before the first call `before`.
void InsertBefore(std::vector<std::string>& calls, const std::string& before,
                  const std::vector<std::string>& notes) {
  const auto at = std::find(calls.begin(), calls.end(), before);
  ASSERT_NE(at, calls.end()) << before;
  calls.insert(at, notes.begin(), notes.end());
}

// A phase's timed span holds its blocks with their texts and repaints and a flush asked for
// at its end; the create (which cuts a large existing file), the close, the look at the page
// cache before reading and the delete all lie outside it.
TEST(TimedSpan, HoldsTheBlocksAndNothingElse) {
  testing::TempFolder folder;
  const std::string path = folder / "test.dat";
  std::ofstream(path) << std::string(5 * kBlockBytes, 'x');
  RecordingDisplay display(path, "3");
  RunOptions options;
  options.Sync = true;
  options.BeforeRead = [&](const std::string&) { display.calls.push_back("cache probe"); };
  syncCalls = &display.calls;
  RunTest(display, options, display.StampingClock({0, 8, 10, 12}, [&] { return FileSeen(path); }));
  syncCalls = nullptr;
  const std::string written = "stamp (open, 3145728 bytes)";
  std::vector<std::string> expected = testing::ThreeBlockRunCalls();
  InsertBefore(expected, "Label1=Schreibe 0 MByte von 3 MByte", {"stamp (open, 0 bytes)"});
  InsertBefore(expected, "Label1=Dauer Schreiben: 12:00:08 am Rate :0.375MByte/s",
               {"sync", written});
  InsertBefore(expected, "Label2=Lese 0MByte", {"cache probe", written});
  InsertBefore(expected, "Label2=Dauer Lesen: 12:00:02 am Rate :1.500MByte/s", {written});
  EXPECT_EQ(display.calls, expected);
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace durchsatz
