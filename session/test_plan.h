#pragma once

#include <cstdint>
#include <string>

#include "os/os.h"

namespace durchsatz {

// What a run does: the test file, its size, the phases and their settings, the outputs.
// The command line parses it from its call, the extended window fills it from its fields.
struct TestPlan {
  std::string Path;
  std::string SizeText = "200";  // as typed; the size rule reads it to at least 1
  std::int32_t Size = 200;       // blocks
  bool Sync = false;
  bool Direct = false;
  bool Json = false;
  bool RunsGiven = false;
  int Runs = 1;
  bool Overwrite = false;  // DATEI may be a file that holds data
  // --queue: requests in flight in both phases; 1 is the window's run, one block at a time.
  int QueueDepth = 1;
  // The rate over the run: a trace file, a picture, and the trace's interval in seconds.
  std::string TracePath;
  std::string PlotPath;
  double IntervalSeconds = 0.5;
  bool IntervalGiven = false;

  // --data, --verify and the size "frei": whether the medium keeps what it is given.
  bool RandomData = false;       // --data random: the sector pattern instead of zeros
  bool ZeroDataAsked = false;    // --data zero, which --verify cannot do with
  bool Verify = false;           // --verify: the read phase checks every sector; implies RandomData
  bool SizeIsFreeSpace = false;  // GRÖSSE "frei": Size is taken from the free space at the start
  bool SizeGiven = false;        // GRÖSSE stands in the call

  // Time-based phases: --access, --block, --threads, --seconds, --mix and --profile.
  bool RandomAccess = false;
  std::int64_t BlockBytes = 1048576;
  bool BlockGiven = false;
  int Threads = 1;
  double Seconds = 5;  // each phase
  bool SecondsGiven = false;
  int MixReadPercent = -1;  // -1: no mixed phase
  bool Profile = false;

  // Not from the call: what the check before the run let the test take over at DATEI
  // (TestFileCheck), so that the open refuses whatever has come there since.
  os::Takeover Existing;
};

}  // namespace durchsatz
