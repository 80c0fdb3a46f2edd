#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Contents(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Starts the program as a user would, output not on a terminal.
class Cli : public ::testing::Test {
 protected:
  Outcome Run(const std::vector<std::string>& arguments, const std::string& prefix = "",
              const std::string& program = DURCHSATZ_CLI) {
    std::string command = prefix + Quoted(program);
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    const std::string out = folder_ / "stdout";
    const std::string err = folder_ / "stderr";
    command += " </dev/null >" + Quoted(out) + " 2>" + Quoted(err);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Contents(out), Contents(err)};
  }

  testing::TempFolder folder_;
  const std::string path_ = folder_ / "test.dat";
};

const std::regex kResultLines(
    "Dauer Schreiben: [^\n]+ Rate :[ -]?[0-9]+\\.[0-9]{3}MByte/s\n"
    "Dauer Lesen: [^\n]+ Rate :[ -]?[0-9]+\\.[0-9]{3}MByte/s\n");

TEST_F(Cli, PrintsBothResultLinesAndLeavesNoFile) {
  const Outcome outcome = Run({path_, "64"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(std::regex_match(outcome.out, kResultLines)) << outcome.out;
  EXPECT_TRUE(outcome.err.empty() || outcome.err.starts_with("Hinweis: ")) << outcome.err;
  EXPECT_FALSE(fs::exists(path_));
}

// script(1) gives the program a terminal, as a user at a console would.
TEST_F(Cli, OnATerminalTheLinesCountInPlace) {
  const std::string screenFile = folder_ / "screen";
  const std::string command = "script -qec " +
                              Quoted(Quoted(DURCHSATZ_CLI) + " " + Quoted(path_) + " 64") +
                              " /dev/null </dev/null >" + Quoted(screenFile);
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string screen = Contents(screenFile);
  EXPECT_NE(screen.find("\r\033[KSchreibe 0 MByte von 64 MByte\r"), std::string::npos);
  EXPECT_NE(screen.find("\r\033[KSchreibe 63 MByte von 64 MByte\r"), std::string::npos);
  EXPECT_NE(screen.find("\033[KLese 63MByte\033[A\r"), std::string::npos);
  EXPECT_TRUE(std::regex_search(screen, std::regex("\r\033\\[KDauer Schreiben: [^\r\n]+\r?\n"
                                                   "\r\033\\[KDauer Lesen: [^\r\n]+\r?\n")))
      << screen;
}

TEST_F(Cli, InvalidSizeRunsTheDefaultAndSaysSo) {
  const Outcome outcome = Run({path_, "10MB"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(outcome.err.starts_with("Ungültige Größe „10MB“: es werden 200 MByte getestet.\n"))
      << outcome.err;
  EXPECT_TRUE(std::regex_match(outcome.out, kResultLines)) << outcome.out;
}

TEST_F(Cli, FailureShowsTheErrorBoxText) {
  const Outcome outcome = Run({folder_ / "fehlt/test.dat", "1"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "Ungültiger Dateiname.\n");
  EXPECT_EQ(outcome.out, "");
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
  };
  const Case cases[] = {
      {{}, 2},
      {{"a", "1", "zu viel"}, 2},
      {{"--schnell", "a"}, 2},
      {{"--runs", "0", "a"}, 2},
      {{"--runs=x", "a"}, 2},
      {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    const std::string& usage = c.exitCode == 0 ? outcome.out : outcome.err;
    EXPECT_NE(usage.find("Aufruf: durchsatz-cli"), std::string::npos) << usage;
  }
}

TEST_F(Cli, FullDiskAndLockedFolderEndInTheirGermanErrors) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs disk("2560k");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  Outcome outcome = Run({disk / "test.dat", "5"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "Zu wenig Speicherplatz.\n");
  EXPECT_EQ(fs::file_size(disk / "test.dat"), 2560u * 1024);

  // A folder the running user may not write to (root may write anywhere, so run as nobody).
  fs::permissions(folder_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  fs::create_directory(folder_ / "gesperrt");
  fs::permissions(folder_ / "gesperrt", fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
  // A copy of the program where nobody may run it, wherever the build folder lies.
  const std::string program = folder_ / "durchsatz-cli";
  fs::copy_file(DURCHSATZ_CLI, program);
  outcome = Run({folder_ / "gesperrt/test.dat", "1"},
                "setpriv --reuid=65534 --regid=65534 --clear-groups ", program);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "Dateizugriff verweigert.\n");
}

TEST_F(Cli, RunsRepeatAndSummarise) {
  const Outcome outcome = Run({"--runs", "3", path_, "64"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::regex shape(
      "(Dauer Schreiben: [^\n]+\nDauer Lesen: [^\n]+\n){3}"
      "Schreiben: min ([0-9.]+), Median ([0-9.]+), max ([0-9.]+) MByte/s\n"
      "Lesen: min ([0-9.]+), Median ([0-9.]+), max ([0-9.]+) MByte/s\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(outcome.out, match, shape)) << outcome.out;
  for (int phase : {2, 5}) {
    EXPECT_LE(std::stod(match[phase]), std::stod(match[phase + 1]));
    EXPECT_LE(std::stod(match[phase + 1]), std::stod(match[phase + 2]));
  }
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(Cli, JsonDescribesModeRunsAndPlace) {
  const Outcome outcome = Run({"--json", "--sync", "--runs=2", path_, "64"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string phase = "\\{\"seconds\": [-0-9.e]+, \"mib_per_s\": [-0-9.e]+\\}";
  const std::string run =
      "\\{\"write\": " + phase + ", \"read\": " + phase + ", \"cached_before_read\": [0-9.e-]+\\}";
  const std::string spread = "\\{\"min\": [-0-9.e]+, \"median\": [-0-9.e]+, \"max\": [-0-9.e]+\\}";
  const std::regex shape(
      "\\{\"mode\": \\{\"sync\": true, \"direct\": false\\}, \"size_mib\": 64, "
      "\"file_system\": \"[a-z0-9x]+\", \"device\": \"[^\"]*\", "
      "\"runs\": \\[" +
      run + ", " + run + "\\], \"write\": " + spread + ", \"read\": " + spread + "\\}\n");
  EXPECT_TRUE(std::regex_match(outcome.out, shape)) << outcome.out;
  EXPECT_EQ(outcome.err, "");  // no cache note: the figures carry it
}

// Whether the folder's file system lets a file be opened past the page cache.
bool AcceptsDirect(const fs::path& folder) {
  const fs::path probe = folder / "direct-probe";
  const int descriptor = open(probe.c_str(), O_CREAT | O_WRONLY | O_DIRECT, 0600);
  if (descriptor >= 0) close(descriptor);
  fs::remove(probe);
  return descriptor >= 0;
}

// Reading right after writing finds the file in the page cache; --direct reads past it.
TEST_F(Cli, CacheNoteOnlyWhereTheCacheAnswered) {
  Outcome outcome = Run({path_, "64"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_NE(outcome.err.find("Hinweis: Beim Lesen lagen 100 % der Testdatei im Seitencache"),
            std::string::npos)
      << outcome.err;
  if (!AcceptsDirect(folder_.Path())) {
    GTEST_SKIP() << "the file system of " << folder_.Path()
                 << " cannot bypass the page cache; point TMPDIR at one that can for --direct";
  }
  outcome = Run({"--direct", path_, "64"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(std::regex_match(outcome.out, kResultLines)) << outcome.out;
}

TEST_F(Cli, DirectRefusedByTheFileSystemIsAClearError) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  // ramfs keeps files only in the page cache and so cannot bypass it.
  ASSERT_EQ(std::system(("mount -t ramfs ramfs " + Quoted(folder_.Path())).c_str()), 0);
  const Outcome outcome = Run({"--direct", folder_ / "test.dat", "4"});
  const bool fileLeft = fs::exists(folder_ / "test.dat");
  std::system(("umount " + Quoted(folder_.Path())).c_str());
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err,
            "Dieses Dateisystem erlaubt keinen Zugriff am Seitencache vorbei (--direct).\n");
  EXPECT_FALSE(fileLeft);
}

TEST_F(Cli, VersionIsTheProjectsVersion) {
  const Outcome outcome = Run({"--version"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out, std::string("durchsatz-cli ") + DURCHSATZ_VERSION + "\n");
}

TEST_F(Cli, DoubleDashLetsAPathBeginWithDashes) {
  const std::string dashed = "--test.dat";
  fs::current_path(folder_.Path());
  const Outcome outcome = Run({"--", dashed, "64"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_FALSE(fs::exists(folder_ / dashed));
}

}  // namespace
}  // namespace durchsatz
