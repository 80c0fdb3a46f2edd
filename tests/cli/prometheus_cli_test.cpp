// The metrics file as Prometheus' own tools read it: promtool judges the format, and a real
// node_exporter, started here on a free port of 127.0.0.1 with only its textfile collector,
// serves what it read from the folder.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_line_test.h"
#include "tests/support/launcher.h"
#include "tests/support/shell_words.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Contents;
using testing::Outcome;

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const struct timespec pause { 0, 5000000 };
    nanosleep(&pause, nullptr);
  }
  return true;
}

// What promtool says of the file: empty when it accepts it.
std::string PromtoolComplaint(const std::string& file) {
  const std::string command = "promtool check metrics < " + testing::Quoted(file) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string said;
  char chunk[512];
  for (std::size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) said.append(chunk, got);
  const int status = pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "promtool: " + said;
}

// The body of GET /metrics on 127.0.0.1:port; empty while nothing answers there.
std::string Scrape(int port) {
  const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string response;
  if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (write(connection, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char chunk[4096];
      for (ssize_t got; (got = read(connection, chunk, sizeof chunk)) > 0;) {
        response.append(chunk, static_cast<std::size_t>(got));
      }
    }
  }
  close(connection);
  const std::size_t body = response.find("\r\n\r\n");
  return body == std::string::npos ? "" : response.substr(body + 4);
}

// A port that was free a moment ago: the system's choice for a socket bound to port 0.
int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

