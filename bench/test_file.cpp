#include "bench/test_file.h"

#include "bench/failures.h"
#include "os/os.h"

namespace durchsatz {
namespace {

using namespace io;

// The pending I/O code, with the system's own number for it, so that the failure raised
// later can still say in the system's words what went wrong.
thread_local os::IoStatus pending;

void Fail(os::IoStatus status) {
  if (status.Code != 0) pending = status;
}

// A failure of the test file's own making, where the system has nothing to say.
void Fail(std::int32_t code) { Fail(os::IoStatus{code, 0}); }

// Whole records in a byte count; a record size of 0 moves no bytes and so misses nothing.
std::size_t Records(std::size_t bytes, std::uint32_t recordSize, std::uint32_t asked) {
  return recordSize == 0 ? asked : bytes / recordSize;
}

void OpenAs(TTestFile& file, std::uint32_t recordSize, os::Disposition disposition) {
  if (file.State == TestFileState::Unnamed) return Fail(kNotNamed);
  file.RecordSize = recordSize;
  os::FileHandle handle{};
  const os::IoStatus status = os::OpenFile(file.Name, disposition, file.Direct, handle);
  if (status.Code != 0) {
    file.State = TestFileState::Closed;
    return Fail(status);
  }
  file.Handle = handle;
  file.State = TestFileState::InOut;
}

}  // namespace

void TestFileSetPath(TTestFile& file, std::string_view path) {
  file.Name.assign(path);
  file.State = TestFileState::Closed;
}

void TestFileCreate(TTestFile& file, std::uint32_t recordSize) {
  OpenAs(file, recordSize, os::Disposition::CreateAlways);
}

void TestFileOpen(TTestFile& file, std::uint32_t recordSize) {
  OpenAs(file, recordSize, os::Disposition::OpenExisting);
}

void TestFileWrite(TTestFile& file, const void* buffer, std::uint32_t count) {
  if (file.State != TestFileState::InOut) return Fail(kNotOpen);
  const std::size_t bytes = std::size_t{file.RecordSize} * count;
  std::size_t written = 0;
  const os::IoStatus status = os::WriteToFile(file.Handle, buffer, bytes, written);
  if (status.Code != 0) return Fail(status);
  if (Records(written, file.RecordSize, count) != count) Fail(kShortWrite);
}

void TestFileRead(TTestFile& file, void* buffer, std::uint32_t count) {
  if (file.State != TestFileState::InOut) return Fail(kNotOpen);
  const std::size_t bytes = std::size_t{file.RecordSize} * count;
  std::size_t read = 0;
  const os::IoStatus status = os::ReadFromFile(file.Handle, buffer, bytes, read);
  if (status.Code != 0) return Fail(status);
  // The file got shorter since it was written: say so rather than time a block never read.
  if (Records(read, file.RecordSize, count) != count) Fail(kEndOfFile);
}

void TestFileSync(TTestFile& file) {
  if (file.State != TestFileState::InOut) return Fail(kNotOpen);
  Fail(os::SyncFile(file.Handle));
}

void TestFileClose(TTestFile& file) {
  if (file.State != TestFileState::InOut) return Fail(kNotOpen);
  file.State = TestFileState::Closed;
  Fail(os::CloseFile(file.Handle));
  file.Handle = {};
}

void TestFileDelete(TTestFile& file) {
  if (file.State == TestFileState::Unnamed) return Fail(kNotNamed);
  Fail(os::RemoveFile(file.Name));
}

OpenFileGuard::~OpenFileGuard() {
  if (file_.State == TestFileState::InOut) {
    os::CloseFile(file_.Handle);
    file_.State = TestFileState::Closed;
  }
}

void CheckIoError() {
  if (pending.Code == 0) return;
  const os::IoStatus failure = pending;
  pending = {};
  throw EInOutError(failure.Code, os::ReasonText(failure.SystemError));
}

std::int32_t PendingIoCode() { return pending.Code; }

}  // namespace durchsatz
