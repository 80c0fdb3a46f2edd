#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_line_test.h"
#include "tests/support/launcher.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"
#include "tests/support/uring_allowed.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::Contents;
using testing::Outcome;

// The kernel answers io_uring_setup with EPERM, as under a container's seccomp profile.
void RefuseUring() {
  // The jumps count instructions to skip, so they must be recounted if one is inserted. A matching
  // architecture skips the first "allow"; another one is let through, because system call numbers
  // mean something only per architecture. Then io_uring_setup falls through to EPERM, and other
  // calls skip that to the last "allow".
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_setup, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  // Without no_new_privs the kernel refuses a filter from an unprivileged process, so this order
  // matters. A filter outlives exec and can't be taken off again, so this belongs in the child,
  // not in the test process.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    // Better a strange exit code than a run with io_uring still allowed. _exit leaves out the exit
    // handlers and buffered output inherited from the test process.
    _exit(126);
  }
}

// The program as a user starts it (tests/support/command_line_test.h), io_uring refused if asked.
class Queue : public testing::CommandLineTest {
 protected:
  pid_t Start(const std::vector<std::string>& arguments, bool refuseUring = false) {
    // Both arms of the conditional need one type, hence the spelled-out empty function for the
    // plain case.
    return launcher_.Start({.arguments = arguments,
                            .beforeExec = refuseUring ? RefuseUring : std::function<void()>()});
  }

  Outcome Run(const std::vector<std::string>& arguments, bool refuseUring = false) {
    return launcher_.Wait(Start(arguments, refuseUring));
  }
};

TEST_F(Queue, DepthOutOfRangeIsAUsageError) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  const std::string range = "Die Option „--queue“ erwartet eine Anzahl von 1 bis 256, nicht ";
  const Case cases[] = {
      {{"--queue", "0"}, range + "„0“."},
      {{"--queue=257"}, range + "„257“."},
      {{"--queue", "acht"}, range + "„acht“."},
      {{"--queue=-1"}, range + "„-1“."},
      {{"--queue"}, "Die Option „--queue“ erwartet eine Anzahl."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    std::vector<std::string> arguments = c.words;
    // The path goes first so that the bare "--queue" stays the last word; a path after it would be
    // taken as its value.
    arguments.insert(arguments.begin(), path_);
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, "durchsatz-cli: " + c.error +
                               "\nWeitere Informationen mit „durchsatz-cli --help“.\n");
    // A usage error has to be found before the test file is created.
    EXPECT_FALSE(fs::exists(path_));
  }
}

TEST_F(Queue, HelpSaysWhenDepthMatters) {
  const std::string help = Run({"--help"}).out;
  EXPECT_NE(help.find("\n  --queue N "), std::string::npos) << help;
  // Read as one line: where the help wraps is the wrapping's affair.
  const std::string text = std::regex_replace(help, std::regex("\n +"), " ");
  EXPECT_NE(text.find("(1 bis 256, Vorgabe 1)"), std::string::npos) << text;
  EXPECT_NE(text.find("Seitencache"), std::string::npos);
}

TEST_F(Queue, JsonNamesDepthAndEngineAndFallbackIsSaidOnce) {
  struct Case {
    std::vector<std::string> words;
    bool refuseUring;
    int depth;
    std::string engine;
    std::string err;
  };
  // Names 8 requests and 8 threads, so it fits only cases with depth 8.
  const std::string refused =
      "durchsatz-cli: io_uring ist hier gesperrt (io_uring_setup: EPERM); die 8 Anfragen laufen "
      "stattdessen in 8 Threads.\n";
  // Where this machine refuses io_uring already, the plain case falls back as well.
  const bool allowed = testing::UringAllowed();
  // Depth 1 is expected to run as "sync" and without a message even where io_uring is refused, as
  // nothing is replaced there.
  const Case cases[] = {
      {{"--queue", "1"}, false, 1, "sync", ""},
      {{"--queue", "8"}, false, 8, allowed ? "io_uring" : "threads", allowed ? "" : refused},
      {{"--queue", "1"}, true, 1, "sync", ""},
      {{"--queue", "8", "--direct", "--sync"}, true, 8, "threads", refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    std::vector<std::string> arguments = c.words;
    // Two runs in one call: since the whole of stderr is compared, a notice repeated per run would
    // fail.
    for (const char* word : {"--json", "--runs", "2"}) arguments.push_back(word);
    arguments.push_back(path_);
    arguments.push_back("37");
    const Outcome outcome = Run(arguments, c.refuseUring);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, c.err);
    const json report = json::parse(outcome.out);
    EXPECT_EQ(report["queue_depth"], c.depth);
    EXPECT_EQ(report["engine"], c.engine);
    EXPECT_EQ(report["runs"].size(), 2u);
    EXPECT_GT(report["read"]["median"].get<double>(), 0);
    EXPECT_FALSE(fs::exists(path_));
  }
}

