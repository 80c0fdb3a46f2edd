#include "transfers/timed_phase.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/failures.h"
#include "os/io_codes.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"
#include "transfers/engines/request_queue.h"
#include "transfers/timed_run.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;

// A laid-out file of `bytes` zeros, open for the phase; closed with the object.
class LaidOutFile {
 public:
  LaidOutFile(const std::string& path, std::int64_t bytes, int flags = O_RDWR) {
    // Creates or empties the file, since resize_file needs one that exists; growing it from
    // nothing makes it read as zeros.
    std::ofstream(path, std::ios::binary).close();
    fs::resize_file(path, static_cast<std::uintmax_t>(bytes));
    descriptor_ = open(path.c_str(), flags | O_CLOEXEC);
  }
  // The plan is given the bare descriptor, so this object has to outlive the phase that uses it.
  ~LaidOutFile() { close(descriptor_); }
  int Descriptor() const { return descriptor_; }

 private:
  int descriptor_ = -1;
};

// Linux lists each live thread of the process as one entry in this folder, and a default-made
// iterator marks the end.
std::size_t Threads() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

struct Place {
  const char* name;
  bool tmpfs;
};
const Place kPlaces[] = {{"tmpfs", true}, {"the disk's file system", false}};

// Each write stamps its block's number at the block's start and counts the visit; after two
// passes' worth of requests every block must have been written exactly twice, at its place.
TEST(TimedPhase, RandomWritesVisitEveryBlockOncePerPass) {
  struct Case {
    int queueDepth;
    int threads;
    std::int64_t blockBytes;
  };
  const Case cases[] = {{1, 1, 4096}, {8, 1, 4096}, {4, 4, 4096}, {16, 3, 512}};
  constexpr std::int64_t kBlocks = 3000;
  for (const Place& place : kPlaces) {
    testing::Tmpfs tmpfs("64m");
    testing::TempFolder disk;
    if (place.tmpfs && !tmpfs.Mounted()) GTEST_SKIP() << tmpfs.Error();
    const std::string path = place.tmpfs ? tmpfs / "stamped" : disk / "stamped";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(place.name) + ", Q" + std::to_string(c.queueDepth) + "T" +
                   std::to_string(c.threads) + ", " + std::to_string(c.blockBytes));
      const LaidOutFile file(path, kBlocks * c.blockBytes);
      std::vector<std::atomic<int>> visits(kBlocks);
      TimedPhasePlan plan;
      plan.Files = {{file.Descriptor(), kBlocks * c.blockBytes}};
      plan.BlockBytes = c.blockBytes;
      plan.QueueDepth = c.queueDepth;
      plan.Threads = c.threads;
      plan.ReadPercent = 0;
      plan.Seconds = 600;
      plan.Requests = 2 * kBlocks;
      plan.Fill = [&](std::int64_t block, std::span<std::byte> data) {
        ++visits[static_cast<std::size_t>(block)];
        std::memcpy(data.data(), &block, sizeof block);
      };
      const TimedPhaseResult result = RunTimedPhase(plan);
      EXPECT_EQ(result.Writes, 2 * kBlocks);
      EXPECT_EQ(result.Reads, 0);
      EXPECT_EQ(result.Latency.Count(), static_cast<std::uint64_t>(2 * kBlocks));
      for (std::int64_t block = 0; block < kBlocks; ++block) {
        ASSERT_EQ(visits[static_cast<std::size_t>(block)], 2) << "block " << block;
      }
      std::ifstream written(path, std::ios::binary);
      std::vector<char> data(static_cast<std::size_t>(c.blockBytes));
      for (std::int64_t block = 0; block < kBlocks; ++block) {
        written.read(data.data(), static_cast<std::streamsize>(data.size()));
        std::int64_t stamp = -1;
        std::memcpy(&stamp, data.data(), sizeof stamp);
        ASSERT_EQ(stamp, block);
      }
    }
  }
}

