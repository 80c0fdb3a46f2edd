#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
  // What the create may take over where the path holds a file already.
  os::Takeover Existing;
  // The folder the first create or open found the name in, held for the record's life: every
  // later name in the same folder (the path again, further files of the test) goes there.
  std::shared_ptr<os::HeldFolder> Folder;
  // The file the last create or open of this name got; opening and deleting the name again
  // leave another file that has taken the name alone.
  std::optional<os::FileIdentity> Identity;
};

// A file a run made, as whoever ends the run early needs it to remove that file and no other.
struct MadeFile {
  std::string Name;
  std::shared_ptr<os::HeldFolder> Folder;  // empty: the name's folder as it is then
  std::optional<os::FileIdentity> Identity;
};
MadeFile TestFileMade(const TTestFile& file);
// What a check of the path sees for the create to take over: nothing there, or the regular
// file of its size (a link followed; the caller refuses links first).
os::Takeover TakeoverSeen(const std::string& path);
// Removes the file where the name still holds it; another file there is left alone and
// named by kNotOurFile.
os::IoStatus RemoveMadeFile(const MadeFile& file);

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
