// The test file is the run's own from the open to the delete. Each case here is brought
// about as another user or program would: links planted by a second user in a shared
// folder, a file put at the path between the check and the open, a medium unmounted lazily,
// a file moved onto the path while the run reads. Where the gap between two of the program's
// steps is too short to hit, strace holds the program's next call for a while, and the test
// acts once strace has shown that call's start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/command_line_test.h"
#include "tests/support/launcher.h"
#include "tests/support/shell_words.h"
#include "tests/support/stick_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using testing::Contents;
using testing::Outcome;
using testing::Quoted;

const std::regex kResultLines(
    "Dauer Schreiben: [^\n]+ Rate :[0-9.]+MByte/s\nDauer Lesen: [^\n]+ Rate :[0-9.]+MByte/s\n");

// Waits for a condition, polling, for at most a minute.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const struct timespec pause { 0, 2000000 };
    nanosleep(&pause, nullptr);
  }
  return true;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// A command as the second user, nobody, who owns nothing the test's root owns.
bool AsNobody(const std::string& command) {
  return Shell("setpriv --reuid=nobody --regid=nogroup --clear-groups -- sh -c " + Quoted(command));
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class OwnFile : public testing::CommandLineTest {
 protected:
  void SetUp() override { ASSERT_EQ(testing::WhyNotRoot(), ""); }

  // The program through strace, which delays each of `call` that touches one of `paths` by
  // two seconds and logs its start, before the delay, into `log`.
  testing::Launch Held(std::vector<std::string> arguments, const std::string& call,
                       const std::vector<std::string>& paths) const {
    return Held(std::move(arguments), call, paths, log_);
  }
  testing::Launch Held(std::vector<std::string> arguments, const std::string& call,
                       const std::vector<std::string>& paths, const std::string& log) const {
    std::vector<std::string> through{"strace",
                                     "-f",
                                     "-qq",
                                     "-o",
                                     log,
                                     "-e",
                                     "signal=none",
                                     "-e",
                                     "trace=" + call,
                                     "-e",
                                     "inject=" + call + ":delay_enter=2000000"};
    for (const std::string& path : paths) through.insert(through.end(), {"-P", path});
    return {.arguments = std::move(arguments),
            .environment = {{"ASAN_OPTIONS", "detect_leaks=0"}},
            .through = std::move(through)};
  }

  // Waits until strace has logged the start of a call whose line matches.
  bool CallStarted(const std::regex& line) const { return CallStarted(line, log_); }
  bool CallStarted(const std::regex& line, const std::string& log) const {
    return WaitFor([&] {
      std::istringstream lines(Contents(log));
      for (std::string text; std::getline(lines, text);) {
        if (std::regex_search(text, line)) return true;
      }
      return false;
    });
  }

  const std::string log_ = folder_ / "strace.log";
};

// Another user may put a link into a folder everyone may write to (/tmp): followed by a
// run as root, it makes or fills a file of root's wherever it points.
TEST_F(OwnFile, LinksPlantedByAnotherUserAreRefusedBeforeAnythingIsOpened) {
  fs::permissions(folder_.Path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string shared = folder_ / "geteilt";
  const std::string own = folder_ / "privat";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  fs::create_directory(own);
  struct Case {
    const char* why;
    std::string target;                   // where the link leads
    std::optional<std::string> contents;  // of the target; std::nullopt: none there
    bool overwrite;
  };
  const Case cases[] = {
      {"a link to nothing would make the file it names", own + "/nirgends.bin", std::nullopt,
       false},
      {"a link to an empty file would fill it", own + "/leer.txt", "", false},
      {"--overwrite lets no link through to a user's file", own + "/nutzer.txt", "Nutzerdaten",
       true},
      {"a link may lead into /proc", "/proc/version", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string link = shared + "/d.dat";
    fs::remove(link);
    if (c.contents) std::ofstream(c.target) << *c.contents;
    ASSERT_TRUE(AsNobody("ln -s " + Quoted(c.target) + " " + Quoted(link)));
    std::vector<std::string> arguments{link, "3"};
    if (c.overwrite) arguments.insert(arguments.begin(), "--overwrite");
    const Outcome outcome =
        launcher_.Run({.arguments = arguments,
                       .environment = {{"ASAN_OPTIONS", "detect_leaks=0"}},  // under ptrace
                       .through = {"strace", "-f", "-qq", "-e",
                                   "trace=open,openat,openat2,creat,truncate", "-o", log_}});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, "durchsatz-cli: „" + link +
                               "“ ist eine Verknüpfung; Durchsatz folgt keiner Verknüpfung.\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Contents(log_).find("d.dat"), std::string::npos) << Contents(log_);
    EXPECT_EQ(fs::read_symlink(link), c.target);
    if (c.target.starts_with("/proc")) continue;
    if (c.contents) {
      EXPECT_EQ(Contents(c.target), *c.contents);
    } else {
      EXPECT_FALSE(fs::exists(c.target));
    }
  }
}

// Cut and deleted under one name, a file with a second name would keep the test's data
// there, and with --overwrite the user's data would be gone under both.
TEST_F(OwnFile, AFileWithASecondNameIsNotTaken) {
  fs::permissions(folder_.Path(), fs::perms::all | fs::perms::sticky_bit);
  struct Case {
    const char* why;
    const char* contents;
    bool overwrite;
  };
  const Case cases[] = {
      {"an empty file would fill up under its other name", "", false},
      {"--overwrite would destroy the data under the other name", "Nutzerdaten", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string user = folder_ / "nutzer.txt";
    const std::string path = folder_ / "h.dat";
    fs::remove(user);
    fs::remove(path);
    ASSERT_TRUE(AsNobody("printf %s " + Quoted(c.contents) + " >" + Quoted(user) + " && ln " +
                         Quoted(user) + " " + Quoted(path)));
    std::vector<std::string> arguments{path, "3"};
    if (c.overwrite) arguments.insert(arguments.begin(), "--overwrite");
    const Outcome outcome = launcher_.Run(arguments);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "durchsatz-cli: " + path +
                               ": Die Datei hat noch einen anderen Namen (harte Verknüpfung); "
                               "Durchsatz überschreibt sie nicht.\n");
    // Compared whole but not printed: the fault leaves megabytes of zeros.
    EXPECT_TRUE(Contents(user) == c.contents) << fs::file_size(user) << " bytes";
    EXPECT_TRUE(Contents(path) == c.contents) << fs::file_size(path) << " bytes";
  }
}

// Between the look at the path and the open, another program writes a line there: the run
// must not cut, overwrite and delete it. Two runs started together on one path meet the same.
TEST_F(OwnFile, AFileThatAppearsAfterTheCheckIsLeftAlone) {
  const std::string path = folder_ / "test.dat";
  const pid_t run = launcher_.Start(Held({path, "3"}, "openat", {path, folder_.Path()}));
  ASSERT_TRUE(CallStarted(std::regex("openat\\(.*O_CREAT"))) << Contents(log_);
  std::ofstream(path) << "eine Zeile von nebenan\n";
  const Outcome outcome = launcher_.Wait(run);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "durchsatz-cli: " + path +
                             ": Die Datei hat sich seit der Prüfung verändert; Durchsatz lässt "
                             "sie unberührt.\n");
  EXPECT_EQ(Contents(path), "eine Zeile von nebenan\n");
}

// Two runs on one path, both past their look at it before either creates the file: the one
// that creates it first has it, the other ends without touching it. The first is held at each
// open and each read, so that its file is there long before and long after the second's
// create.
TEST_F(OwnFile, TwoRunsStartedTogetherShareNoFile) {
  const std::string path = folder_ / "test.dat";
  const testing::TempFolder otherOutput;
  const testing::Launcher other{DURCHSATZ_CLI, otherOutput.Path()};
  const std::string otherLog = otherOutput / "strace.log";
  const std::regex create("openat\\(.*O_CREAT");
  const pid_t first = launcher_.Start(Held({path, "3"}, "openat,read", {path, folder_.Path()}));
  ASSERT_TRUE(CallStarted(create)) << Contents(log_);
  const pid_t second = other.Start(Held({path, "3"}, "openat", {path, folder_.Path()}, otherLog));
  ASSERT_TRUE(CallStarted(create, otherLog)) << Contents(otherLog);
  const Outcome outcomes[] = {launcher_.Wait(first), other.Wait(second)};
  const std::string refused = "durchsatz-cli: " + path +
                              ": Die Datei hat sich seit der Prüfung verändert; Durchsatz lässt "
                              "sie unberührt.\n";
  EXPECT_EQ(outcomes[0].exitCode, 0) << outcomes[0].err;
  EXPECT_TRUE(std::regex_match(outcomes[0].out, kResultLines)) << outcomes[0].out;
  EXPECT_EQ(outcomes[1].exitCode, 1);
  EXPECT_EQ(outcomes[1].err, refused);
  EXPECT_EQ(outcomes[1].out, "");
  EXPECT_FALSE(fs::exists(path));
}

// While the run reads, a user moves a file of theirs onto the test file's name: the run's
// own file is gone with that, and the user's must stay.
// The first run has made its file and not yet written to it: the second finds an empty file,
// which the rules allow, and must still leave it to the run that holds it.
TEST_F(OwnFile, ARunsNewEmptyFileIsNotTakenOverByAnother) {
  const std::string path = folder_ / "test.dat";
  const testing::TempFolder otherOutput;
  const testing::Launcher other{DURCHSATZ_CLI, otherOutput.Path()};
  const pid_t first = launcher_.Start(Held({path, "3"}, "write", {path}));
  ASSERT_TRUE(CallStarted(std::regex("^[0-9]+ +write\\("))) << Contents(log_);
  ASSERT_EQ(fs::file_size(path), 0u);
  const Outcome second = other.Run(std::vector<std::string>{path, "3"});
  const Outcome outcome = launcher_.Wait(first);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.err, "durchsatz-cli: " + path +
                            ": Ein anderer Lauf benutzt die Datei gerade; Durchsatz lässt sie "
                            "unberührt.\n");
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(std::regex_match(outcome.out, kResultLines)) << outcome.out;
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(OwnFile, AFileMovedOntoThePathWhileReadingIsLeftAlone) {
  const std::string path = folder_ / "test.dat";
  const std::string user = folder_ / "nutzer.txt";
  std::ofstream(user) << "Nutzerdaten";
  const pid_t run = launcher_.Start(Held({path, "2"}, "read", {path}));
  ASSERT_TRUE(CallStarted(std::regex("^[0-9]+ +read\\("))) << Contents(log_);
  fs::rename(user, path);
  const Outcome outcome = launcher_.Wait(run);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "durchsatz-cli: " + path +
                             ": Unter dem Namen der Testdatei liegt jetzt eine andere Datei; sie "
                             "bleibt unberührt.\n");
  EXPECT_EQ(Contents(path), "Nutzerdaten");
}

// A real medium, an ext4 image on a loop device, unmounted lazily between the phases (as a
// desktop does when a stick is pulled or the user ejects it during a run): the run goes on
// with the file on the detached medium and removes it there, so nothing stays on it.
TEST_F(OwnFile, ALazilyUnmountedMediumKeepsTheRunsFileOnIt) {
  const std::string image = folder_ / "medium.img";
  const std::string mount = folder_ / "medium";
  fs::create_directory(mount);
  ASSERT_TRUE(Shell("truncate -s 32M " + Quoted(image) + " && mkfs.ext4 -q -F " + Quoted(image) +
                    " && mount -o loop " + Quoted(image) + " " + Quoted(mount)));
  const std::string path = mount + "/test.dat";
  const pid_t run = launcher_.Start(Held({path, "3"}, "openat", {path, mount}));
  // The read phase's open, which comes after the write phase's close.
  const bool reopening = CallStarted(std::regex("openat\\(.*test\\.dat\", O_RDWR(?!.*O_CREAT)"));
  Shell("umount -l " + Quoted(mount));
  const Outcome outcome = launcher_.Wait(run);
  ASSERT_TRUE(reopening) << Contents(log_);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(std::regex_match(outcome.out, kResultLines)) << outcome.out;
  EXPECT_EQ(Names(mount), std::set<std::string>{});
  ASSERT_TRUE(Shell("mount -o loop " + Quoted(image) + " " + Quoted(mount)));
  EXPECT_EQ(Names(mount), std::set<std::string>{"lost+found"});
  Shell("umount " + Quoted(mount));
}

// A test over several files on a stick that is unmounted lazily after the first: the next
// file must go onto the stick with the first, not into the empty folder the stick was
// mounted on, which lies on another disk.
TEST_F(OwnFile, FurtherFilesFollowTheFirstOntoALazilyUnmountedMedium) {
  testing::StickMedium stick({.CapacityMib = 64, .FileLimit = 2 * 1048576});
  ASSERT_EQ(stick.Error(), "");
  const std::string mount = stick.Path().string();
  const std::string path = stick / "test.dat";
  const pid_t run = launcher_.Start(Held({path, "5"}, "openat", {path + ".2", mount}));
  const bool secondFile = CallStarted(std::regex("openat\\(.*test\\.dat\\.2\""));
  Shell("umount -l " + Quoted(mount));
  const Outcome outcome = launcher_.Wait(run);
  ASSERT_TRUE(secondFile) << Contents(log_);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(std::regex_match(outcome.out, kResultLines)) << outcome.out;
  EXPECT_EQ(Names(mount), std::set<std::string>{});
}

// The stick is unmounted lazily and then pulled while the run waits to read: its file cannot
// be removed any more, and the run says where it stays instead of claiming it gone.
TEST_F(OwnFile, AFileOnAPulledMediumIsSaidToStayThere) {
  testing::StickMedium stick({.CapacityMib = 64, .FileLimit = 64 * 1048576});
  ASSERT_EQ(stick.Error(), "");
  const std::string mount = stick.Path().string();
  const std::string path = stick / "test.dat";
  const pid_t run = launcher_.Start(Held({path, "3"}, "openat", {path, mount}));
  const bool reopening = CallStarted(std::regex("openat\\(.*test\\.dat\", O_RDWR(?!.*O_CREAT)"));
  Shell("umount -l " + Quoted(mount));
  stick.Pull();
  const Outcome outcome = launcher_.Wait(run);
  ASSERT_TRUE(reopening) << Contents(log_);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("durchsatz-cli: " + path +
                             ": Die Testdatei liegt noch auf dem ausgehängten Datenträger ("),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.err.find("wieder gelöscht"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace durchsatz
