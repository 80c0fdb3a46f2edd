#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/failures.h"
#include "bench/os.h"
#include "bench/run.h"
#include "bench/scratch_file.h"
#include "bench/texts.h"
#include "cli/console_display.h"
#include "cli/options.h"
#include "cli/report.h"

namespace durchsatz {
namespace {

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;
constexpr double kMostlyCached = 0.5;

// Runs one test and keeps its figures; the lines are those the window's status lines show.
RunRecord RunOnce(ConsoleDisplay& display, const CliOptions& options) {
  RunRecord record;
  RunOptions run;
  run.Sync = options.Sync;
  run.Direct = options.Direct;
  run.BeforeRead = [&](const std::string& path) {
    record.CachedBeforeRead = os::CachedFraction(path);
  };
  run.Measured = [&](const PhaseResult& result) {
    PhaseFigures& phase = result.Phase == StatusLine::Write ? record.Write : record.Read;
    phase.Seconds = result.ElapsedDays * 86400;
    phase.Rate = result.Rate;
  };
  RunTest(display, run);
  record.WriteLine = display.Text(StatusLine::Write);
  record.ReadLine = display.Text(StatusLine::Read);
  return record;
}

std::string FailureText(const Exception& failure, const CliOptions& options) {
  const auto* io = dynamic_cast<const EInOutError*>(&failure);
  if (options.Direct && io != nullptr && io->IoCode == os::kIoNotSupported) {
    return "Dieses Dateisystem erlaubt keinen Zugriff am Seitencache vorbei (--direct).";
  }
  return ErrorBoxText(failure.Message());
}

void ReportText(const CliOptions& options, const std::vector<RunRecord>& runs) {
  if (options.RunsGiven) {
    std::vector<double> writes, reads;
    for (const RunRecord& run : runs) {
      writes.push_back(run.Write.Rate);
      reads.push_back(run.Read.Rate);
    }
    std::printf("%s\n%s\n", SpreadLine("Schreiben", SpreadOf(writes)).c_str(),
                SpreadLine("Lesen", SpreadOf(reads)).c_str());
  }
  double cached = 0;
  for (const RunRecord& run : runs) cached = std::max(cached, run.CachedBeforeRead.value_or(0));
  if (!options.Direct && cached > kMostlyCached) {
    std::fprintf(stderr,
                 "Hinweis: Beim Lesen lagen %.0f %% der Testdatei im Seitencache; die Leserate "
                 "misst den Arbeitsspeicher, nicht den Datenträger (--direct misst daran "
                 "vorbei).\n",
                 cached * 100);
  }
}

int Run(const CliOptions& options) {
  LoadRegionalTimeSettings();
  const bool live = !options.Json && os::OutputIsLiveTerminal();
  ConsoleDisplay display(options.Path, options.Size, stdout, live);
  std::vector<RunRecord> runs;
  for (int i = 0; i < options.Runs; ++i) {
    try {
      runs.push_back(RunOnce(display, options));
    } catch (const Exception& failure) {
      // The lines stay on the terminal as the run left them; the error goes below.
      if (live) display.Finish();
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", FailureText(failure, options).c_str());
      return kFailed;
    }
    if (!options.Json) display.Finish();
  }
  if (options.Json) {
    const Placement placement{os::FileSystemType(options.Path), os::DeviceName(options.Path)};
    const std::int32_t size = SizeFromText(display.SizeText()).value_or(kDefaultTestSize);
    std::printf("%s\n", JsonReport(options, size, placement, runs).c_str());
  } else {
    ReportText(options, runs);
  }
  return 0;
}

}  // namespace
}  // namespace durchsatz

int main(int argc, char** argv) {
  durchsatz::os::UseUtf8Console();
  const durchsatz::CliOptions options = durchsatz::ParseOptions(argc, argv);
  if (options.Help) {
    std::fputs(durchsatz::kUsage, stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("durchsatz-cli %s\n", DURCHSATZ_VERSION);
    return 0;
  }
  if (!options.Error.empty()) {
    std::fprintf(stderr, "durchsatz-cli: %s\n\n%s", options.Error.c_str(), durchsatz::kUsage);
    return durchsatz::kBadUsage;
  }
  try {
    return durchsatz::Run(options);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "durchsatz-cli: %s\n", failure.what());
    return durchsatz::kFailed;
  }
}
