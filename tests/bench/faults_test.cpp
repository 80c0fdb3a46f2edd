/*
 * Runs the whole measurement against real faults of the file system: full and read-only disks,
 * links to devices, a lack of descriptors, a file swapped between the phases and odd names. Small
 * tmpfs mounts and temporary folders supply the faults, and a recording display stands in for the
 * window. Its onText hook lets a test step in at a known point of the run. The tests check the I/O
 * code, the labels reached and what is left on the disk.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/failures.h"
#include "bench/run.h"
#include "tests/support/recording_display.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using testing::Clock;
using testing::RecordingDisplay;

// The code a run fails with, or 0 when it goes through.
std::int32_t RunFails(RecordingDisplay& display) {
  // The four stamps are start and end of the write and of the read phase, so each phase lasts 1.
  // Only I/O failures become a code; any other exception goes on to the test and fails it.
  try {
    RunTest(display, Clock({0, 1, 1, 2}));
  } catch (const EInOutError& failure) {
    return failure.IoCode;
  }
  return 0;
}

TEST(Faults, FullDiskEndsTheRunAtTheBlockThatNoLongerFits) {
  constexpr int kMostBlocksThatFit = 8;  // in the largest tmpfs below
  struct Case {
    const char* why;
    const char* tmpfsSize;
    const char* testSize;
    std::int32_t code;
    const char* label1;
    std::uintmax_t fileSize;
  };
  // The 8704k disk holds 8.5 MiB: eight blocks and 512 KiB of the ninth, so that write comes back
  // short and gives 101. The 8m disk is full after exactly eight blocks, and the ninth write fails
  // outright with 112. Both show "Schreibe 8", as the count starts at 0 and goes up before the
  // block.
  const Case cases[] = {
      {"half a block still fits: a short write", "8704k", "20", 101,
       "Schreibe 8 MByte von 20 MByte", 8704 * 1024},
      {"not a byte fits: the system says so", "8m", "20", 112, "Schreibe 8 MByte von 20 MByte",
       8 * kBlockBytes},
      {"the largest size counts on unharmed", "8m", "2147483647", 112,
       "Schreibe 8 MByte von 2147483647 MByte", 8 * kBlockBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testing::Tmpfs disk(c.tmpfsSize);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    const std::string path = disk / "test.dat";
    RecordingDisplay display(path, c.testSize);
    // Were the check after each block lost, the run would go on through every block of the
    // largest size, and the display would record each: stop it at the first blocks too many.
    int progressTexts = 0;
    display.onText = [&](const std::string& text) {
      // A right run shows nine progress texts here, 0 to 8; the eleventh one throws. That is no
      // EInOutError, so RunFails lets it through.
      if (text.starts_with("Schreibe ") && ++progressTexts > kMostBlocksThatFit + 2) {
        throw std::runtime_error("the run went on past the full disk: " + text);
      }
    };
    EXPECT_EQ(RunFails(display), c.code);
    EXPECT_EQ(display.label1, c.label1);
    // Still the initial text, so the read phase was never reached.
    EXPECT_EQ(display.label2, "Label2");
    EXPECT_EQ(fs::file_size(path), c.fileSize);
    // A failed run leaves its file, which fills the disk. With it gone, two blocks fit, and the
    // second run has to succeed and clean up after itself.
    fs::remove(path);
    RecordingDisplay again(path, "2");
    EXPECT_EQ(RunFails(again), 0);
    EXPECT_TRUE(fs::is_empty(disk.Path()));
  }
}

TEST(Faults, ReadOnlyFileSystemRefusesTheFile) {
  testing::Tmpfs disk("1m", true);
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  RecordingDisplay display(disk / "test.dat", "1");
  EXPECT_EQ(RunFails(display), 19);
  EXPECT_EQ(IoErrorText(19), "E/A-Fehler 19");
  // The label is untouched, so the file was refused before the first progress text.
  EXPECT_EQ(display.label1, "Label1");
}

TEST(Faults, PathsThatNameNoPlainFileAreRefusedBeforeAnyBlock) {
  testing::TempFolder folder;
  // The two links name each other, relative to their own folder, so following either never ends at
  // a file.
  fs::create_symlink("schleife-b", folder / "schleife-a");
  fs::create_symlink("schleife-a", folder / "schleife-b");
  fs::create_symlink("/dev/zero", folder / "gerät");
  fs::create_symlink("/proc/version", folder / "version");
  struct Case {
    const char* why;
    std::string path;
    std::int32_t code;
    bool refusedByUs;  // before the system was asked, so it gave no reason
  };
  const Case cases[] = {
      {"a symlink loop cannot be resolved", folder / "schleife-a", 1921, false},
      {"a symlink to a device would write to the device", folder / "gerät", 5, true},
      {"a symlink in an ordinary folder may lead into /proc", folder / "version", 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordingDisplay display(c.path, "3");
    try {
      RunTest(display, Clock({0, 1, 1, 2}));
      ADD_FAILURE() << "the run went through";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.IoCode, c.code);
      // A reason is the system's own text. It has to be there when the system refused the path and
      // empty when the program did so itself.
      EXPECT_EQ(failure.Reason.empty(), c.refusedByUs) << failure.Reason;
    }
    EXPECT_EQ(display.label1, "Label1");
  }
  struct stat status;
  // The run must neither have deleted the device nor have put a plain file in its place.
  ASSERT_EQ(stat("/dev/zero", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(Faults, NoDescriptorLeftIsTooManyOpenFiles) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' own checks need descriptors, so they fail here first";
#endif
  testing::TempFolder folder;
  rlimit saved;
  getrlimit(RLIMIT_NOFILE, &saved);
  // Descriptors are handed out lowest first: below the lowest free one all are taken, so
  // with that as the limit the create cannot get one.
  const int lowestFree = dup(0);
  close(lowestFree);
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again afterwards.
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  RecordingDisplay display(folder / "test.dat", "1");
  const std::int32_t code = RunFails(display);
  // Restored before the checks, because anything that opens a file, a failure's report included,
  // needs descriptors again.
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(ErrorBoxText(IoErrorText(code)), "Zu viele geöffnete Dateien.");
}

TEST(Faults, AFifoSwappedInBetweenThePhasesIsRefusedWithoutHanging) {
  testing::TempFolder folder;
  const std::string path = folder / "test.dat";
  RecordingDisplay display(path, "2");
  // This text appears once the write phase is over and before the file is opened for reading,
  // which is the moment for the swap. A plain open of a FIFO for reading would wait for a writer
  // that never comes.
  display.onText = [&](const std::string& text) {
    if (!text.starts_with("Dauer Schreiben")) return;
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  };
  EXPECT_EQ(RunFails(display), 5);
  EXPECT_EQ(display.label2, "Label2");
}

TEST(Faults, OddFileNamesAreUsedExactlyAsTyped) {
  const char* names[] = {"mit Leerzeichen.dat", "Größe äöüß.dat", " führendes Leerzeichen.dat",
                         "neue\nZeile.dat", "ende mit leerzeichen "};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    testing::TempFolder folder;
    RecordingDisplay display(folder / name, "1");
    std::vector<std::string> seen;
    // The file exists only during the run, so the folder is listed from within it, after the write
    // phase. A trimmed or altered name would show up in the list, and a second file would make it
    // too long.
    display.onText = [&](const std::string& text) {
      if (!text.starts_with("Dauer Schreiben")) return;
      for (const auto& entry : fs::directory_iterator(folder.Path())) {
        seen.push_back(entry.path().filename().string());
      }
    };
    EXPECT_EQ(RunFails(display), 0);
    EXPECT_EQ(seen, std::vector<std::string>{name});
    EXPECT_TRUE(fs::is_empty(folder.Path()));
  }
}

}  // namespace
}  // namespace durchsatz
