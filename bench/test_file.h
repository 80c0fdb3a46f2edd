#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/os.h"

namespace durchsatz {

enum class TestFileState { Unnamed, Closed, InOut };

// The one test file of a run. Operations never throw: a failure is left behind as the
// pending I/O code (a Windows system error number, or 100 to 103), and CheckIoError raises it.
struct TTestFile {
  os::FileHandle Handle{};  // valid only while State is InOut
  TestFileState State = TestFileState::Unnamed;
  std::uint32_t RecordSize = 0;  // bytes per record of write and read counts
  std::string Name;              // used whole, never cut
  bool Direct = false;           // create and open bypass the page cache
};

void TestFileSetPath(TTestFile& file, std::string_view path);
void TestFileCreate(TTestFile& file, std::uint32_t recordSize);
void TestFileOpen(TTestFile& file, std::uint32_t recordSize);
void TestFileWrite(TTestFile& file, const void* buffer, std::uint32_t count);
void TestFileRead(TTestFile& file, void* buffer, std::uint32_t count);
// Asks the system to put the file's data on the device (the command line's --sync).
void TestFileSync(TTestFile& file);
void TestFileClose(TTestFile& file);
void TestFileDelete(TTestFile& file);

// A failure leaves a run with the file possibly still open; this releases the descriptor
// (the file itself stays for the user to see), so that failed runs do not pile up open files.
class OpenFileGuard {
 public:
  explicit OpenFileGuard(TTestFile& file) : file_(file) {}
  ~OpenFileGuard();
  OpenFileGuard(const OpenFileGuard&) = delete;
  OpenFileGuard& operator=(const OpenFileGuard&) = delete;

 private:
  TTestFile& file_;
};

// Raises EInOutError when an operation left a code behind, and clears it.
void CheckIoError();
// Reads the pending code without taking it.
std::int32_t PendingIoCode();

}  // namespace durchsatz