// node_exporter with only its textfile collector on `folder`, ended with the object. Never the
// system's service: it is started here, as a program of the test.
class NodeExporter {
 public:
  explicit NodeExporter(const std::string& folder) : port_(FreePort()) {
    pid_ = fork();
    if (pid_ == 0) {
      const std::string listen = "--web.listen-address=127.0.0.1:" + std::to_string(port_);
      const std::string textfiles = "--collector.textfile.directory=" + folder;
      execlp("prometheus-node-exporter", "prometheus-node-exporter", listen.c_str(),
             "--collector.disable-defaults", "--collector.textfile", textfiles.c_str(),
             "--log.level=error", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~NodeExporter() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // What it serves once it answers; empty when it never did.
  std::string Metrics() const {
    std::string metrics;
    WaitFor([&] { return !(metrics = Scrape(port_)).empty(); });
    return metrics;
  }

 private:
  int port_;
  pid_t pid_ = -1;
};

// One line of the exposition: its name, its labels as written (escaped), its value.
struct Sample {
  std::string Name;
  std::map<std::string, std::string> Labels;
  double Value = 0;
};

std::vector<Sample> SamplesOf(const std::string& metrics) {
  std::vector<Sample> samples;
  std::istringstream lines(metrics);
  const std::regex label("([a-zA-Z_][a-zA-Z0-9_]*)=\"((?:[^\"\\\\]|\\\\.)*)\",?");
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    Sample sample;
    const std::size_t open = line.find('{');
    const std::size_t close = line.rfind('}');
    const std::size_t space = line.rfind(' ');
    sample.Name = line.substr(0, std::min(open, space));
    if (open != std::string::npos && close != std::string::npos) {
      const std::string labels = line.substr(open + 1, close - open - 1);
      for (std::sregex_iterator at(labels.begin(), labels.end(), label), end; at != end; ++at) {
        sample.Labels[(*at)[1].str()] = (*at)[2].str();
      }
    }
    sample.Value = std::stod(line.substr(space + 1));
    samples.push_back(std::move(sample));
  }
  return samples;
}

// The value of the one sample of `name` that has all of `labels`; NaN where there is none.
double ValueOf(const std::vector<Sample>& samples, const std::string& name,
               const std::map<std::string, std::string>& labels = {}) {
  for (const Sample& sample : samples) {
    if (sample.Name != name) continue;
    const bool all = std::all_of(labels.begin(), labels.end(), [&](const auto& wanted) {
      const auto found = sample.Labels.find(wanted.first);
      return found != sample.Labels.end() && found->second == wanted.second;
    });
    if (all) return sample.Value;
  }
  return std::nan("");
}

class Metrics : public testing::CommandLineTest {
 protected:
  const std::string textfiles_ = folder_ / "textfiles";
  const std::string prom_ = textfiles_ + "/durchsatz.prom";

  void SetUp() override { fs::create_directory(textfiles_); }
};

// Every kind of call gives a file promtool accepts: the run once over the file with its
// verification and trace, the time-based phases with their latencies, the profile, a failure.
TEST_F(Metrics, PromtoolAcceptsTheFileOfEveryKindOfCall) {
  struct Case {
    std::vector<std::string> words;
    const char* family;  // one the call must have written
  };
  const Case cases[] = {
      {{"--verify", "--trace", folder_ / "t.csv", "--runs", "2"}, "durchsatz_verify_bytes"},
      {{"--seconds", "0,2", "--mix", "30", "--min-iops", "SEQ1M Q1T1=1"},
       "durchsatz_request_latency_seconds_count"},
      {{"--profile", "--cache", "--preset", "alltag", "--seconds", "0,1", "--runs", "1"},
       "durchsatz_io_operations_per_second"},
      {{"--queue", "4", "--min-write", "100000000"}, "durchsatz_threshold_met"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"--prometheus", prom_, path_, "4"});
    const Outcome outcome = Run(words);
    const std::string metrics = Contents(prom_);
    EXPECT_EQ(PromtoolComplaint(prom_), "");
    EXPECT_NE(metrics.find("\n" + std::string(c.family) + "{"), std::string::npos) << metrics;
    EXPECT_EQ(ValueOf(SamplesOf(metrics), "durchsatz_exit_code"), outcome.exitCode);
  }
}

// A path of every kind of byte the format must escape or replace: both tools take the file,
// and node_exporter serves the run's figures under it.
TEST_F(Metrics, NodeExporterServesTheRunsFiguresUnderAnOddPath) {
  const std::string odd = folder_ / "a\"b\\c\nd\xff\xc3(e";
  fs::create_directory(odd);
  const std::string testFile = odd + "/test.dat";
  const Outcome outcome =
      Run({"--json", "--prometheus", prom_, "--min-read", "0,001", testFile, "4"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const json report = json::parse(outcome.out);
  EXPECT_EQ(PromtoolComplaint(prom_), "");

  const std::string metrics = NodeExporter(textfiles_).Metrics();
  ASSERT_NE(metrics, "");
  const std::vector<Sample> samples = SamplesOf(metrics);
  EXPECT_EQ(ValueOf(samples, "node_textfile_scrape_error"), 0) << metrics;
  const std::string path =
      folder_.Path().string() + "/a\\\"b\\\\c\\nd\xEF\xBF\xBD\xEF\xBF\xBD(e/test.dat";
  EXPECT_EQ(ValueOf(samples, "durchsatz_success", {{"path", path}}), 1) << metrics;
  EXPECT_EQ(ValueOf(samples, "durchsatz_exit_code", {{"path", path}}), 0);
  const double median = report["read"]["median"].get<double>() * 1048576;
  EXPECT_NEAR(ValueOf(samples, "durchsatz_rate_bytes_per_second",
                      {{"path", path}, {"test", "SEQ1M Q1T1"}, {"phase", "read"}}),
              median, median * 1e-9);
  EXPECT_EQ(ValueOf(samples, "durchsatz_threshold_met",
                    {{"option", "--min-read"}, {"test", "SEQ1M Q1T1"}, {"phase", "read"}}),
            1);
  EXPECT_NEAR(ValueOf(samples, "durchsatz_end_timestamp_seconds"),
              static_cast<double>(std::time(nullptr)), 600);
}

// The collector reads the folder at any moment: a run killed while its metrics are on their
// way leaves the previous file whole, and nothing half written under a name it reads.
TEST_F(Metrics, ARunKilledWhileWritingThemLeavesThePreviousFileWhole) {
  ASSERT_EQ(Run({"--prometheus", prom_, path_, "2"}).exitCode, 0);
  const std::string previous = Contents(prom_);
  ASSERT_NE(previous.find("durchsatz_success"), std::string::npos);
  // strace holds the flush of the written metrics, the step before their rename, until the
  // test has killed the program there.
  const std::string log = folder_ / "strace.log";
  const pid_t tracer =
      launcher_.Start({.arguments = {"--prometheus", prom_, path_, "3"},
                       .environment = {{"ASAN_OPTIONS", "detect_leaks=0"}},
                       .through = {"strace", "-f", "-qq", "-o", log, "-e", "signal=none", "-e",
                                   "trace=fsync", "-e", "inject=fsync:delay_enter=5000000"}});
  // The match points into the lines read, which must outlive it.
  std::string lines;
  std::smatch held;
  const std::regex fsync("^([0-9]+) +fsync\\(");
  ASSERT_TRUE(WaitFor([&] {
    lines = Contents(log);
    return std::regex_search(lines, held, fsync);
  })) << Contents(log);
  ASSERT_EQ(kill(std::stoi(held[1].str()), SIGKILL), 0);
  launcher_.Wait(tracer);
  EXPECT_EQ(Contents(prom_), previous);
  for (const fs::directory_entry& entry : fs::directory_iterator(textfiles_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "durchsatz.prom" || !name.ends_with(".prom")) << name;
  }
}

// A run stopped by Ctrl-C still tells the collector how it ended, so that a stop is not
// mistaken for the last good run.
TEST_F(Metrics, AStoppedRunWritesItsExitCode) {
  const pid_t run = Start({"--prometheus", prom_, "--seconds", "60", path_, "4"});
  // The test file appears once the run catches Ctrl-C.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(path_); }));
  ASSERT_EQ(kill(run, SIGINT), 0);
  const Outcome outcome = launcher_.Wait(run);
  EXPECT_EQ(outcome.exitCode, 130) << outcome.err;
  const std::vector<Sample> samples = SamplesOf(Contents(prom_));
  EXPECT_EQ(ValueOf(samples, "durchsatz_exit_code"), 130);
  EXPECT_EQ(ValueOf(samples, "durchsatz_success"), 0);
  EXPECT_EQ(PromtoolComplaint(prom_), "");
}

// A path that cannot take the metrics costs no measurement: the call is refused first.
TEST_F(Metrics, APathThatCannotTakeThemIsRefusedBeforeTheRun) {
  struct Case {
    std::string path;
    const char* why;
  };
  const Case cases[] = {
      {textfiles_, "ist ein Ordner"},
      {folder_ / "fehlt/x.prom", "No such file or directory"},
      {path_, "ist die Testdatei"},
      {"/dev/null", "Gerät"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome outcome = Run({"--prometheus", c.path, path_, "2"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("(--prometheus)"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(path_));
  }
}

}  // namespace
}  // namespace durchsatz
