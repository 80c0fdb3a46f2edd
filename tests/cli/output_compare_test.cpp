// The command line's whole output, compared with what an earlier build printed for the same
// runs: stdout, stderr, the exit code, the files a run leaves in its folder and the files it
// writes (--trace, --plot), each with its expected file in tests/cli/expected/. Only what a
// run cannot repeat is masked (durations, rates, IOPS, latencies, counts of a timed phase,
// the start time, the memory's size, which queued engine the machine allows), each by its
// context, so that every word, unit, key, order and column is compared to the byte.
//
// DURCHSATZ_REWRITE_EXPECTED=1 writes the expected files anew from the build under test
// (then read the diff before committing it).

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/launcher.h"
#include "tests/support/shell_words.h"
#include "tests/support/stick_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where a case's files lie: a tmpfs of the given size, which fills up; a ramfs, which
// refuses O_DIRECT; a stick of 32 MiB whose files stop short of 4 MiB (tests/support/
// stick_fs.cpp), sound or a counterfeit that keeps 12 MiB.
constexpr const char* kRamfs = "ramfs";
constexpr const char* kStick = "stick";
constexpr const char* kCounterfeit = "counterfeit";
// What stands at the test file's place before the run.
enum class Before { Nothing, FileWithData, LinkToData };

struct Case {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the medium's folder
  const char* medium = "16m";
  Before before = Before::Nothing;
  std::vector<std::string> outputs = {};  // files the run writes into the folder
};

