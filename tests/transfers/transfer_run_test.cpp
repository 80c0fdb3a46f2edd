#include "transfers/transfer_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/failures.h"
#include "bench/test_file.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/recording_display.h"
#include "tests/support/slow_medium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"
#include "tests/support/uring_allowed.h"
#include "transfers/engines/request_queue.h"
#include "transfers/engines/request_queue_linux.h"
#include "transfers/slot_loop.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using testing::RecordingDisplay;

std::size_t Threads() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// The kernel ends io_uring's own workers shortly after the ring is gone, not at once.
bool ThreadsComeDownTo(std::size_t count) {
  for (int i = 0; i < 200 && Threads() != count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Threads() == count;
}

// Each block carries its number at its start and its end, so a block read from another
// place, or written to one, shows.
std::span<std::byte> Stamp(std::int64_t block, std::span<std::byte> data) {
  std::memcpy(data.data(), &block, sizeof block);
  std::memcpy(data.data() + data.size() - sizeof block, &block, sizeof block);
  return data;
}

std::int64_t StampOf(std::span<const std::byte> data, bool atEnd) {
  std::int64_t block = -1;
  std::memcpy(&block, data.data() + (atEnd ? data.size() - sizeof block : 0), sizeof block);
  return block;
}

std::vector<std::string> Texts(const RecordingDisplay& display, const std::string& label) {
  std::vector<std::string> texts;
  for (const std::string& call : display.calls) {
    if (call.starts_with(label + "=")) texts.push_back(call.substr(label.size() + 1));
  }
  return texts;
}

class TransferRun : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  const std::string path_ = folder_ / "test.dat";
};

TEST_F(TransferRun, EveryDepthMovesEachBlockOnceAtItsOffset) {
  constexpr std::int64_t kBlocks = 37;  // a multiple of none of the depths
  for (const int depth : {1, 2, 8, 64}) {
    SCOPED_TRACE(depth);
    RecordingDisplay display(path_, "");
    std::multiset<std::int64_t> checked;
    std::vector<std::int64_t> written, read;
    std::uintmax_t longest = 0;
    std::uintmax_t lengthBeforeRead = 0;
    std::string engine;
    TransferPlan plan;
    plan.Path = path_;
    plan.Blocks = kBlocks;
    plan.QueueDepth = depth;
    plan.Hooks.Fill = Stamp;
    plan.Hooks.Check = [&](std::int64_t block, std::span<const std::byte> data) {
      EXPECT_EQ(StampOf(data, false), block);
      EXPECT_EQ(StampOf(data, true), block);
      checked.insert(block);
    };
    plan.Hooks.Completed = [&](Phase phase, std::int64_t done, double) {
      (phase == Phase::Write ? written : read).push_back(done);
      if (phase == Phase::Write) longest = std::max(longest, fs::file_size(path_));
    };
    plan.BeforeRead = [&](const std::string& path) { lengthBeforeRead = fs::file_size(path); };
    plan.EngineChosen = [&](const EngineChoice& choice) { engine = choice.Name; };
    RunTransfers(display, plan, testing::Clock({0, 8, 10, 12}));

    const char* deep = testing::UringAllowed() ? "io_uring" : "threads";
    EXPECT_EQ(engine, depth == 1 ? "sync" : deep);
    EXPECT_LE(longest, kBlocks * kBlockBytes);
    EXPECT_EQ(lengthBeforeRead, kBlocks * kBlockBytes);
    EXPECT_FALSE(fs::exists(path_));
    std::vector<std::int64_t> counts;
    for (std::int64_t done = 1; done <= kBlocks; ++done) counts.push_back(done);
    EXPECT_EQ(written, counts);
    EXPECT_EQ(read, counts);
    EXPECT_EQ(checked.size(), static_cast<std::size_t>(kBlocks));
    EXPECT_EQ(std::set<std::int64_t>(checked.begin(), checked.end()).size(),
              static_cast<std::size_t>(kBlocks));
    // The status lines count completed blocks, as the window's run shows the block at hand.
    std::vector<std::string> writeTexts, readTexts;
    for (std::int64_t done = 0; done < kBlocks; ++done) {
      writeTexts.push_back("Schreibe " + std::to_string(done) + " MByte von 37 MByte");
      readTexts.push_back("Lese " + std::to_string(done) + "MByte");
    }
    std::vector<std::string> label1 = Texts(display, "Label1");
    std::vector<std::string> label2 = Texts(display, "Label2");
    ASSERT_EQ(label1.size(), kBlocks + 1);
    ASSERT_EQ(label2.size(), kBlocks + 1);
    EXPECT_TRUE(label1.back().starts_with("Dauer Schreiben: ")) << label1.back();
    EXPECT_TRUE(label2.back().starts_with("Dauer Lesen: ")) << label2.back();
    label1.pop_back();
    label2.pop_back();
    EXPECT_EQ(label1, writeTexts);
    EXPECT_EQ(label2, readTexts);
  }
}

