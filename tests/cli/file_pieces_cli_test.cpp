#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/support/command_line_test.h"
#include "tests/support/launcher.h"
#include "tests/support/stick_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Contents;
using testing::Outcome;
using testing::Quoted;
using testing::StickShape;

constexpr std::uint64_t kMiB = 1048576;
// As FAT32's 4 GiB - 1 byte, in small: three whole blocks and a block less one byte, so that
// the fourth block's write comes back short and the next one "file too large".
constexpr std::uint64_t kFatLikeLimit = 4 * kMiB - 1;
constexpr timespec kTenthOfASecond{0, 100000000};

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The program as a user starts it (tests/support/command_line_test.h).
class FilePieces : public testing::CommandLineTest {
 protected:
  json RunJson(std::vector<std::string> arguments, int exitCode) {
    arguments.insert(arguments.begin(), "--json");
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.exitCode, exitCode) << outcome.err;
    return json::parse(outcome.out);
  }

  // Starts the program, sends `signal` after `pause` and returns its exit code.
  int StoppedAfter(const timespec& pause, int signal, const std::vector<std::string>& arguments) {
    const pid_t pid = launcher_.Start({arguments});
    nanosleep(&pause, nullptr);
    kill(pid, signal);
    return launcher_.Wait(pid).exitCode;
  }
};

TEST_F(FilePieces, VerifyOverSeveralFilesFindsEverySectorIntact) {
  struct Case {
    std::uint64_t fileLimit;
    int queueDepth;
    int files;  // for 10 blocks
  };
  const Case cases[] = {
      {kFatLikeLimit, 1, 4},  // short write, then "file too large"
      {kFatLikeLimit, 4, 4},  // the same with requests in flight beyond the limit
      {4 * kMiB, 1, 3},       // "file too large" right at a block's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileLimit) + " bytes, queue " + std::to_string(c.queueDepth));
    testing::StickMedium stick({64, c.fileLimit, 0, 0});
    ASSERT_EQ(stick.Error(), "");
    const json report =
        RunJson({"--verify", "--queue", std::to_string(c.queueDepth), stick / "test.dat", "10"}, 0);
    EXPECT_EQ(report["files"], c.files);
    EXPECT_TRUE(report["error"].is_null()) << report["error"];
    EXPECT_EQ(report["verify"]["intact_bytes"], 10 * kMiB) << report["verify"];
    EXPECT_GT(report["runs"][0]["write"]["mib_per_s"].get<double>(), 0);
    EXPECT_TRUE(NamesIn(stick.Path()).empty());
  }
}