const Case kCases[] = {
    {"help", {"--help"}},
    {"help_short", {"-h"}},
    {"version", {"--version"}},
    {"version_short", {"-V"}},
    {"no_file", {}},
    {"json_without_file", {"--json"}},
    {"size_zero", {"@/t.dat", "0"}},
    {"size_too_large", {"@/t.dat", "2147483648"}},
    {"size_not_a_number", {"@/t.dat", "frei2"}},
    {"too_many_operands", {"@/t.dat", "4", "5"}},
    {"unknown_option", {"--bogus", "@/t.dat"}},
    {"missing_value", {"@/t.dat", "--queue"}},
    {"queue_zero", {"--queue", "0", "@/t.dat"}},
    {"queue_not_a_number", {"--queue", "x", "@/t.dat"}},
    {"queue_too_deep_json", {"--json", "--queue", "257", "@/t.dat"}},
    {"runs_too_many", {"--runs", "10001", "@/t.dat"}},
    {"data_unknown", {"--data", "ones", "@/t.dat"}},
    {"block_not_multiple", {"--block", "1000", "@/t.dat"}},
    {"seconds_too_short", {"--seconds", "0.01", "@/t.dat"}},
    {"mix_too_high", {"--mix", "101", "@/t.dat"}},
    {"interval_zero", {"--interval", "0", "@/t.dat"}},
    {"threads_too_many", {"--threads", "65", "@/t.dat"}},
    {"profile_with_queue", {"--profile", "--queue", "8", "@/t.dat"}},
    {"verify_with_zero_data", {"--verify", "--data", "zero", "@/t.dat"}},
    {"runs_with_random_access", {"--access", "random", "--runs", "2", "@/t.dat"}},
    {"sync_with_seconds", {"--sync", "--seconds", "1", "@/t.dat"}},
    {"link", {"@/t.dat", "4"}, "16m", Before::LinkToData},
    {"device", {"/dev/null", "4"}},
    {"name_in_dev", {"/dev/durchsatz-test.dat", "4"}},
    {"folder", {"@", "4"}},
    {"missing_folder", {"@/nix/t.dat", "4"}},
    {"trace_into_device", {"--trace", "/dev/null", "@/t.dat", "4"}},
    {"trace_into_missing_folder", {"--trace", "@/nix/v.csv", "@/t.dat", "4"}},
    {"file_with_data", {"@/t.dat", "4"}, "16m", Before::FileWithData},
    {"file_with_data_json", {"--json", "@/t.dat", "4"}, "16m", Before::FileWithData},
    {"overwrite", {"--overwrite", "@/t.dat", "4"}, "16m", Before::FileWithData},
    {"default_size", {"@/t.dat"}, "256m"},
    {"default_size_json", {"--json", "@/t.dat"}, "256m"},
    {"small", {"@/t.dat", "4"}},
    {"hexadecimal_size", {"@/t.dat", "0x3"}},
    {"after_double_dash", {"--", "@/t.dat", "2"}},
    {"sync", {"--sync", "@/t.dat", "4"}},
    {"direct", {"--direct", "@/t.dat", "4"}},
    {"direct_refused", {"--direct", "@/t.dat", "4"}, kRamfs},
    {"direct_refused_json", {"--json", "--direct", "@/t.dat", "4"}, kRamfs},
    {"queue_8", {"--queue", "8", "@/t.dat", "4"}},
    {"queue_8_json", {"--json", "--queue", "8", "@/t.dat", "4"}},
    {"verify", {"--verify", "@/t.dat", "4"}},
    {"verify_json", {"--json", "--verify", "@/t.dat", "4"}},
    {"random_data", {"--data", "random", "@/t.dat", "4"}},
    {"free_space", {"@/t.dat", "frei"}},
    {"free_space_json", {"--json", "@/t.dat", "frei"}},
    {"full", {"@/t.dat", "20"}},
    {"full_json", {"--json", "@/t.dat", "20"}},
    {"full_within_a_block", {"@/t.dat", "20"}, "15872k"},
    {"full_within_a_block_json", {"--json", "@/t.dat", "20"}, "15872k"},
    {"full_queued", {"--queue", "8", "@/t.dat", "20"}},
    {"full_timed_json", {"--json", "--access", "random", "--seconds", "0.1", "@/t.dat", "20"}},
    {"random_access", {"--access", "random", "--seconds", "0.1", "@/t.dat", "4"}},
    {"random_access_json", {"--json", "--access", "random", "--seconds", "0.1", "@/t.dat", "4"}},
    {"sequential_threads", {"--threads", "2", "--block", "64K", "@/t.dat", "4"}},
    {"mix",
     {"--access", "random", "--block", "4K", "--queue", "4", "--seconds", "0.1", "--mix", "70",
      "@/t.dat", "4"}},
    {"mix_json",
     {"--json", "--access", "random", "--block", "4K", "--seconds", "0.1", "--mix", "50", "@/t.dat",
      "4"}},
    {"profile", {"--profile", "--seconds", "0.1", "@/t.dat", "2"}},
    {"profile_json", {"--json", "--profile", "--seconds", "0.1", "@/t.dat", "2"}},
    {"profile_cache", {"--profile", "--cache", "--seconds", "0.1", "@/t.dat", "2"}},
    {"profile_direct_refused",
     {"--profile", "--runs", "1", "--seconds", "0.1", "@/t.dat", "2"},
     kRamfs},
    {"preset_best_json",
     {"--json", "--preset", "alltag", "--runs", "2", "--best", "--seconds", "0.1", "@/t.dat", "2"}},
    {"preset_unknown", {"--preset", "schnell", "@/t.dat"}},
    {"profile_runs_too_many", {"--profile", "--runs", "10", "@/t.dat"}},
    {"best_without_profile", {"--best", "@/t.dat"}},
    {"cache_with_direct", {"--profile", "--cache", "--direct", "@/t.dat"}},
    {"runs_3", {"--runs", "3", "@/t.dat", "2"}},
    {"runs_3_json", {"--json", "--runs", "3", "@/t.dat", "2"}},
    {"several_files", {"@/t.dat", "8"}, kStick},
    {"several_files_json", {"--json", "@/t.dat", "8"}, kStick},
    {"free_space_on_a_stick_json", {"--json", "--verify", "@/t.dat", "frei"}, kStick},
    {"counterfeit", {"--verify", "@/t.dat", "16"}, kCounterfeit},
    {"counterfeit_json", {"--json", "--verify", "@/t.dat", "16"}, kCounterfeit},
    {"trace_and_plot",
     {"--trace", "@/v.csv", "--interval", "3600", "--plot", "@/v.svg", "@/t.dat", "4"},
     "16m",
     Before::Nothing,
     {"v.csv", "v.svg"}},
    {"trace_json",
     {"--json", "--trace", "@/v.csv", "--interval", "3600", "@/t.dat", "4"},
     "16m",
     Before::Nothing,
     {"v.csv"}},
};