// A fill that writes from memory of its own for a few blocks gets that memory back only once
// its write has completed: else a block in flight would carry a later block's data. The same
// holds for a fill that runs ahead of the writes, which does so on a thread of its own where
// another processor is there, each block once and in their order.
TEST_F(TransferRun, FillsOwnMemoryIsReusedOnlyOnceItsWriteCompleted) {
  constexpr std::int64_t kBlocks = 37;
  struct Case {
    int depth;
    std::int64_t ownBlocks;
    bool ahead;
  };
  // Ahead, the memory holds more blocks than are in flight, as the pattern's does: else no
  // block's memory would ever be free before its turn.
  const Case cases[] = {{2, 3, false}, {8, 3, false}, {64, 3, false},
                        {1, 8, true},  {2, 8, true},  {8, 12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << (c.ahead ? ", ahead" : ""));
    const std::int64_t kOwnBlocks = c.ownBlocks;
    RecordingDisplay display(path_, "");
    std::vector<std::byte> own(kOwnBlocks * kBlockBytes);
    std::atomic<std::int64_t> writesDone = 0;
    std::vector<std::int64_t> filled;
    std::set<std::thread::id> fillers;
    std::set<std::int64_t> checked;
    TransferPlan plan;
    plan.Path = path_;
    plan.Blocks = kBlocks;
    plan.QueueDepth = c.depth;
    plan.Hooks.OwnBlocks = kOwnBlocks;
    plan.Hooks.FillAhead = c.ahead;
    plan.Hooks.Fill = [&](std::int64_t block, std::span<std::byte>) {
      // Every block that had this memory before, up to block - kOwnBlocks, is written.
      EXPECT_GE(writesDone.load(), block - kOwnBlocks + 1) << "block " << block;
      filled.push_back(block);  // one fill at a time, whichever thread makes it
      fillers.insert(std::this_thread::get_id());
      return Stamp(block, std::span(own).subspan((block % kOwnBlocks) * kBlockBytes, kBlockBytes));
    };
    plan.Hooks.Completed = [&](Phase phase, std::int64_t done, double) {
      if (phase == Phase::Write) writesDone = done;
    };
    plan.Hooks.Check = [&](std::int64_t block, std::span<const std::byte> data) {
      EXPECT_EQ(StampOf(data, false), block);
      EXPECT_EQ(StampOf(data, true), block);
      checked.insert(block);
    };
    RunTransfers(display, plan, testing::Clock({0, 8, 10, 12}));
    EXPECT_EQ(checked.size(), static_cast<std::size_t>(kBlocks));
    std::vector<std::int64_t> inOrder(kBlocks);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(filled, inOrder);
    if (c.ahead && std::thread::hardware_concurrency() > 1) {
      EXPECT_TRUE(fillers.size() > 1 || !fillers.contains(std::this_thread::get_id()))
          << "no fill ran ahead";
    }
  }
}

// A check that may run aside gets each block read once, on a thread of its own where another
// processor is there, and its buffer stays its own until it returns: a slow check still sees
// its block's data at its end, although the reads go on meanwhile.
TEST_F(TransferRun, AChecksBufferIsNotReadIntoBeforeTheCheckEnds) {
  constexpr std::int64_t kBlocks = 23;
  for (const int depth : {1, 8}) {
    SCOPED_TRACE(depth);
    RecordingDisplay display(path_, "");
    std::mutex mutex;
    std::multiset<std::int64_t> checked;
    std::set<std::thread::id> checkers;
    std::atomic<std::int64_t> readsDone = 0;
    std::int64_t readAheadOfCheck = 0;
    TransferPlan plan;
    plan.Path = path_;
    plan.Blocks = kBlocks;
    plan.QueueDepth = depth;
    plan.Hooks.Fill = Stamp;
    plan.Hooks.CheckAside = true;
    plan.Hooks.Check = [&](std::int64_t block, std::span<const std::byte> data) {
      EXPECT_EQ(StampOf(data, false), block);
      // Long enough for the next reads to land, were they to land here.
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      EXPECT_EQ(StampOf(data, false), block);
      EXPECT_EQ(StampOf(data, true), block);
      const std::lock_guard lock(mutex);
      checked.insert(block);
      checkers.insert(std::this_thread::get_id());
      readAheadOfCheck = std::max(readAheadOfCheck, readsDone.load() - block - 1);
    };
    plan.Hooks.Completed = [&](Phase phase, std::int64_t done, double) {
      if (phase == Phase::Read) readsDone = done;
    };
    RunTransfers(display, plan, testing::Clock({0, 8, 10, 12}));
    EXPECT_EQ(checked.size(), static_cast<std::size_t>(kBlocks));
    EXPECT_EQ(std::set<std::int64_t>(checked.begin(), checked.end()).size(),
              static_cast<std::size_t>(kBlocks));
    if (std::thread::hardware_concurrency() > 1) {
      ASSERT_EQ(checkers.size(), 1u);
      EXPECT_NE(*checkers.begin(), std::this_thread::get_id());
      EXPECT_GT(readAheadOfCheck, 0) << "the reads waited for each check";
    }
  }
}