// A test that one file cannot hold runs over several: the blocks are numbered on across the
// files, each holding as many whole ones as fit (a 1536-byte block leaves a rest at the end of
// a MiB), the last file shorter. Every block must be written once a pass, stamped at its own
// place in its own file, and no write may go past a file's end, where it would make the file
// longer than the file system allows.
TEST(TimedPhase, BlocksRunOnAcrossSeveralFiles) {
  struct Case {
    Access order;
    int queueDepth;
    int threads;
    std::int64_t blockBytes;
  };
  const Case cases[] = {
      {Access::Random, 1, 1, 4096},  // the positioned engine
      {Access::Random, 8, 1, 4096},  // io_uring or its threads
      {Access::Random, 4, 3, 1536},  // workers sharing one order; rests at the files' ends
      {Access::Sequential, 2, 1, 65536},
  };
  const std::int64_t fileBytes[] = {1 << 20, 1 << 20, 1 << 19};
  testing::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blockBytes) + " Q" + std::to_string(c.queueDepth) + "T" +
                 std::to_string(c.threads));
    std::vector<std::unique_ptr<LaidOutFile>> files;
    TimedPhasePlan plan;
    for (std::size_t piece = 0; piece < std::size(fileBytes); ++piece) {
      files.push_back(
          std::make_unique<LaidOutFile>(folder / std::to_string(piece), fileBytes[piece]));
      plan.Files.push_back({files.back()->Descriptor(), fileBytes[piece]});
    }
    std::vector<std::int64_t> firstBlocks{0};
    for (const std::int64_t bytes : fileBytes) {
      firstBlocks.push_back(firstBlocks.back() + bytes / c.blockBytes);
    }
    const std::int64_t blocks = firstBlocks.back();
    ASSERT_EQ(BlocksIn(plan.Files, c.blockBytes), blocks);
    std::vector<std::atomic<int>> visits(static_cast<std::size_t>(blocks));
    plan.BlockBytes = c.blockBytes;
    plan.Order = c.order;
    plan.QueueDepth = c.queueDepth;
    plan.Threads = c.threads;
    plan.ReadPercent = 0;
    plan.Seconds = 600;
    plan.Requests = 2 * blocks;
    plan.Fill = [&](std::int64_t block, std::span<std::byte> data) {
      ++visits[static_cast<std::size_t>(block)];
      std::memcpy(data.data(), &block, sizeof block);
    };
    const TimedPhaseResult result = RunTimedPhase(plan);
    EXPECT_EQ(result.Writes, 2 * blocks);
    for (std::int64_t block = 0; block < blocks; ++block) {
      ASSERT_EQ(visits[static_cast<std::size_t>(block)], 2) << "block " << block;
    }
    for (std::size_t piece = 0; piece < std::size(fileBytes); ++piece) {
      const std::string path = folder / std::to_string(piece);
      EXPECT_EQ(fs::file_size(path), static_cast<std::uintmax_t>(fileBytes[piece]));
      std::ifstream written(path, std::ios::binary);
      std::vector<char> data(static_cast<std::size_t>(c.blockBytes));
      for (std::int64_t block = firstBlocks[piece]; block < firstBlocks[piece + 1]; ++block) {
        written.read(data.data(), static_cast<std::streamsize>(data.size()));
        std::int64_t stamp = -1;
        std::memcpy(&stamp, data.data(), sizeof stamp);
        ASSERT_EQ(stamp, block) << "file " << piece;
      }
    }
  }
}

TEST(TimedPhase, MixedPhaseReadsItsShare) {
  struct Case {
    int readPercent;
    int queueDepth;
    int threads;
  };
  const Case cases[] = {{70, 8, 1}, {30, 4, 2}, {50, 1, 3}, {1, 2, 2}};
  testing::TempFolder folder;
  const LaidOutFile file(folder / "mixed", 8 << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readPercent);
    TimedPhasePlan plan;
    plan.Files = {{file.Descriptor(), 8 << 20}};
    plan.QueueDepth = c.queueDepth;
    plan.Threads = c.threads;
    plan.ReadPercent = c.readPercent;
    plan.Seconds = 0.3;
    const TimedPhaseResult result = RunTimedPhase(plan);
    const double requests = static_cast<double>(result.Reads + result.Writes);
    ASSERT_GT(requests, 1000);
    EXPECT_NEAR(static_cast<double>(result.Reads) / requests, c.readPercent / 100.0, 0.01);
    EXPECT_GE(result.Elapsed.Seconds(), 0.3);  // the span ends with the last completion, after the time
    EXPECT_EQ(result.Bytes, static_cast<std::int64_t>(requests) * 4096);
  }
}

// Writes through a descriptor opened for reading fail at once, in every worker: the phase
// must end with the system's code after all requests in flight came back, leaving no thread.
TEST(TimedPhase, FailureWithRequestsInFlightOnSeveralThreads) {
  struct Case {
    int queueDepth;
    int threads;
  };
  const Case cases[] = {{1, 4}, {8, 4}, {32, 2}};
  testing::TempFolder folder;
  const LaidOutFile file(folder / "readonly", 1 << 20, O_RDONLY);
  const std::size_t threadsBefore = Threads();
  const std::size_t descriptorsBefore = testing::OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.queueDepth) + "×" + std::to_string(c.threads));
    TimedPhasePlan plan;
    plan.Files = {{file.Descriptor(), 1 << 20}};
    plan.QueueDepth = c.queueDepth;
    plan.Threads = c.threads;
    plan.ReadPercent = 0;
    plan.Seconds = 5;
    try {
      RunTimedPhase(plan);
      ADD_FAILURE() << "the writes did not fail";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.IoCode, io::kInvalidHandle);
    }
    EXPECT_EQ(Threads(), threadsBefore);
    EXPECT_EQ(testing::OpenDescriptors(), descriptorsBefore);
  }
}

