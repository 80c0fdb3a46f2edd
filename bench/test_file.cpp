#include "bench/test_file.h"

#include "bench/failures.h"
#include "bench/os.h"

namespace durchsatz {
namespace {

constexpr std::int32_t kEndOfFile = 100;
constexpr std::int32_t kShortWrite = 101;
constexpr std::int32_t kNotNamed = 102;
constexpr std::int32_t kNotOpen = 103;

thread_local std::int32_t pendingIoCode = 0;

void Fail(std::int32_t code) {
  if (code != 0) pendingIoCode = code;
}

// Whole records in a byte count; a record size of 0 moves no bytes and so misses nothing.
std::size_t Records(std::size_t bytes, std::uint32_t recordSize, std::uint32_t asked) {
  return recordSize == 0 ? asked : bytes / recordSize;
}

void OpenAs(TTestFile& file, std::uint32_t recordSize, os::Disposition disposition) {
  if (file.State == TestFileState::Unnamed) return Fail(kNotNamed);
  file.RecordSize = recordSize;
  os::FileHandle handle{};
  const std::int32_t code = os::OpenFile(file.Name, disposition, file.Direct, handle);
  if (code != 0) {
    file.State = TestFileState::Closed;
    return Fail(code);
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
  if (const std::int32_t code = os::WriteToFile(file.Handle, buffer, bytes, written)) {
    return Fail(code);
  }
  if (Records(written, file.RecordSize, count) != count) Fail(kShortWrite);
}

void TestFileRead(TTestFile& file, void* buffer, std::uint32_t count) {
  if (file.State != TestFileState::InOut) return Fail(kNotOpen);
  const std::size_t bytes = std::size_t{file.RecordSize} * count;
  std::size_t read = 0;
  if (const std::int32_t code = os::ReadFromFile(file.Handle, buffer, bytes, read)) {
    return Fail(code);
  }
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
  if (pendingIoCode == 0) return;
  const std::int32_t code = pendingIoCode;
  pendingIoCode = 0;
  throw EInOutError(code);
}

std::int32_t PendingIoCode() { return pendingIoCode; }

}  // namespace durchsatz