// A limit known beforehand, as FAT32's 4 GiB - 1 in small: three whole blocks a file. The
// files are one run to everything around it: the blocks are numbered across them, the status
// lines count up to the whole size, and every file is gone at the end.
TEST_F(TransferRun, SeveralFilesAreOneRunWithTheBlocksNumberedAcross) {
  constexpr std::int64_t kBlocks = 10;
  for (const int depth : {1, 8}) {
    SCOPED_TRACE(depth);
    RecordingDisplay display(path_, "");
    std::vector<std::string> created;
    std::vector<std::uintmax_t> sizesBeforeRead;
    std::set<std::int64_t> checked;
    std::vector<std::int64_t> written;
    TransferPlan plan;
    plan.Path = path_;
    plan.Blocks = kBlocks;
    plan.QueueDepth = depth;
    plan.LargestFileBytes = 4 * kBlockBytes - 1;
    plan.Hooks.Fill = Stamp;
    plan.Hooks.Check = [&](std::int64_t block, std::span<const std::byte> data) {
      EXPECT_EQ(StampOf(data, false), block);
      checked.insert(block);
    };
    plan.Hooks.Completed = [&](Phase phase, std::int64_t done, double) {
      if (phase == Phase::Write) written.push_back(done);
    };
    plan.FileCreated = [&](const MadeFile& file) { created.push_back(file.Name); };
    plan.BeforeRead = [&](const std::string&) {
      for (const std::string& path : created) sizesBeforeRead.push_back(fs::file_size(path));
    };
    RunTransfers(display, plan, testing::Clock({0, 8, 10, 12}));

    EXPECT_EQ(created, (std::vector<std::string>{path_, path_ + ".2", path_ + ".3", path_ + ".4"}));
    const std::uintmax_t three = 3 * kBlockBytes;
    EXPECT_EQ(sizesBeforeRead, (std::vector<std::uintmax_t>{three, three, three, kBlockBytes}));
    EXPECT_EQ(checked.size(), static_cast<std::size_t>(kBlocks));
    EXPECT_EQ(written.size(), static_cast<std::size_t>(kBlocks));
    EXPECT_EQ(written.back(), kBlocks);
    const std::vector<std::string> label1 = Texts(display, "Label1");
    EXPECT_EQ(label1[9], "Schreibe 9 MByte von 10 MByte");
    EXPECT_EQ(Texts(display, "Label2")[9], "Lese 9MByte");
    EXPECT_TRUE(fs::is_empty(folder_.Path()));
  }
}

// Below one block no number of files helps, nor below the largest request of the phases that
// will use the files: said before anything is created.
TEST_F(TransferRun, ALimitBelowOneRequestIsNamedAndNothingIsCreated) {
  struct Case {
    std::int64_t largestFileBytes;
    std::int64_t largestRequestBytes;
    const char* reason;
  };
  const Case cases[] = {
      {65536, kBlockBytes,
       "Das Dateisystem erlaubt Dateien bis 65.536 Bytes; ein Block braucht 1.048.576 Bytes"},
      {8 * kBlockBytes - 1, 8 * kBlockBytes,
       "Das Dateisystem erlaubt Dateien bis 7 MByte; ein Block braucht 8.388.608 Bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    RecordingDisplay display(path_, "");
    TransferPlan plan;
    plan.Path = path_;
    plan.Blocks = 20;
    plan.LargestFileBytes = c.largestFileBytes;
    plan.LargestRequestBytes = c.largestRequestBytes;
    try {
      RunTransfers(display, plan, testing::Clock({0, 8, 10, 12}));
      ADD_FAILURE() << "no failure";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.IoCode, 223);
      EXPECT_EQ(failure.Reason, c.reason);
    }
    EXPECT_TRUE(fs::is_empty(folder_.Path()));
  }
}

