#include "bench/run.h"

#include <cstddef>

#include "bench/failures.h"
#include "bench/integer_text.h"
#include "bench/phase_steps.h"
#include "bench/test_file.h"
#include "bench/texts.h"
#include "os/os.h"

namespace durchsatz {
namespace {

// The one block buffer of the process: zero at start, written from and read into by every
// run. Page-aligned, as the command line's --direct needs it for transfers past the cache.
alignas(4096) std::byte BlockBuffer[kBlockBytes];

std::int32_t TestSize(Display& display) {
  if (auto size = SizeFromText(display.SizeText())) return *size;
  display.SetSizeText(IntegerText(kDefaultTestSize));
  return kDefaultTestSize;
}

// False when a stop ended it.
bool WritePhase(Display& display, TTestFile& file, std::int32_t size, const RunOptions& options,
                const std::function<double()>& timeStamp) {
  TestFileCreate(file, 1);
  CheckIoError();
  if (options.Created) options.Created(TestFileMade(file));
  const double start = timeStamp();
  for (std::int32_t block = 0; block < size; ++block) {
    if (StopRequested(options.Stop)) return false;
    ShowBlockProgress(display, Phase::Write, block, size);
    TestFileWrite(file, BlockBuffer, kBlockBytes);
    CheckIoError();
  }
  if (options.Sync) {
    TestFileSync(file);
    CheckIoError();
  }
  const double end = timeStamp();
  TestFileClose(file);
  CheckIoError();
  EndPhase(display, Phase::Write, size, start, end, options.Measured);
  return true;
}

// False when a stop ended it.
bool ReadPhase(Display& display, TTestFile& file, const std::string& path, std::int32_t size,
               const RunOptions& options, const std::function<double()>& timeStamp) {
  TestFileSetPath(file, path);
  TestFileOpen(file, 1);
  CheckIoError();
  if (options.BeforeRead) options.BeforeRead(path);
  const double start = timeStamp();
  for (std::int32_t block = 0; block < size; ++block) {
    if (StopRequested(options.Stop)) return false;
    ShowBlockProgress(display, Phase::Read, block, size);
    TestFileRead(file, BlockBuffer, kBlockBytes);
    CheckIoError();
  }
  const double end = timeStamp();
  TestFileClose(file);
  CheckIoError();
  TestFileDelete(file);
  CheckIoError();
  EndPhase(display, Phase::Read, size, start, end, options.Measured);
  return true;
}

}  // namespace

// Blocks per second. A phase that ends within one tick of the clock measures zero; that is
// reported as the division's failure rather than shown as an infinite rate.
double BlocksPerSecond(std::int64_t size, double elapsedDays) {
  const double seconds = elapsedDays * static_cast<float>(kSecondsPerDay);
  if (seconds == 0) {
    if (size == 0) throw EInvalidOp();
    throw EZeroDivide();
  }
  return size / seconds;
}

std::string PhaseResultText(const char* title, const PhaseResult& result) {
  return title + ElapsedTimeText(result.ElapsedDays) + " Rate :" + RateText(result.Rate) +
         "MByte/s";
}

std::optional<std::int32_t> SizeFromText(std::string_view text) { return IntegerFromText(text); }

void RunTest(Display& display, const std::function<double()>& timeStamp) {
  RunTest(display, RunOptions{}, timeStamp);
}

bool RunTest(Display& display, const RunOptions& options,
             const std::function<double()>& timeStamp) {
  const std::string path = display.PathText();
  const std::int32_t size = TestSize(display);
  TTestFile file;
  file.Direct = options.Direct;
  file.Existing = options.Existing;
  const OpenFileGuard guard(file);
  TestFileSetPath(file, path);
  if (!WritePhase(display, file, size, options, timeStamp)) return false;
  if (StopRequested(options.Stop)) return false;
  return ReadPhase(display, file, path, size, options, timeStamp);
}

}  // namespace durchsatz
