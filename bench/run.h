#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bench/block_size.h"
#include "bench/clock.h"
#include "bench/stop_token.h"
#include "bench/test_file.h"
#include "os/os.h"

namespace durchsatz {

// The size rule: the test size in blocks, or std::nullopt for a text that runs the default.
std::optional<std::int32_t> SizeFromText(std::string_view text);
inline constexpr std::int32_t kDefaultTestSize = 200;

// Each phase has its status line: Label1 for writing, Label2 for reading.
enum class Phase { Write, Read };

// What a run needs of the window; the command line implements it too.
class Display {
 public:
  virtual ~Display() = default;
  virtual std::string PathText() = 0;
  virtual std::string SizeText() = 0;
  virtual void SetSizeText(const std::string& text) = 0;
  virtual void SetStatusText(Phase line, const std::string& text) = 0;
  // Must draw the line's current text before it returns, without serving other events.
  virtual void RepaintStatus(Phase line) = 0;
};

// One whole test: write the file, read it back, delete it. A failure leaves as an exception
// (EInOutError, EZeroDivide, EInvalidOp) with the test file left where the run stopped.
void RunTest(Display& display, const std::function<double()>& timeStamp = LocalTimeStamp);

// The measured values of one phase.
struct PhaseResult {
  Phase Ended;  // the phase these figures are of
  double ElapsedDays;
  double Rate;  // blocks per second
};

// Blocks per second; a zero elapsed time is the division's failure (EInvalidOp for 0 blocks,
// else EZeroDivide), as the window's run reports it.
double BlocksPerSecond(std::int64_t size, double elapsedDays);
// "Dauer Schreiben: 00:00:08 Rate :25.000MByte/s" with title "Dauer Schreiben: ".
std::string PhaseResultText(const char* title, const PhaseResult& result);

// What the command line may ask beyond the window's run; the defaults are the window's.
struct RunOptions {
  bool Sync = false;    // fdatasync after the last block, inside the write phase's timing
  bool Direct = false;  // both phases bypass the page cache
  // What the create may take over at the path: the file the check before the run saw.
  os::Takeover Existing;
  // Once the create has succeeded: from then on the file at the path is the run's own.
  std::function<void(const MadeFile& file)> Created;
  // After the file is opened for reading, before the read phase's clock starts.
  std::function<void(const std::string& path)> BeforeRead;
  std::function<void(const PhaseResult& result)> Measured;
  // Read before each block: a stop requested ends the run there, with the file left where it
  // stopped, closed. The window's run is given none.
  const StopToken* Stop = nullptr;
};

// False when options.Stop ended the run early.
bool RunTest(Display& display, const RunOptions& options,
             const std::function<double()>& timeStamp = LocalTimeStamp);

}  // namespace durchsatz