// Phases that measure something else on the files take them laid out as the write phase
// writes them: the same files of whole blocks, their names told, the last one left open for
// them and the others closed.
TEST_F(TransferRun, LayOutLeavesTheFilesWrittenAndTheLastOneOpen) {
  TransferPlan plan;
  plan.Path = path_;
  plan.Blocks = 10;
  plan.LargestFileBytes = 4 * kBlockBytes - 1;
  plan.LargestRequestBytes = 2 * kBlockBytes;
  plan.Sync = true;
  plan.Hooks.Fill = Stamp;
  std::vector<std::string> created;
  plan.FileCreated = [&](const MadeFile& file) { created.push_back(file.Name); };
  const std::size_t descriptorsBefore = testing::OpenDescriptors();
  TTestFile last;
  const std::vector<WrittenPiece> pieces = LayOutFiles(plan, last, testing::Clock({}));
  std::vector<std::int64_t> blocks;
  std::vector<MadeFile> made;
  for (const WrittenPiece& piece : pieces) {
    blocks.push_back(piece.Blocks);
    made.push_back(piece.File);
  }
  EXPECT_EQ(blocks, (std::vector<std::int64_t>{3, 3, 3, 1}));
  EXPECT_EQ(created, (std::vector<std::string>{path_, path_ + ".2", path_ + ".3", path_ + ".4"}));
  // The last file, and the folder the files were made in, held for opening and deleting them.
  EXPECT_EQ(testing::OpenDescriptors(), descriptorsBefore + 2);
  ASSERT_EQ(last.State, TestFileState::InOut);
  EXPECT_EQ(last.Name, path_ + ".4");
  std::vector<std::byte> block(kBlockBytes);
  std::size_t read = 0;
  ASSERT_EQ(os::ReadFromFile(last.Handle, block.data(), block.size(), read).Code, 0);
  EXPECT_EQ(read, 0u);  // at the end of what the lay-out wrote
  TestFileClose(last);
  CheckIoError();
  for (std::size_t piece = 0; piece < created.size(); ++piece) {
    SCOPED_TRACE(created[piece]);
    EXPECT_EQ(fs::file_size(created[piece]), blocks[piece] * std::uintmax_t{kBlockBytes});
    std::ifstream written(created[piece], std::ios::binary);
    written.read(reinterpret_cast<char*>(block.data()), kBlockBytes);
    EXPECT_EQ(StampOf(block, false), static_cast<std::int64_t>(piece) * 3);
  }
  DeletePieces(made);
  EXPECT_TRUE(fs::is_empty(folder_.Path()));
}

// How a failure ends a run with requests in flight, with and without blocks being filled:
// the code of the window's run, the file left closed, no descriptor and no thread of the run
// left behind.
TEST_F(TransferRun, FailedRequestEndsTheRunWithNothingLeftRunning) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs disk("8m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  struct Case {
    const char* name;
    std::string path;
    std::int64_t blocks;
    std::function<void(TransferPlan&)> fault;
    std::set<std::int32_t> codes;
    bool fileStays;
  };
  // Room for four and a half blocks: the fifth write is cut short and nothing is refused.
  testing::Tmpfs nearlyFull("4608k");
  ASSERT_TRUE(nearlyFull.Mounted()) << nearlyFull.Error();
  const std::string full = disk / "test.dat";
  const std::string gone = folder_ / "weg/test.dat";
  const Case cases[] = {
      // Concurrent writes may each get part of the last free pages: short (101) or refused (112).
      {"full tmpfs", full, 20, [](TransferPlan&) {}, {101, 112}, true},
      {"half of the last block written",
       nearlyFull / "test.dat",
       5,
       [](TransferPlan&) {},
       {101},
       true},
      {"file shortened before reading",
       path_,
       20,
       [&](TransferPlan& plan) {
         plan.BeforeRead = [](const std::string& path) { fs::resize_file(path, 5 * kBlockBytes); };
       },
       {100},
       true},
      // Linux keeps writing to the removed file; the read phase finds no folder any more.
      {"folder removed while writing",
       gone,
       20,
       [&](TransferPlan& plan) {
         plan.Hooks.Completed = [&](Phase, std::int64_t done, double) {
           if (done == 3) fs::remove_all(folder_ / "weg");
         };
       },
       {3},
       false},
      {"fill fails",
       path_,
       20,
       [](TransferPlan& plan) {
         plan.Hooks.Fill = [](std::int64_t block, std::span<std::byte> data) {
           if (block == 4) throw EInOutError(8);
           return Stamp(block, data);
         };
       },
       {8},
       true},
  };
  for (const Case& c : cases) {
    for (const int depth : {1, 8}) {
      for (const bool filling : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", depth " + std::to_string(depth) +
                     (filling ? ", filled" : ""));
        fs::create_directories(fs::path(c.path).parent_path());
        const std::size_t descriptors = testing::OpenDescriptors();
        const std::size_t threads = Threads();
        RecordingDisplay display(c.path, "");
        TransferPlan plan;
        plan.Path = c.path;
        plan.Blocks = c.blocks;
        plan.QueueDepth = depth;
        if (filling) plan.Hooks.Fill = Stamp;
        c.fault(plan);
        try {
          RunTransfers(display, plan, testing::Clock({0, 8, 10, 12}));
          ADD_FAILURE() << "the run ended without a failure";
        } catch (const EInOutError& failure) {
          EXPECT_TRUE(c.codes.contains(failure.IoCode)) << failure.IoCode;
        }
        EXPECT_EQ(testing::OpenDescriptors(), descriptors);
        EXPECT_TRUE(ThreadsComeDownTo(threads)) << Threads() << " threads, not " << threads;
        EXPECT_EQ(fs::exists(c.path), c.fileStays);
        fs::remove(c.path);
      }
    }
  }
}