// A request that moves less than its block has failed, and the phase with it: a read that
// finds the file ending half a block early, a write onto a medium with room for a part.
TEST(TimedPhase, AShortCompletionEndsThePhase) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  // 1032 KiB take 16 blocks of 64 KiB and 8 KiB of a 17th.
  testing::Tmpfs disk("1032k");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  testing::TempFolder folder;
  struct Case {
    const char* name;
    std::string path;
    std::int64_t bytesOnDisk;
    int readPercent;
    std::int32_t code;
  };
  constexpr std::int64_t kBlock = 65536, kBlocks = 32;
  const Case cases[] = {
      {"read", folder / "short", kBlocks * kBlock - kBlock / 2, 100, io::kEndOfFile},
      {"write", disk / "full", kBlocks * kBlock, 0, io::kShortWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LaidOutFile file(c.path, c.bytesOnDisk);
    TimedPhasePlan plan;
    plan.Files = {{file.Descriptor(), kBlocks * kBlock}};
    plan.BlockBytes = kBlock;
    plan.Order = Access::Sequential;
    plan.ReadPercent = c.readPercent;
    plan.Seconds = 60;
    plan.Requests = kBlocks;
    try {
      RunTimedPhase(plan);
      ADD_FAILURE() << "the phase ended without a failure";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.IoCode, c.code);
    }
  }
}

// A stop asked for from a tick (Ctrl-C on the command line) leaves the phase at once, its
// workers joined.
TEST(TimedPhase, TickThatThrowsStopsThePhase) {
  testing::TempFolder folder;
  const LaidOutFile file(folder / "stopped", 4 << 20);
  const std::size_t threadsBefore = Threads();
  TimedPhasePlan plan;
  plan.Files = {{file.Descriptor(), 4 << 20}};
  plan.QueueDepth = 4;
  plan.Threads = 3;
  plan.Seconds = 60;
  int ticks = 0;
  struct Stop {};
  plan.Tick = [&](std::int64_t bytes, double) {
    EXPECT_GE(bytes, 0);
    if (++ticks == 2) throw Stop{};
  };
  EXPECT_THROW(RunTimedPhase(plan), Stop);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(Threads(), threadsBefore);
}

// A stop asked for by the token (the window's Stopp, Ctrl-C) ends the phase at each worker's
// next completion: after it no worker hands over more than the round it is in, whatever the
// phase's own end, and the phase returns without a failure, its workers joined.
TEST(TimedPhase, AStopEndsEveryWorkerAtItsNextCompletion) {
  struct Case {
    int queueDepth;
    int threads;
  };
  const Case cases[] = {{1, 1}, {4, 3}, {32, 2}};
  testing::TempFolder folder;
  const LaidOutFile file(folder / "stopped", 4 << 20);
  const std::size_t threadsBefore = Threads();
  const std::size_t descriptorsBefore = testing::OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.queueDepth) + "×" + std::to_string(c.threads));
    constexpr int kStopAtFill = 50;
    StopToken stop;
    std::atomic<int> fills = 0;
    TimedPhasePlan plan;
    plan.Files = {{file.Descriptor(), 4 << 20}};
    plan.QueueDepth = c.queueDepth;
    plan.Threads = c.threads;
    plan.ReadPercent = 0;
    plan.Seconds = 600;
    plan.Requests = 100000;  // far more than a stop lets through, and soon done without one
    plan.Stop = &stop;
    plan.Fill = [&](std::int64_t, std::span<std::byte>) {
      if (++fills == kStopAtFill) stop.Request();
    };
    const TimedPhaseResult result = RunTimedPhase(plan);
    const int roundsInFlight = c.threads * std::min(c.queueDepth, kRequestsPerSubmission);
    EXPECT_LE(fills.load(), kStopAtFill + roundsInFlight);
    EXPECT_LE(result.Writes, fills.load());
    EXPECT_EQ(Threads(), threadsBefore);
    EXPECT_EQ(testing::OpenDescriptors(), descriptorsBefore);
  }
}

// Stopped at the lay-out's first block, the run writes no more and measures no phase; the
// file it made stays, closed, for the caller to remove.
TEST(TimedRun, AStopDuringTheLayOutEndsTheRunThere) {
  testing::TempFolder folder;
  const std::size_t descriptorsBefore = testing::OpenDescriptors();
  StopToken stop;
  std::vector<MadeFile> made;
  int measured = 0;
  TimedRunPlan plan;
  plan.Path = folder / "test.dat";
  plan.FileBytes = 64 << 20;
  plan.Seconds = 60;
  plan.Phases = {TimedPhaseShape{}};
  plan.Stop = &stop;
  plan.FileCreated = [&](const MadeFile& file) { made.push_back(file); };
  plan.Tick = [&](int phase, std::int64_t bytes, double) {
    if (phase < 0 && bytes > 0) stop.Request();
  };
  plan.Measured = [&](int, const TimedPhaseResult&) { ++measured; };
  EXPECT_FALSE(RunTimedPhases(plan));
  EXPECT_EQ(measured, 0);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(fs::file_size(plan.Path), std::uintmax_t{1} << 20);
  made.clear();  // a made file holds its folder open
  EXPECT_EQ(testing::OpenDescriptors(), descriptorsBefore);
}

}  // namespace
}  // namespace durchsatz
