#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fuse_medium.h"
#include "tests/support/launcher.h"
#include "tests/support/loop_device.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;

using testing::Contents;
using testing::Outcome;

constexpr const char* kHeader = "run,phase,start_s,end_s,mbyte_done,mbyte_per_s\n";

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The program as a user starts it, on a folder of its own; stdout and stderr land beside.
class Outputs : public ::testing::Test {
 protected:
  Outcome Run(const std::vector<std::string>& arguments) { return launcher_.Run(arguments); }

  testing::TempFolder folder_;
  testing::TempFolder streams_;
  const testing::Launcher launcher_{DURCHSATZ_CLI, streams_.Path()};
  const std::string test_ = folder_ / "x.dat";
};

// A device, a pipe, a socket or a link to one named as an output is refused before the run:
// written into, a disk loses its partition table, a pipe without a reader hangs the program.
TEST_F(Outputs, SpecialFilesAreRefusedBeforeTheRun) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  const std::string backing = streams_ / "disk.img";
  std::string sentinel;
  while (sentinel.size() < 65536) sentinel += "Partitionstabelle des Nutzers ";
  sentinel.resize(65536);  // whole sectors, all of them the device's
  { std::ofstream(backing, std::ios::binary) << sentinel; }
  const testing::LoopDevice disk(backing);
  ASSERT_EQ(disk.Error(), "");
  const std::string diskLink = folder_ / "platte.svg";
  fs::create_symlink(disk.Path(), diskLink);
  const std::string pipe = folder_ / "rohr.csv";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Opened for reading first: the old code's open for writing would not wait, but write.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::string socketPath = folder_ / "dose.csv";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::vector<std::string> before = NamesIn(folder_.Path());

  struct Case {
    std::string option, path, said;
  };
  const std::string only = "; Ausgaben schreibt Durchsatz nur in gewöhnliche Dateien.";
  const Case cases[] = {
      {"--plot", disk.Path(), "Die Datei „" + disk.Path() + "“ (--plot) ist ein Gerät" + only},
      {"--trace", disk.Path(), "(--trace) ist ein Gerät" + only},
      {"--plot", diskLink,
       "„" + diskLink + "“ (--plot) ist ein Verweis auf ein Gerät (" + disk.Path() + ")" + only},
      {"--trace", "/dev/full", "(--trace) ist ein Gerät" + only},
      {"--trace", pipe, "(--trace) ist eine benannte Pipe (FIFO)" + only},
      {"--plot", socketPath, "(--plot) ist ein Socket" + only},
      // New names there would be files in memory or settings of the kernel, not on a medium.
      {"--plot", "/dev/durchsatz-kein-geraet.svg",
       "(--plot) läge im Geräteordner, im Arbeitsspeicher statt auf einem Datenträger" + only},
      {"--trace", "/proc/durchsatz.csv",
       "(--trace) läge auf einem Dateisystem des Kernels (wie /proc oder /sys)" + only},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.path);
    const Outcome outcome = Run({c.option, c.path, test_, "3"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(NamesIn(folder_.Path()), before) << "no test file, no temporary file";
    if (c.path.starts_with("/dev/durchsatz")) {
      EXPECT_FALSE(fs::exists(c.path));
    }
  }
  char received[16];
  EXPECT_LT(read(reader, received, sizeof received), 1) << "nothing went into the pipe";
  close(reader);
  close(listener);
  EXPECT_TRUE(disk.Read(sentinel.size()) == sentinel) << disk.Read(80);
  EXPECT_TRUE(Contents(backing) == sentinel);
}

// An output under the test file's name would be overwritten by the test or stand in its
// place afterwards; so would one under a further file's name of a test that needs several.
TEST_F(Outputs, TheTestFilesNamesAreRefusedHoweverSpelt) {
  fs::create_directory(folder_ / "unter");
  const std::string alias = streams_ / "derselbe-ordner";
  fs::create_directory_symlink(folder_.Path(), alias);
  const std::string spelt = folder_.Path().string();
  struct Case {
    std::string option, path, said;
  };
  const std::string own = "; eine Ausgabe braucht einen eigenen Namen.";
  const std::string itself = "ist die Testdatei „" + test_ + "“" + own;
  const std::string second =
      "ist „" + test_ + ".2“, die 2. Datei eines Tests auf „" + test_ + "“, der mehr";
  const Case cases[] = {
      {"--plot", test_, "Die Datei „" + test_ + "“ (--plot) " + itself},
      {"--trace", spelt + "/./x.dat", "(--trace) " + itself},
      {"--trace", spelt + "/unter/../x.dat", "(--trace) " + itself},
      {"--plot", spelt + "//x.dat", "(--plot) " + itself},
      {"--plot", alias + "/x.dat", "„" + alias + "/x.dat“ (--plot) " + itself},
      {"--trace", test_ + ".2", "(--trace) " + second},
      {"--plot", alias + "/x.dat.12", "(--plot) ist „" + test_ + ".12“, die 12. Datei"},
  };
  const std::vector<std::string> before = NamesIn(folder_.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.path);
    const Outcome outcome = Run({c.option, c.path, test_, "3"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_EQ(NamesIn(folder_.Path()), before) << "no test file, no temporary file";
    fs::remove(test_);
  }
  // A trace that could be written is removed again with the refused picture.
  const Outcome both =
      Run({"--trace", folder_ / "gut.csv", "--plot", alias + "/x.dat", test_, "3"});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_NE(both.err.find(itself), std::string::npos) << both.err;
  EXPECT_EQ(NamesIn(folder_.Path()), before);
  // An empty file at the test path is used as a new one, and still no output takes it.
  { std::ofstream{test_}; }
  const Outcome outcome = Run({"--trace", alias + "/x.dat", test_, "3"});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.err.find(itself), std::string::npos) << outcome.err;
  EXPECT_EQ(fs::file_size(test_), 0u);
  // Names that only look alike are outputs like any other.
  const std::string beside = test_ + ".1";
  EXPECT_EQ(Run({"--trace", beside, "--plot", test_ + ".02", test_, "3"}).exitCode, 0);
  EXPECT_TRUE(Contents(beside).starts_with(kHeader));
}