// Stopped at its first completed block with a queue of 32, the run hands over no request
// after the stop and counts none of those still in flight: it returns at once with at most
// one round of submissions written, the file left closed for the caller, no read phase.
TEST_F(TransferRun, AStopWithRequestsInFlightEndsTheRunAtThatBlock) {
  for (const bool filling : {false, true}) {
    SCOPED_TRACE(filling ? "filled" : "zeros");
    const std::size_t descriptors = testing::OpenDescriptors();
    const std::size_t threads = Threads();
    StopToken stop;
    std::vector<std::int64_t> completed;
    RecordingDisplay display(path_, "");
    TransferPlan plan;
    plan.Path = path_;
    plan.Blocks = 400;
    plan.QueueDepth = 32;
    plan.Stop = &stop;
    if (filling) plan.Hooks.Fill = Stamp;
    plan.Hooks.Completed = [&](Phase phase, std::int64_t done, double) {
      EXPECT_EQ(phase, Phase::Write);
      completed.push_back(done);
      stop.Request();
    };
    EXPECT_FALSE(RunTransfers(display, plan, testing::Clock({0, 8, 10, 12})));
    EXPECT_EQ(completed, std::vector<std::int64_t>{1});
    ASSERT_TRUE(fs::exists(path_));
    EXPECT_LE(fs::file_size(path_), std::uintmax_t{kRequestsPerSubmission} * kBlockBytes);
    EXPECT_EQ(Texts(display, "Label1").back(), "Schreibe 0 MByte von 400 MByte");
    EXPECT_TRUE(Texts(display, "Label2").empty());
    EXPECT_EQ(testing::OpenDescriptors(), descriptors);
    EXPECT_TRUE(ThreadsComeDownTo(threads)) << Threads() << " threads, not " << threads;
    fs::remove(path_);
  }
}

// Writes of one block each at the next offset, 64 in all; the first completion asks to stop.
class StoppedAtFirstCompletion final : public SlotWork {
 public:
  explicit StoppedAtFirstCompletion(StopToken& stop) : stop_(stop), buffer_(kBlockBytes) {}
  bool SubmitInto(RequestQueue& queue, int slot) override {
    if (submitted == 64) return false;
    EXPECT_EQ(queue.Submit(slot, Transfer::Write, {0, submitted * kBlockBytes}, buffer_).Code, 0);
    ++submitted;
    return true;
  }
  bool Completed(RequestQueue&, const Completion& completion) override {
    ++completions;
    freed = completion.Slot;
    stop_.Request();
    return true;
  }
  std::int64_t submitted = 0;
  int completions = 0;
  int freed = -1;

 private:
  StopToken& stop_;
  std::vector<std::byte> buffer_;
};

