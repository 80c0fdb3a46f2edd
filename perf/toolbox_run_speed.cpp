// The extended window's run without its widgets but with all it adds to the measurement: the
// run on a thread of its own, its progress (the blocks' times copied four times a second)
// handed to the main thread, which builds the live chart from each, as the window does.
//   durchsatz-toolbox-run-speed [--queue N] [--direct] [--verify] FILE SIZE
// Prints "write MIB_PER_S read MIB_PER_S cpu SECONDS" (the process's user and system time).
#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "chart/chart_model.h"
#include "os/os.h"
#include "session/plan/options.h"
#include "toolbox/toolbox_run.h"

namespace {

using durchsatz::toolbox::RunOutcome;
using durchsatz::toolbox::RunProgress;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const durchsatz::CommandLine call = durchsatz::ParseOptions(argc, argv);
  if (!call.Error.empty() || call.Plan.Path.empty()) {
    std::fprintf(stderr, "%s\n", call.Error.c_str());
    return 2;
  }
  const durchsatz::TestPlan& options = call.Plan;
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<RunProgress> queue;
  bool ended = false;
  RunOutcome outcome;
  const durchsatz::StopToken stop;
  std::thread run([&] {
    RunOutcome result = durchsatz::toolbox::RunToolboxTest(
        options,
        [&](RunProgress progress) {
          const std::lock_guard lock(mutex);
          queue.push_back(std::move(progress));
          arrived.notify_one();
        },
        stop, durchsatz::os::MonotonicSeconds);
    const std::lock_guard lock(mutex);
    outcome = std::move(result);
    ended = true;
    arrived.notify_one();
  });
  std::size_t points = 0;
  for (;;) {
    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return ended || !queue.empty(); });
    if (queue.empty()) break;
    RunProgress progress = std::move(queue.front());
    queue.pop_front();
    lock.unlock();
    const durchsatz::ChartModel chart =
        durchsatz::BuildChart(progress.WriteSeconds, progress.ReadSeconds, progress.Planned);
    for (const auto& series : chart.Series) points += series.Points.size();
  }
  run.join();
  if (!outcome.Record) {
    std::fprintf(stderr, "Der Lauf endete nicht (%zu Punkte).\n", points);
    return 1;
  }
  std::printf("write %.1f read %.1f cpu %.3f\n", outcome.Record->Write.Rate,
              outcome.Record->Read.Rate, CpuSeconds());
  return 0;
}