// A ramfs of its own on a temporary folder, for the life of the object.
class Ramfs {
 public:
  Ramfs() {
    if (mount("ramfs", folder_.Path().c_str(), "ramfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0) {
      mounted_ = true;
    }
  }
  ~Ramfs() {
    if (mounted_) umount2(folder_.Path().c_str(), MNT_DETACH);
  }
  Ramfs(const Ramfs&) = delete;
  Ramfs& operator=(const Ramfs&) = delete;

  bool Mounted() const { return mounted_; }
  const fs::path& Path() const { return folder_.Path(); }

 private:
  testing::TempFolder folder_;
  bool mounted_ = false;
};

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  if (what.empty()) return text;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    text.replace(at, what.size(), with);
    at += with.size();
  }
  return text;
}

// Applies a replacement to every line on its own.
std::string EachLine(const std::string& text, const std::regex& pattern, const char* with) {
  std::string result;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    result += std::regex_replace(line, pattern, with) + (lines.eof() ? "" : "\n");
  }
  return result;
}

const std::string kJsonNumber = "-?[0-9][0-9.eE+-]*";

// A row of the profile's table: each number becomes "#" at the right of its column, so the
// columns' widths are still compared.
std::string MaskedTableRow(const std::string& row) {
  static const std::regex name("^(SEQ|RND)[0-9]+[KM] Q[0-9]+T[0-9]+");
  static const std::regex column(" +[0-9][0-9.,]*");
  std::smatch head;
  if (!std::regex_search(row, head, name)) return row;
  std::string masked = head.str();
  const std::string rest = head.suffix();
  size_t done = 0;
  for (std::sregex_iterator it(rest.begin(), rest.end(), column), end; it != end; ++it) {
    masked += rest.substr(done, it->position() - done);
    masked += std::string(it->length() - 1, ' ') + "#";
    done = it->position() + it->length();
  }
  return masked + rest.substr(done);
}

// What the program prints on its streams, with what cannot repeat masked.
std::string MaskedText(const std::string& text) {
  static const std::vector<std::pair<std::regex, const char*>> masks = {
      {std::regex("^(Dauer (Schreiben|Lesen): )[0-9]{2}:[0-9]{2}:[0-9]{2}( Rate :)[0-9.]+"),
       "$1hh:mm:ss$3#"},
      {std::regex("^((Schreiben|Lesen): min )[0-9.]+(, Median )[0-9.]+(, max )[0-9.]+"),
       "$1#$3#$4#"},
      {std::regex("(: )[0-9.,]+( MByte/s · )[0-9.]+( IOPS · Latenz µs Mittel )[0-9.,]+"
                  "( · p99 )[0-9.,]+"),
       "$1#$2#$3#$4#"},
      {std::regex("(Arbeitsspeicher \\()[0-9.]+( MByte\\))"), "$1#$2"},
      {std::regex("\"(seconds|mib_per_s|min|median|max|p1|p50|p90|p99|p999|mean|cpu_seconds|"
                  "iops|reads|writes|p99_us)\":" +
                  kJsonNumber),
       "\"$1\":#"},
      {std::regex("\"started\":\"[^\"]*\""), "\"started\":\"#\""},
      {std::regex("\"engine\":\"(io_uring|threads)\""), "\"engine\":\"#queued\""},
  };
  // Where the kernel refuses io_uring, one line says the threads stand in.
  static const std::regex fallback("^durchsatz-cli: io_uring .* Threads\\.$");
  std::string masked;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const bool last = lines.eof();
    if (std::regex_match(line, fallback)) continue;
    for (const auto& [pattern, with] : masks) line = std::regex_replace(line, pattern, with);
    masked += MaskedTableRow(line) + (last ? "" : "\n");
  }
  return masked;
}

// The trace: the end of each span and its rate.
std::string MaskedTrace(const std::string& text) {
  static const std::regex row("^([0-9]+,[a-z]+,[0-9.]+,)[0-9.]+(,[0-9]+,)[0-9.]+$");
  return EachLine(text, row, "$1#$2#");
}

// The picture: every number (places, ticks, rates, the start; not the colours), and a line
// only where it first appears, as the number of ticks and points follows the rates.
std::string MaskedPicture(const std::string& text) {
  static const std::regex number("(^|[^A-Za-z0-9#])[0-9]+([.,][0-9]+)*");
  std::set<std::string> seen;
  std::string masked;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line = std::regex_replace(line, number, "$1#");
    if (seen.insert(line).second) masked += line + "\n";
  }
  return masked;
}

std::string Masked(const std::string& what, const std::string& text) {
  if (what.ends_with(".csv")) return MaskedTrace(text);
  if (what.ends_with(".svg")) return MaskedPicture(text);
  return MaskedText(text);
}