// A stop seen with more requests in flight than completed: the loop hands over no more and
// calls the rest back through the engine, so the next request's completion is the first that
// comes back. The thread engine with fewer workers than slots holds requests no worker has
// taken yet, which its cancel must drop.
TEST(SlotLoop, AStopCancelsEveryRequestStillInFlight) {
  testing::TempFolder folder;
  struct Case {
    const char* engine;
    int slots;
    std::function<std::unique_ptr<RequestQueue>(os::FileHandle)> make;
  };
  const Case cases[] = {
      {"io_uring", 32,
       [](os::FileHandle file) { return MakeUringQueue(std::span(&file, 1), 32).Queue; }},
      {"threads", 32,
       [](os::FileHandle file) { return MakeThreadQueue(std::span(&file, 1), 32).Queue; }},
      {"threads, 2 workers", 8,
       [](os::FileHandle file) { return MakeThreadQueue(std::span(&file, 1), 2).Queue; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    if (c.engine == std::string("io_uring") && !testing::UringAllowed()) continue;
    const std::size_t threads = Threads();
    TTestFile file;
    TestFileSetPath(file, folder / "test.dat");
    TestFileCreate(file, 1);
    CheckIoError();
    {
      const std::unique_ptr<RequestQueue> queue = c.make(file.Handle);
      ASSERT_NE(queue, nullptr);
      StopToken stop;
      StoppedAtFirstCompletion work(stop);
      EXPECT_EQ(RunSlots(*queue, c.slots, work, &stop), SlotLoopEnd::Stopped);
      EXPECT_EQ(work.submitted, kRequestsPerSubmission);
      EXPECT_EQ(work.completions, 1);
      std::vector<std::byte> again(kBlockBytes);
      ASSERT_EQ(queue->Submit(work.freed, Transfer::Write, {0, 0}, again).Code, 0);
      const Completion next = queue->WaitOne();
      EXPECT_EQ(next.Slot, work.freed);
      EXPECT_EQ(next.Bytes, kBlockBytes);
    }
    TestFileClose(file);
    CheckIoError();
    EXPECT_TRUE(ThreadsComeDownTo(threads)) << Threads() << " threads, not " << threads;
  }
}

// The engines side by side: blocks written out of order land at their offsets, and a read
// past the end comes back empty rather than failing.
TEST(RequestQueues, EachEngineWritesAtTheOffsetsAndReadsBackEmptyPastTheEnd) {
  testing::TempFolder folder;
  const std::string path = folder / "test.dat";
  struct Case {
    const char* engine;
    std::function<std::unique_ptr<RequestQueue>(os::FileHandle)> make;
  };
  const Case cases[] = {
      {"io_uring",
       [](os::FileHandle file) { return MakeUringQueue(std::span(&file, 1), 4).Queue; }},
      {"threads",
       [](os::FileHandle file) { return MakeThreadQueue(std::span(&file, 1), 4).Queue; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    if (c.engine == std::string("io_uring") && !testing::UringAllowed()) continue;
    TTestFile file;
    TestFileSetPath(file, path);
    TestFileCreate(file, 1);
    CheckIoError();
    std::vector<std::byte> buffers(4 * kBlockBytes);
    auto slot = [&](int i) { return std::span(buffers).subspan(i * kBlockBytes, kBlockBytes); };
    {
      const std::unique_ptr<RequestQueue> queue = c.make(file.Handle);
      ASSERT_NE(queue, nullptr);
      EXPECT_STREQ(queue->Engine(), c.engine);
      const std::int64_t order[] = {3, 0, 2, 1};
      for (int i = 0; i < 4; ++i) {
        Stamp(order[i], slot(i));
        ASSERT_EQ(queue->Submit(i, Transfer::Write, {0, order[i] * kBlockBytes}, slot(i)).Code, 0);
      }
      for (int i = 0; i < 4; ++i) EXPECT_EQ(queue->WaitOne().Bytes, kBlockBytes);
      std::fill(buffers.begin(), buffers.end(), std::byte{0});
      for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(
            queue->Submit(i, Transfer::Read, {0, (i + 2) * std::int64_t{kBlockBytes}}, slot(i))
                .Code,
            0);
      }
      std::set<int> empty;
      for (int i = 0; i < 4; ++i) {
        const Completion done = queue->WaitOne();
        EXPECT_EQ(done.Status.Code, 0);
        if (done.Bytes == 0) empty.insert(done.Slot);
        if (done.Bytes == kBlockBytes) {
          EXPECT_EQ(StampOf(slot(done.Slot), true), done.Slot + 2);
        }
      }
      EXPECT_EQ(empty, (std::set<int>{2, 3}));
    }
    TestFileClose(file);
    CheckIoError();
  }
}

struct Engine {
  const char* name;
  std::function<std::unique_ptr<RequestQueue>(os::FileHandle, int depth)> make;
};

const Engine kEngines[] = {
    {"io_uring", [](os::FileHandle file,
                    int depth) { return MakeUringQueue(std::span(&file, 1), depth).Queue; }},
    {"threads", [](os::FileHandle file,
                   int depth) { return MakeThreadQueue(std::span(&file, 1), depth).Queue; }},
};

bool Usable(const Engine& engine) {
  return engine.name != std::string("io_uring") || testing::UringAllowed();
}

TTestFile CreatedFile(const std::string& path) {
  TTestFile file;
  TestFileSetPath(file, path);
  TestFileCreate(file, 1);
  CheckIoError();
  return file;
}

// A test that one file cannot hold keeps requests in flight on several files at once through
// one engine: each request lands in the file it names, at its offset there, and reads come
// back from there.
TEST(RequestQueues, EachEngineServesSeveralFiles) {
  using Files = std::span<const os::FileHandle>;
  struct Case {
    const char* engine;
    int depth;
    std::function<std::unique_ptr<RequestQueue>(Files)> make;
  };
  const Case cases[] = {
      {"io_uring", 6, [](Files files) { return MakeUringQueue(files, 6).Queue; }},
      {"threads", 6, [](Files files) { return MakeThreadQueue(files, 6).Queue; }},
      {"sync", 1, [](Files files) { return MakePositionedQueue(files).Queue; }},
  };
  constexpr int kFiles = 3;
  constexpr int kBlocks = 6;
  constexpr std::size_t kBytes = 4096;
  testing::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    if (c.engine == std::string("io_uring") && !testing::UringAllowed()) continue;
    std::vector<TTestFile> files;
    std::vector<os::FileHandle> handles;
    for (int i = 0; i < kFiles; ++i) {
      files.push_back(CreatedFile(folder / std::to_string(i)));
      handles.push_back(files.back().Handle);
    }
    // Block b goes to file b % 3, the files' second blocks first.
    const auto placeOf = [](int block) {
      return Place{block % kFiles, (1 - block / kFiles) * std::int64_t{kBytes}};
    };
    std::vector<std::byte> buffers(kBlocks * kBytes);
    const auto slot = [&](int i) { return std::span(buffers).subspan(i * kBytes, kBytes); };
    {
      const std::unique_ptr<RequestQueue> queue = c.make(handles);
      ASSERT_NE(queue, nullptr);
      EXPECT_STREQ(queue->Engine(), c.engine);
      for (const Transfer transfer : {Transfer::Write, Transfer::Read}) {
        std::set<int> stamps;
        const auto finish = [&] {
          const Completion done = queue->WaitOne();
          EXPECT_EQ(done.Status.Code, 0);
          EXPECT_EQ(done.Bytes, kBytes);
          if (transfer == Transfer::Read) {
            EXPECT_EQ(StampOf(slot(done.Slot), true), done.Slot);
            stamps.insert(done.Slot);
          }
        };
        if (transfer == Transfer::Read) std::fill(buffers.begin(), buffers.end(), std::byte{0});
        int inFlight = 0;
        for (int block = 0; block < kBlocks; ++block) {
          if (transfer == Transfer::Write) Stamp(block, slot(block));
          ASSERT_EQ(queue->Submit(block, transfer, placeOf(block), slot(block)).Code, 0);
          if (++inFlight == c.depth) {
            finish();
            --inFlight;
          }
        }
        for (; inFlight > 0; --inFlight) finish();
        if (transfer == Transfer::Read) {
          EXPECT_EQ(stamps.size(), std::size_t{kBlocks});
        }
      }
    }
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(fs::file_size(folder / std::to_string(i)), 2 * kBytes);
      TestFileClose(files[static_cast<std::size_t>(i)]);
      CheckIoError();
    }
  }
}

// A medium with room for half a block takes half of a whole one: the completion says so, or
// the run would count a block as written that is not there.
TEST(RequestQueues, EachEngineReportsAShortWriteAsItIs) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    if (!Usable(engine)) continue;
    testing::Tmpfs disk("512k");
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    TTestFile file = CreatedFile(disk / "test.dat");
    std::vector<std::byte> block(kBlockBytes);
    {
      const std::unique_ptr<RequestQueue> queue = engine.make(file.Handle, 1);
      ASSERT_EQ(queue->Submit(0, Transfer::Write, {0, 0}, block).Code, 0);
      const Completion done = queue->WaitOne();
      EXPECT_EQ(done.Status.Code, 0);
      EXPECT_EQ(done.Bytes, 512u * 1024);
    }
    TestFileClose(file);
    CheckIoError();
  }
}