TEST_F(FilePieces, PlainRunTakesSeveralFilesAndPrintsItsTwoLines) {
  testing::StickMedium stick({64, kFatLikeLimit, 0, 0});
  ASSERT_EQ(stick.Error(), "");
  const Outcome outcome = Run({stick / "test.dat", "10"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.starts_with("Dauer Schreiben: ")) << outcome.out;
  EXPECT_NE(outcome.out.find("\nDauer Lesen: "), std::string::npos) << outcome.out;
  EXPECT_TRUE(NamesIn(stick.Path()).empty());
}

// The counterfeit keeps 12 of its 32 MiB: the files take 3 MiB of clusters each, so the
// fifth file's land on the first file's and the sixth's on the second's first block. Only
// offsets that run on across the files tell that from damage.
TEST_F(FilePieces, ACounterfeitThatWrapsAcrossFilesIsFoundOverwritten) {
  testing::StickMedium stick({32, kFatLikeLimit, 12, 0});
  ASSERT_EQ(stick.Error(), "");
  const json report = RunJson({"--verify", stick / "test.dat", "16"}, 3);
  EXPECT_EQ(report["files"], 6);
  const json& verify = report["verify"];
  EXPECT_EQ(verify["overwritten_bytes"], 4 * kMiB) << verify;
  EXPECT_EQ(verify["intact_bytes"], 12 * kMiB) << verify;
  EXPECT_EQ(verify["lost_bytes"], 0) << verify;
  EXPECT_EQ(verify["first_bad_offset"], 0) << verify;
  EXPECT_TRUE(NamesIn(stick.Path()).empty());
}

TEST_F(FilePieces, FreeFillsTheStickLessItsReserve) {
  testing::StickMedium stick({32, kFatLikeLimit, 0, 0});
  ASSERT_EQ(stick.Error(), "");
  // 32 MiB less 1 % is 31 whole blocks, three a file.
  const json report = RunJson({"--verify", stick / "test.dat", "frei"}, 0);
  EXPECT_EQ(report["size_mib"], 31);
  EXPECT_EQ(report["files"], 11);
  EXPECT_EQ(report["verify"]["intact_bytes"], 31 * kMiB) << report["verify"];
  EXPECT_TRUE(NamesIn(stick.Path()).empty());
}

TEST_F(FilePieces, AFullStickOrAStopLeavesNoFile) {
  {
    SCOPED_TRACE("full");
    testing::StickMedium stick({16, kFatLikeLimit, 0, 0});
    ASSERT_EQ(stick.Error(), "");
    const Outcome outcome = Run({stick / "test.dat", "20"});
    EXPECT_EQ(outcome.exitCode, 1);
    // The medium is full; no file stopped at its limit.
    EXPECT_EQ(outcome.err.find("Dateisystem erlaubt"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("Die 6 angelegten Testdateien wurden wieder gelöscht."),
              std::string::npos)
        << outcome.err;
    EXPECT_TRUE(NamesIn(stick.Path()).empty());
  }
  struct Case {
    int signal, exitCode;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    SCOPED_TRACE(c.signal);
    // 24 MByte at 8 MB/s: three seconds, stopped in the third or fourth file.
    testing::StickMedium stick({64, kFatLikeLimit, 0, 8});
    ASSERT_EQ(stick.Error(), "");
    EXPECT_EQ(StoppedAfter({1, 500000000}, c.signal, {stick / "test.dat", "24"}), c.exitCode);
    EXPECT_TRUE(NamesIn(stick.Path()).empty()) << Contents(err_);
  }
}

TEST_F(FilePieces, ALimitThatNoNumberOfFilesServesIsNamed) {
  testing::StickMedium stick({16, 512 * 1024, 0, 0});
  ASSERT_EQ(stick.Error(), "");
  const Outcome outcome = Run({stick / "test.dat", "4"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("Das Dateisystem erlaubt Dateien bis 524.288 Bytes; ein Block "
                             "braucht 1.048.576 Bytes"),
            std::string::npos)
      << outcome.err;
  EXPECT_TRUE(NamesIn(stick.Path()).empty());
}

TEST_F(FilePieces, AFurtherFileThatHoldsDataIsTakenOnlyWhenAllowed) {
  struct Case {
    bool overwrite;
    int exitCode;
    std::set<std::string> left;
  };
  const Case cases[] = {
      {false, 1, {"test.dat.2"}},
      {true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overwrite);
    testing::StickMedium stick({64, kFatLikeLimit, 0, 0});
    ASSERT_EQ(stick.Error(), "");
    std::ofstream(stick / "test.dat.2") << "someone's notes";
    std::vector<std::string> arguments{stick / "test.dat", "10"};
    if (c.overwrite) arguments.insert(arguments.begin(), "--overwrite");
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_EQ(NamesIn(stick.Path()), c.left);
    if (c.overwrite) continue;
    EXPECT_NE(outcome.err.find("Das Dateisystem erlaubt Dateien bis 3 MByte, und " +
                               stick / "test.dat.2" + " enthält schon Daten"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(Contents(stick / "test.dat.2"), "someone's notes");
  }
}

// Where the limit is known beforehand, so is the number of files, and a further name that
// holds data is refused before anything is written, as the test file itself would be. A FAT32
// image under fusefat (2,047 MByte a file there): 2,100 MByte take two files.
TEST_F(FilePieces, AFurtherNameWithDataIsRefusedBeforeTheRunWhereTheLimitIsKnown) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  const std::string image = folder_ / "stick.img";
  const std::string stick = folder_ / "stick";
  fs::create_directory(stick);
  const std::string make = "truncate -s 40M " + image + " && mkfs.vfat -F 32 " + image +
                           " >/dev/null && fusefat -o rw+ " + image + " " + stick +
                           " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << "dosfstools and fusefat: scripts/install-deps test";
  std::ofstream(stick + "/test.dat.2") << "someone's notes";
  const Outcome outcome = Run({stick + "/test.dat", "2100"});
  EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
  EXPECT_NE(outcome.err.find(stick + "/test.dat.2: Die Datei enthält schon Daten (15 Bytes)"),
            std::string::npos)
      << outcome.err;
  EXPECT_FALSE(fs::exists(stick + "/test.dat"));
  EXPECT_EQ(Contents(stick + "/test.dat.2"), "someone's notes");
  std::system(("fusermount3 -u " + stick).c_str());
}

// A stick whose files stop at 10 MiB, found by writing: the time-based phases run over the
// files laid out beside each other, as the run once over the file does, and leave none.
constexpr std::uint64_t kTenMib = 10 * kMiB;

TEST_F(FilePieces, TimeBasedPhasesRunOverSeveralFiles) {
  struct Case {
    std::vector<std::string> options;
    std::string size;
    int files;
    std::size_t phases;
    std::int64_t writesEach;  // the requests of each write phase that runs once over the file
  };
  const Case cases[] = {
      {{"--seconds", "0.5"}, "frei", 7, 2, 0},  // 64 MiB less 1 %: 63 MByte
      {{"--access", "random", "--block", "4K", "--seconds", "0.5"}, "35", 4, 2, 0},
      {{"--access", "random", "--block", "4K", "--threads", "3", "--queue", "4", "--mix", "70",
        "--seconds", "0.3"},
       "25",
       3,
       3,
       0},
      {{"--block", "64K", "--queue", "4"}, "25", 3, 2, 25 * 16},  // sequential, once over it
      {{"--profile", "--runs", "1", "--seconds", "0.1"}, "35", 4, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front() + " … " + c.size);
    testing::StickMedium stick({64, kTenMib, 0, 0});
    ASSERT_EQ(stick.Error(), "");
    std::vector<std::string> arguments = c.options;
    arguments.push_back(stick / "test.dat");
    arguments.push_back(c.size);
    const json report = RunJson(arguments, 0);
    EXPECT_TRUE(report["error"].is_null()) << report["error"];
    EXPECT_EQ(report["files"], c.files);
    const json& phases = report[report.contains("profile") ? "profile" : "phases"];
    EXPECT_EQ(phases.size(), c.phases);
    for (const json& phase : phases) {
      SCOPED_TRACE(phase["name"].get<std::string>());
      EXPECT_GT(phase["mib_per_s"].get<double>(), 0);
      if (c.writesEach != 0 && phase["mix_read_percent"] == 0) {
        EXPECT_EQ(phase["writes"], c.writesEach);
      }
    }
    EXPECT_TRUE(NamesIn(stick.Path()).empty());
  }
}

// A block larger than one file may grow cannot be served by any number of files: said as soon
// as the first file stops growing, in the words the run once over the file uses, and that
// one file removed.
TEST_F(FilePieces, ATimeBasedBlockLargerThanAFileIsNamed) {
  testing::StickMedium stick({64, kTenMib, 0, 0});
  ASSERT_EQ(stick.Error(), "");
  const Outcome outcome = Run({"--block", "16M", "--seconds", "0.1", stick / "test.dat", "40"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find(stick / "test.dat" +
                             ": E/A-Fehler 223. (Das Dateisystem erlaubt Dateien bis 10 MByte; ein "
                             "Block braucht 16.777.216 Bytes)"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("Die angelegte Testdatei wurde wieder gelöscht."), std::string::npos)
      << outcome.err;
  EXPECT_TRUE(NamesIn(stick.Path()).empty());
}

// A further name that holds data stops the lay-out there, as it stops the run once over the
// file; the user's file stays as it was.
TEST_F(FilePieces, ATimeBasedLayOutLeavesAFurtherFileWithData) {
  testing::StickMedium stick({64, kTenMib, 0, 0});
  ASSERT_EQ(stick.Error(), "");
  std::ofstream(stick / "test.dat.2") << "someone's notes";
  const Outcome outcome = Run({"--access", "random", "--seconds", "0.2", stick / "test.dat", "25"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("Das Dateisystem erlaubt Dateien bis 10 MByte, und " +
                             stick / "test.dat.2" + " enthält schon Daten"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(NamesIn(stick.Path()), std::set<std::string>{"test.dat.2"});
  EXPECT_EQ(Contents(stick / "test.dat.2"), "someone's notes");
}

// A stop in the middle of a random phase over four files removes all four.
TEST_F(FilePieces, AStoppedTimeBasedRunOverSeveralFilesLeavesNone) {
  struct Case {
    int signal, exitCode;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    SCOPED_TRACE(c.signal);
    testing::StickMedium stick({64, kTenMib, 0, 0});
    ASSERT_EQ(stick.Error(), "");
    const pid_t pid = launcher_.Start(
        {{"--access", "random", "--block", "4K", "--seconds", "60", stick / "test.dat", "35"}});
    // The last file is there once the lay-out reaches it; the phases follow at once.
    for (int i = 0; i < 300 && !fs::exists(stick / "test.dat.4"); ++i) {
      nanosleep(&kTenthOfASecond, nullptr);
    }
    if (!fs::exists(stick / "test.dat.4")) {
      kill(pid, SIGKILL);
      launcher_.Wait(pid);
      ADD_FAILURE() << "no fourth file: " << Contents(err_);
      continue;
    }
    const timespec phaseUnderWay{1, 0};
    nanosleep(&phaseUnderWay, nullptr);
    kill(pid, c.signal);
    EXPECT_EQ(launcher_.Wait(pid).exitCode, c.exitCode) << Contents(err_);
    EXPECT_TRUE(NamesIn(stick.Path()).empty()) << Contents(err_);
  }
}

TEST_F(FilePieces, TheTraceRunsOverTheWholeSize) {
  testing::StickMedium stick({64, kFatLikeLimit, 0, 0});
  ASSERT_EQ(stick.Error(), "");
  const std::string trace = folder_ / "verlauf.csv";
  const Outcome outcome = Run({"--trace", trace, stick / "test.dat", "10"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string csv = Contents(trace);
  for (const char* phase : {"write", "read"}) {
    SCOPED_TRACE(phase);
    const std::string row = std::string(",") + phase + ",";
    const std::size_t last = csv.rfind(row);
    ASSERT_NE(last, std::string::npos) << csv;
    const std::string line = csv.substr(last, csv.find('\n', last) - last);
    EXPECT_NE(line.find(",10,"), std::string::npos) << line;  // every MByte of all four files
  }
}

}  // namespace
}  // namespace durchsatz