// On a FAT stick "X.DAT" is "x.dat". fusefat numbers a file anew under each name it is
// looked up by, so only the name tells.
TEST_F(Outputs, ACaseFoldingFileSystemsOtherSpellingIsTheTestFile) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  const std::string image = streams_ / "stick.img";
  ASSERT_EQ(std::system(("truncate -s 40M " + testing::Quoted(image) + " && mkfs.vfat " +
                         testing::Quoted(image) + " >/dev/null")
                            .c_str()),
            0);
  const testing::FuseMedium stick("/usr/bin/fusefat", {"-o", "rw+", image});
  ASSERT_EQ(stick.Error(), "");
  const Outcome outcome = Run({"--plot", stick / "X.DAT", stick / "x.dat", "3"});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.err.find("(--plot) ist die Testdatei „" + stick / "x.dat" + "“"),
            std::string::npos)
      << outcome.err;
  EXPECT_TRUE(fs::is_empty(stick.Path()));
  EXPECT_EQ(Run({"--plot", stick / "Y.SVG", stick / "x.dat", "3"}).exitCode, 0);
  EXPECT_EQ(NamesIn(stick.Path()), (std::vector<std::string>{"Y.SVG"}));
}

// A caller may start the program with a standard stream closed. The first file the program
// opens would take its number, and the console's lines would go into that file.
TEST_F(Outputs, AClosedStandardStreamTakesNoFileOfOurs) {
  struct Case {
    const char* name;
    std::vector<int> closed;
  };
  const Case cases[] = {
      {"stdout", {1}},
      {"stderr", {2}},
      {"all three", {0, 1, 2}},
  };
  const std::string trace = folder_ / "t.csv";
  const std::string plot = folder_ / "p.svg";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> closed = c.closed;
    testing::Launch launch{
        {"--trace", trace, "--plot", plot, "--access", "random", "--seconds", "0.2", test_, "3"}};
    launch.beforeExec = [closed] {
      for (int stream : closed) close(stream);
    };
    const Outcome outcome = launcher_.Run(launch);
    if (closed.back() == 2 && closed.size() == 1) {
      EXPECT_NE(outcome.out.find("RND1M Q1T1 Lesen: "), std::string::npos) << outcome.out;
    } else {
      EXPECT_EQ(outcome.exitCode, 1) << "the results could not be written";
    }
    const std::string csv = Contents(trace);
    EXPECT_TRUE(csv.starts_with(kHeader)) << csv.substr(0, 200);
    EXPECT_EQ(csv.find("MByte/s"), std::string::npos) << csv.substr(0, 200);
    EXPECT_EQ(std::system(("xmllint --noout " + testing::Quoted(plot)).c_str()), 0);
    EXPECT_EQ(NamesIn(folder_.Path()), (std::vector<std::string>{"p.svg", "t.csv"}));
  }
}

// Written where the caller's stream stands, after the result lines on a redirected stdout
// (the old code replaced that file with the trace). A regular file named as an output is
// replaced whole and keeps its permissions.
TEST_F(Outputs, StdoutIsWrittenIntoAndAFileReplaced) {
  const std::string old = folder_ / "alt.svg";
  { std::ofstream(old) << "alt\n"; }
  ASSERT_EQ(chmod(old.c_str(), 0640), 0);
  const Outcome shown = Run({"--trace", "/dev/stdout", "--plot", old, test_, "3"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_TRUE(shown.out.starts_with("Dauer Schreiben: ")) << shown.out;
  EXPECT_NE(shown.out.find("\nDauer Lesen: "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\n" + std::string(kHeader)), std::string::npos) << shown.out;
  EXPECT_TRUE(Contents(old).starts_with("<?xml")) << Contents(old).substr(0, 80);
  EXPECT_EQ(fs::status(old).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(NamesIn(folder_.Path()), (std::vector<std::string>{"alt.svg"}));
}

}  // namespace
}  // namespace durchsatz