// Requests that finish while nobody waits are handed back one by one, each with its own
// slot's outcome: here each slot moves a different number of bytes.
TEST(RequestQueues, EachCompletionCarriesItsOwnSlot) {
  testing::TempFolder folder;
  constexpr int kDepth = 4;
  for (const Engine& engine : kEngines) {
    for (const Transfer transfer : {Transfer::Write, Transfer::Read}) {
      SCOPED_TRACE(std::string(engine.name) + (transfer == Transfer::Write ? " write" : " read"));
      if (!Usable(engine)) continue;
      TTestFile file = CreatedFile(folder / "test.dat");
      fs::resize_file(folder / "test.dat", kBlockBytes);
      std::vector<std::byte> buffers(kDepth * 4096 * kDepth);
      {
        const std::unique_ptr<RequestQueue> queue = engine.make(file.Handle, kDepth);
        for (int slot = 0; slot < kDepth; ++slot) {
          const auto bytes = static_cast<std::size_t>(slot + 1) * 4096;
          const std::span data = std::span(buffers).subspan(slot * bytes, bytes);
          ASSERT_EQ(queue->Submit(slot, transfer, {0, slot * 65536}, data).Code, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // all of them finish
        std::set<int> slots;
        for (int i = 0; i < kDepth; ++i) {
          const Completion done = queue->WaitOne();
          EXPECT_EQ(done.Status.Code, 0);
          EXPECT_EQ(done.Bytes, static_cast<std::size_t>(done.Slot + 1) * 4096) << done.Slot;
          slots.insert(done.Slot);
        }
        EXPECT_EQ(slots, (std::set<int>{0, 1, 2, 3}));
      }
      TestFileClose(file);
      CheckIoError();
    }
  }
}

// The run closes the file and frees the buffers right after the engine: requests still in
// flight must have ended by then. On a slow medium the writes are still under way when the
// first one completes; once the engine is gone, every one of them has landed.
TEST(RequestQueues, DestroyingAnEngineLeavesNoWriteUnderWay) {
  testing::SlowMedium medium(0, 10);
  ASSERT_EQ(medium.Error(), "");
  constexpr int kDepth = 8;
  for (const Engine& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    if (!Usable(engine)) continue;
    const std::string path = medium / "test.dat";
    TTestFile file = CreatedFile(path);
    std::vector<std::byte> buffers(kDepth * std::size_t{kBlockBytes});
    {
      const std::unique_ptr<RequestQueue> queue = engine.make(file.Handle, kDepth);
      for (int slot = 0; slot < kDepth; ++slot) {
        const auto data = std::span(buffers).subspan(slot * std::size_t{kBlockBytes}, kBlockBytes);
        ASSERT_EQ(
            queue->Submit(slot, Transfer::Write, {0, slot * std::int64_t{kBlockBytes}}, data).Code,
            0);
      }
      EXPECT_EQ(queue->WaitOne().Status.Code, 0);
    }
    EXPECT_EQ(fs::file_size(path), kDepth * std::uintmax_t{kBlockBytes});
    TestFileClose(file);
    CheckIoError();
    fs::remove(path);
  }
}

// Runs `body` in a child process and gives its exit code (128 + the signal that ended it); a
// child that has not ended after 10 s is killed and gives -1, so that a hang fails one test
// here rather than holding the suite.
int ExitCodeInChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == -1) return -2;
  if (child == 0) _exit(body());
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Cancelling drops the requests that no worker has taken yet: on a medium that takes 0.1 s a
// request, the thread engine's workers are busy with the first requests while the others
// wait in its queue, and the cancel must return once the ones under way are done (a cancel
// that waits for the dropped ones gives -1).
TEST(RequestQueues, TheThreadEngineCancelsTheRequestsStillQueued) {
  testing::SlowMedium medium(0, 0, "", 100000);
  ASSERT_EQ(medium.Error(), "");
  const std::string path = medium / "test.dat";
  struct Case {
    int workers;
    int requests;
  };
  for (const Case c : {Case{1, 3}, Case{4, 12}}) {
    SCOPED_TRACE(std::to_string(c.requests) + " requests, " + std::to_string(c.workers) +
                 " workers");
    const int exitCode = ExitCodeInChild([&] {
      const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (file < 0) return 3;
      std::vector<std::byte> buffers(static_cast<std::size_t>(c.requests) * 4096);
      const std::unique_ptr<RequestQueue> queue =
          MakeThreadQueue(std::span(&file, 1), c.workers).Queue;
      for (int slot = 0; slot < c.requests; ++slot) {
        const auto data = std::span(buffers).subspan(static_cast<std::size_t>(slot) * 4096, 4096);
        if (queue->Submit(slot, Transfer::Write, {0, slot * 4096}, data).Code != 0) return 4;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the workers take theirs
      queue->CancelAll();
      return 0;
    });
    EXPECT_EQ(exitCode, 0);
    fs::remove(path);
  }
}

// A user id that no account and no other test runs as: its processes are this test's alone.
constexpr uid_t kLoneUser = 54321;

// A user at the limit of their processes gets no more threads. The thread engine then says so
// as every engine tells a failure, in its result (8, not enough memory), and stops the workers
// it had started. Root is exempt from the limit, so the child becomes a user of its own first.
TEST(RequestQueues, TheThreadEngineSaysWhenTheSystemStartsTooFewThreads) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::TempFolder folder;
  const std::string path = folder / "test.dat";
  const int exitCode = ExitCodeInChild([&] {
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return 3;
    const rlimit threeTasks{3, 3};  // this thread and two workers; the third is refused
    if (setgid(kLoneUser) != 0 || setuid(kLoneUser) != 0 ||
        setrlimit(RLIMIT_NPROC, &threeTasks) != 0) {
      return 4;
    }
    const QueueChoice choice = MakeThreadQueue(std::span(&file, 1), 4);
    if (choice.Queue) return 5;
    if (choice.Failure.Code != io::kNotEnoughMemory || choice.Failure.SystemError != 0) return 6;
    return ThreadsComeDownTo(1) ? 0 : 7;
  });
  EXPECT_EQ(exitCode, 0) << "3: no file, 4: no user, 5: an engine, 6: another failure, "
                            "7: workers left";
}

}  // namespace
}  // namespace durchsatz