TEST_F(Queue, ResultLinesAsWithoutAQueue) {
  const Outcome outcome = Run({"--queue", "64", path_, "100"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  // regex_match has to cover the whole output, so an extra line fails as well.
  EXPECT_TRUE(std::regex_match(
      outcome.out, std::regex("Dauer Schreiben: [^\n]+ Rate :[ 0-9]+\\.[0-9]{3}MByte/s\n"
                              "Dauer Lesen: [^\n]+ Rate :[ 0-9]+\\.[0-9]{3}MByte/s\n")))
      << outcome.out;
}

TEST_F(Queue, FullDiskEndsTheRunAndRemovesTheFile) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  // 20 MByte can't fit on 8, so the run must fail while writing.
  testing::Tmpfs disk("8m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  const std::string path = disk / "test.dat";
  for (const bool refuseUring : {false, true}) {
    SCOPED_TRACE(refuseUring ? "threads" : "io_uring");
    const Outcome outcome = Run({"--queue", "8", path, "20"}, refuseUring);
    EXPECT_EQ(outcome.exitCode, 1);
    // Concurrent writes may share the last free pages: a short write or a refused one.
    const std::regex message("(durchsatz-cli: [^\n]+\n)?durchsatz-cli: " + path +
                             ": (Zu wenig Speicherplatz|E/A-Fehler 112)\\.[^\n]*\n"
                             "durchsatz-cli: " +
                             path + ": Die angelegte Testdatei wurde wieder gelöscht\\.\n");
    // The optional first line of the pattern admits the notice about falling back to threads.
    EXPECT_TRUE(std::regex_match(outcome.err, message)) << outcome.err;
    EXPECT_FALSE(fs::exists(path));
  }
}

// A user id that no account and no other test runs as: its processes are this test's alone.
constexpr uid_t kLoneUser = 54321;

// The program runs as a user who may have one task: itself, and no thread beside it. Root is
// exempt from the limit, so the user is another.
void BecomeAUserWithoutThreads() {
  const rlimit oneTask{1, 1};
  if (setgid(kLoneUser) != 0 || setuid(kLoneUser) != 0 || setrlimit(RLIMIT_NPROC, &oneTask) != 0) {
    _exit(125);
  }
}

// Where io_uring is refused and the threads that stand in for it cannot start either, there
// is no engine: the run ends as a failed one does, in the failure's words, and removes its
// file, whether it moves the blocks in order or for a time.
TEST_F(Queue, NoEngineToBeHadEndsTheRunAndRemovesTheFile) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  // The user the run becomes may pass through the test's folder and write in the one below.
  fs::permissions(folder_.Path(), fs::perms::others_exec, fs::perm_options::add);
  const fs::path open = folder_.Path() / "offen";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  const std::string path = open / "test.dat";
  const std::vector<std::string> cases[] = {
      {"--queue", "8", path, "20"},
      {"--seconds", "0.2", "--queue", "8", path, "8"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments[0]);
    const Outcome outcome =
        launcher_.Wait(launcher_.Start({.arguments = arguments,
                                        // The leak check needs a thread of its own.
                                        .environment = {{"ASAN_OPTIONS", "detect_leaks=0"}},
                                        .beforeExec = [] {
                                          BecomeAUserWithoutThreads();
                                          RefuseUring();
                                        }}));
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "durchsatz-cli: " + path + ": E/A-Fehler 8.\ndurchsatz-cli: " + path +
                               ": Die angelegte Testdatei wurde wieder gelöscht.\n");
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST_F(Queue, StoppedByASignalWithRequestsInFlightRemovesItsFile) {
  struct Case {
    int signal;
    int exitCode;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    SCOPED_TRACE(c.signal);
    const pid_t pid = Start({"--queue", "16", "--runs", "10000", path_, "64"});
    for (int i = 0; i < 6000 && !fs::exists(path_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(path_));
    kill(pid, c.signal);
    const Outcome outcome = launcher_.Wait(pid, testing::kStopTimeLimit);
    EXPECT_FALSE(outcome.timedOut) << outcome.err;
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_NE(outcome.err.find("durchsatz-cli: Abgebrochen.\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace durchsatz