std::string LeftInFolder(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  std::string listed;
  for (const std::string& name : names) listed += " " + name;
  return listed;
}

// A readable difference of two texts (diff -u).
std::string Difference(const std::string& expected, const std::string& actual) {
  testing::TempFolder folder;
  std::ofstream(folder / "expected") << expected;
  std::ofstream(folder / "actual") << actual;
  const std::string command =
      "diff -u " + testing::Quoted(folder / "expected") + " " + testing::Quoted(folder / "actual");
  std::string difference;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) difference.append(buffer, n);
    pclose(pipe);
  }
  return difference;
}

bool Rewriting() {
  const char* value = std::getenv("DURCHSATZ_REWRITE_EXPECTED");
  return value && std::string(value) == "1";
}

void Compare(const std::string& name, const std::string& what, const std::string& actual) {
  const fs::path expectedPath = fs::path(DURCHSATZ_EXPECTED) / (name + "." + what);
  if (Rewriting()) {
    std::ofstream(expectedPath, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(fs::exists(expectedPath)) << expectedPath << " is missing";
  const std::string expected = testing::Contents(expectedPath);
  EXPECT_TRUE(expected == actual) << what << " differs from " << expectedPath << ":\n"
                                  << Difference(expected, actual);
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A Windows console is 80 wide and wraps a line that fills it; the help and the profile's
// table are read there.
bool FitsAConsole(std::string_view name) {
  return (name.starts_with("help") || name.starts_with("profile")) && !name.ends_with("_json");
}

// Characters, not bytes: "ä" is one column on the screen and two bytes in UTF-8.
std::size_t Columns(const std::string& line) {
  return static_cast<std::size_t>(
      std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

class OutputCompare : public ::testing::TestWithParam<Case> {};

TEST_P(OutputCompare, SameAsBefore) {
  const Case& c = GetParam();
  ASSERT_EQ(testing::WhyNotRoot(), "");
  std::optional<testing::Tmpfs> tmpfs;
  std::optional<Ramfs> ramfs;
  std::optional<testing::StickMedium> stick;
  fs::path folder;
  const std::string medium = c.medium;
  if (medium == kRamfs) {
    ramfs.emplace();
    ASSERT_TRUE(ramfs->Mounted());
    folder = ramfs->Path();
  } else if (medium == kStick || medium == kCounterfeit) {
    stick.emplace(testing::StickShape{32, 4 * 1024 * 1024 - 1, medium == kStick ? 0u : 12u, 0});
    ASSERT_EQ(stick->Error(), "");
    folder = stick->Path();
  } else {
    tmpfs.emplace(c.medium);
    ASSERT_TRUE(tmpfs->Mounted()) << tmpfs->Error();
    folder = tmpfs->Path();
  }
  if (c.before != Before::Nothing) std::ofstream(folder / "data.dat") << "data\n";
  if (c.before == Before::FileWithData) fs::rename(folder / "data.dat", folder / "t.dat");
  if (c.before == Before::LinkToData) fs::create_symlink("data.dat", folder / "t.dat");

  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    arguments.push_back(Replaced(argument, "@", folder.string()));
  }
  const testing::TempFolder streams;
  const testing::Launcher launcher(DURCHSATZ_CLI, streams.Path());
  const testing::Outcome outcome = launcher.Run({.arguments = arguments, .timeLimit = 60s});
  ASSERT_FALSE(outcome.timedOut) << outcome.err;

  const auto shown = [&](const std::string& what, const std::string& text) {
    std::string general = Replaced(text, folder.string(), "@");
    general = Replaced(general, std::string("durchsatz-cli ") + DURCHSATZ_VERSION,
                       "durchsatz-cli @VERSION");
    general = Replaced(general, std::string("\"version\":\"") + DURCHSATZ_VERSION + "\"",
                       "\"version\":\"@VERSION\"");
    return Masked(what, general);
  };
  Compare(c.name, "stdout", shown("stdout", outcome.out));
  Compare(c.name, "stderr", shown("stderr", outcome.err));
  for (const std::string& output : c.outputs) {
    Compare(c.name, output, shown(output, testing::Contents(folder / output)));
  }
  Compare(c.name, "end",
          "exit " + std::to_string(outcome.exitCode) + "\nleft:" + LeftInFolder(folder) + "\n");
  if (FitsAConsole(c.name)) {
    std::istringstream lines(outcome.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(Columns(line), 79u) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, OutputCompare, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace durchsatz
