/*
 * Runs the complete write, read and delete sequence on a real file in a temporary folder, then
 * checks what the display was told and what is left on disk. A recording display supplies the path
 * and the size text and keeps what is shown; its onText hook lets a test ask for a stop, damage
 * the file or measure it at an exact point of the run. A scripted clock supplies the seconds, so
 * durations and rates are predictable. Failures arrive as exceptions, and the two labels and the
 * file then show how far the run got.
 */
#include "bench/run.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/failures.h"
#ifndef _WIN32
#include "tests/support/open_descriptors.h"
#endif
#include "tests/support/recording_display.h"
#include "tests/support/run_trace.h"
#include "tests/support/temp_folder.h"

namespace durchsatz {
namespace {

using testing::Clock;
using testing::RecordingDisplay;

namespace fs = std::filesystem;

// folder_ has to stay declared before path_: members are initialised in that order, and path_ is
// built from the folder. GoogleTest makes a new fixture for each test, but the cases looped over
// inside one test share the same path_.
class TestRun : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  const std::string path_ = folder_ / "test.dat";
};

TEST_F(TestRun, ShowsEveryTextAndRepaintInOrder) {
  RecordingDisplay display(path_, "3");
  // The four readings are the start and end of the write, then the start and end of the read: 8
  // seconds for writing the three blocks, 2 seconds for reading them.
  RunTest(display, Clock({0, 8, 10, 12}));
  EXPECT_EQ(display.calls, testing::ThreeBlockRunCalls());
  EXPECT_FALSE(fs::exists(path_));
}

// The command line hands the run a stop token; a stop asked for while a text shows ends the
// run before its next block: nothing more written or read, no further text, the file left
// closed for the caller to remove.
TEST_F(TestRun, AStopEndsTheRunBeforeTheNextBlock) {
  struct Case {
    const char* stoppedAt;  // the text that shows when the stop comes
    std::uintmax_t fileBytes;
    std::string label1;  // how the write's line begins
    std::string label2;
  };
  // Progress texts count from zero and show before their block is handled. A stop at "Schreibe 2
  // MByte" therefore still lets the third block out, which gives 3 blocks on disk. A stop at the
  // write's result leaves all 5 and keeps the read from showing anything, so the second line still
  // has its initial "Label2".
  const Case cases[] = {
      {"Schreibe 2 MByte von 5 MByte", 3 * kBlockBytes, "Schreibe 2 MByte von 5 MByte", "Label2"},
      {"Dauer Schreiben: ", 5 * kBlockBytes, "Dauer Schreiben: ", "Label2"},
      {"Lese 1MByte", 5 * kBlockBytes, "Dauer Schreiben: ", "Lese 1MByte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stoppedAt);
    RecordingDisplay display(path_, "5");
#ifndef _WIN32
    const std::size_t descriptors = testing::OpenDescriptors();
#endif
    StopToken stop;
    display.onText = [&](const std::string& text) {
      if (text.starts_with(c.stoppedAt)) stop.Request();
    };
    RunOptions options;
    options.Stop = &stop;
    // A stopped run reports itself by returning false, not by an exception. The options hold a
    // pointer to the token, so the token must outlive this call.
    EXPECT_FALSE(RunTest(display, options, Clock({0, 8, 10, 12})));
    EXPECT_TRUE(display.label1.starts_with(c.label1)) << display.label1;
    EXPECT_EQ(display.label2, c.label2);
    ASSERT_TRUE(fs::exists(path_));
    EXPECT_EQ(fs::file_size(path_), c.fileBytes);
#ifndef _WIN32
    EXPECT_EQ(testing::OpenDescriptors(), descriptors);
#endif
    fs::remove(path_);
  }
}

TEST_F(TestRun, SizeTextDecidesTheBlocks) {
  struct Case {
    const char* text;
    const char* sizeAfter;
    const char* firstProgress;
    const char* lastRead;
  };
  // Text that is no number is replaced by 200, while readable text stays as typed: "$3" is
  // hexadecimal and leading blanks are skipped. Since the texts count from zero, the last read
  // text names one less than the size, 199 for 200 blocks.
  const Case cases[] = {
      {"abc", "200", "Schreibe 0 MByte von 200 MByte", "Lese 199MByte"},
      {"$3", "$3", "Schreibe 0 MByte von 3 MByte", "Lese 2MByte"},
      {"  2", "  2", "Schreibe 0 MByte von 2 MByte", "Lese 1MByte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingDisplay display(path_, c.text);
    std::vector<std::string> progress;
    // The result lines are left out, so that the last entry is the read's last progress text.
    display.onText = [&](const std::string& text) {
      if (!text.starts_with("Dauer")) progress.push_back(text);
    };
    RunTest(display, Clock({0, 1, 1, 2}));
    EXPECT_EQ(display.size_, c.sizeAfter);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), c.firstProgress);
    EXPECT_EQ(progress.back(), c.lastRead);
  }
}

TEST_F(TestRun, InvalidSizeTextIsResetBeforeAnythingElse) {
  RecordingDisplay display(path_, "10MB");
  RunTest(display, Clock({0, 1, 1, 2}));
  ASSERT_GE(display.calls.size(), 4u);
  EXPECT_EQ(display.calls[2], "size=200");
  EXPECT_EQ(display.calls[3], "Label1=Schreibe 0 MByte von 200 MByte");
}

TEST_F(TestRun, PhasesWithoutBlocksFailOnAZeroElapsedTime) {
  struct Case {
    const char* size;
    std::vector<double> clock;
    bool zeroDivide;  // else an invalid operation
    bool fileStays;
    const char* label1;
    const char* label2;
  };
  // With no blocks to move, both readings of a phase can be equal, and the rate is then divided by
  // zero: 0 / 0 is the invalid operation, -5 / 0 the zero divide. $FFFFFFFB is -5 as a signed
  // 32-bit number. In the first three cases the write's rate fails, before the file is deleted; in
  // the last the write takes 6 - 5 = 1 second and the read 7 - 7 = 0, so the file is already gone.
  const Case cases[] = {
      {"0", {5, 5}, false, true, "Label1", "Label2"},
      {"-5", {5, 5}, true, true, "Label1", "Label2"},
      {"$FFFFFFFB", {5, 5}, true, true, "Label1", "Label2"},
      {"0",
       {5, 6, 7, 7},
       false,
       false,
       "Dauer Schreiben: 12:00:01 am Rate :0.000MByte/s",
       "Label2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    RecordingDisplay display(path_, c.size);
    try {
      RunTest(display, Clock(c.clock));
      ADD_FAILURE() << "the run should have failed";
    } catch (const EZeroDivide&) {
      EXPECT_TRUE(c.zeroDivide);
    } catch (const EInvalidOp&) {
      EXPECT_FALSE(c.zeroDivide);
    }
    EXPECT_EQ(fs::exists(path_), c.fileStays);
    if (c.fileStays) {
      // The file was created before the rate failed, but no block went into it.
      EXPECT_EQ(fs::file_size(path_), 0u);
    }
    EXPECT_EQ(display.label1, c.label1);
    EXPECT_EQ(display.label2, c.label2);
    fs::remove(path_);
  }
}

TEST_F(TestRun, ClockMovingOnLetsEmptyAndNegativeRunsFinish) {
  struct Case {
    const char* size;
    const char* writeResult;
    const char* readResult;
  };
  // The write takes 1 second and the read 3 - 1 = 2, so a size of -5 gives -5 / 1 = -5.000 and -5
  // / 2 = -2.500. The size enters the rate as it is, even though no block was moved.
  const Case cases[] = {
      {"0", "Dauer Schreiben: 12:00:01 am Rate :0.000MByte/s",
       "Dauer Lesen: 12:00:02 am Rate :0.000MByte/s"},
      {"-5", "Dauer Schreiben: 12:00:01 am Rate :-5.000MByte/s",
       "Dauer Lesen: 12:00:02 am Rate :-2.500MByte/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    RecordingDisplay display(path_, c.size);
    RunTest(display, Clock({0, 1, 1, 3}));
    EXPECT_EQ(display.label1, c.writeResult);
    EXPECT_EQ(display.label2, c.readResult);
    EXPECT_FALSE(fs::exists(path_));
  }
}

TEST_F(TestRun, ClockSetBackGivesANegativeRate) {
  RecordingDisplay display(path_, "2");
  // The write runs from 10 to 8: the rate keeps the sign, 2 / -2 = -1.000, while the duration text
  // shows the 2 seconds without it.
  RunTest(display, Clock({10, 8, 8, 9}));
  EXPECT_EQ(display.label1, "Dauer Schreiben: 12:00:02 am Rate :-1.000MByte/s");
}

TEST_F(TestRun, ExistingFileIsOverwrittenAndDeleted) {
  std::ofstream(path_) << std::string(5000, 'x');
  RecordingDisplay display(path_, "1");
  std::uintmax_t sizeAfterWrite = 0;
  // The size has to be taken while the write's result shows, because the run deletes the file
  // before it returns. Appending to the old contents would show here as 5000 bytes too many.
  display.onText = [&](const std::string& text) {
    if (text.starts_with("Dauer Schreiben")) sizeAfterWrite = fs::file_size(path_);
  };
  RunTest(display, Clock({0, 1, 1, 2}));
  EXPECT_EQ(sizeAfterWrite, kBlockBytes);
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(TestRun, ReadPhaseDivisionFailsAfterTheDelete) {
  RecordingDisplay display(path_, "2");
  // The write takes 1 second, the read 4 - 4 = 0, so only the second rate fails. The read's last
  // progress text stays because no result replaces it.
  EXPECT_THROW(RunTest(display, Clock({0, 1, 4, 4})), EZeroDivide);
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(display.label2, "Lese 1MByte");
}

// A failing step leaves the file where the run stopped, closed, and the lines as they were.
TEST_F(TestRun, FailuresLeaveTheFileWhereTheRunStopped) {
  struct Case {
    const char* why;
    std::string path;
    std::function<void(const std::string& text, const std::string& path)> fault;
    std::int32_t code;
    bool fileStays;
    const char* label1;
    const char* label2;
  };
  const std::string missing = folder_ / "fehlt/test.dat";
  const Case cases[] = {
      {"the folder does not exist", missing, nullptr, 3, false, "Label1", "Label2"},
      {"the file vanished between the phases", path_,
       [](const std::string& text, const std::string& path) {
         // The write's result shows before the file is opened again for reading, so this removal
         // makes that open fail with code 2 and the second line is never touched.
         if (text.starts_with("Dauer Schreiben")) fs::remove(path);
       },
       2, false, "Dauer Schreiben: 12:00:01 am Rate :3.000MByte/s", "Label2"},
      {"the file got shorter between the phases", path_,
       [](const std::string& text, const std::string& path) {
         // One whole block and 10 bytes remain: the first read succeeds, the second comes up short
         // and gives code 100 while its own text shows.
         if (text.starts_with("Dauer Schreiben")) fs::resize_file(path, kBlockBytes + 10);
       },
       100, true, "Dauer Schreiben: 12:00:01 am Rate :3.000MByte/s", "Lese 1MByte"},
#ifndef _WIN32
      // The open file reads to its end, but the delete finds no name left to remove.
      {"the file was removed while it was read", path_,
       [](const std::string& text, const std::string& path) {
         if (text == "Lese 2MByte") fs::remove(path);
       },
       2, false, "Dauer Schreiben: 12:00:01 am Rate :3.000MByte/s", "Lese 2MByte"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
#ifndef _WIN32
    const std::size_t descriptors = testing::OpenDescriptors();
#endif
    RecordingDisplay display(c.path, "3");
    display.onText = [&](const std::string& text) {
      // A nullptr in the table makes an empty std::function, and calling one would throw
      // std::bad_function_call.
      if (c.fault) c.fault(text, c.path);
    };
    try {
      RunTest(display, Clock({0, 1, 1, 2}));
      ADD_FAILURE() << "the run should have failed";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.IoCode, c.code);
    }
    EXPECT_EQ(fs::exists(c.path), c.fileStays);
    EXPECT_EQ(display.label1, c.label1);
    EXPECT_EQ(display.label2, c.label2);
#ifndef _WIN32
    EXPECT_EQ(testing::OpenDescriptors(), descriptors);  // the run released what it had open
#endif
    // On Windows an open handle (without delete sharing) would keep the file from going.
    std::error_code removal;
    fs::remove(c.path, removal);
    // A file that is already gone counts as no error here, so this holds for the cases where
    // nothing stays as well.
    EXPECT_FALSE(removal) << removal.message();
  }
}

#ifndef _WIN32

// The file-size limit makes the kernel refuse writes for real, the same way a full disk does.
TEST_F(TestRun, WriteFailureKeepsTheBlocksWrittenAndTheProgressText) {
  struct Case {
    const char* why;
    rlim_t limit;
    std::int32_t code;
    const char* label1;
    std::uintmax_t fileSize;
  };
  // Two blocks fit in both cases, so the third, announced as "Schreibe 2 MByte", is the one that
  // fails. The file from the first case is not removed: the second run must cut its 2.5 blocks to
  // nothing first, or it could not end with 2.
  const Case cases[] = {
      {"half a block still fits: a short write", kBlockBytes * 5 / 2, 101,
       "Schreibe 2 MByte von 5 MByte", kBlockBytes * 5 / 2},
      {"nothing fits any more", kBlockBytes * 2, 223, "Schreibe 2 MByte von 5 MByte",
       kBlockBytes * 2},
  };
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write itself fails and the run can report it.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    rlimit limit = saved;
    // Only the soft limit is lowered; with the hard limit unchanged the process may raise it again
    // afterwards.
    limit.rlim_cur = c.limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    RecordingDisplay display(path_, "5");
    try {
      RunTest(display, Clock({0, 1, 1, 2}));
      ADD_FAILURE() << "the run should have failed";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.IoCode, c.code);
    }
    // The limit holds for every file the process writes, so it is lifted before anything else
    // happens.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(display.label1, c.label1);
    EXPECT_EQ(display.label2, "Label2");
    EXPECT_EQ(fs::file_size(path_), c.fileSize);
  }
  std::signal(SIGXFSZ, SIG_DFL);
  RecordingDisplay display(path_, "2");
  RunTest(display, Clock({0, 1, 1, 2}));  // and the next run goes through
  EXPECT_FALSE(fs::exists(path_));
}
#endif

}  // namespace
}  // namespace durchsatz
