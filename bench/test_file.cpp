#include "bench/test_file.h"

#include "bench/failures.h"
#include "os/folder_of.h"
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

// The folder is taken once, at the first create or open, and kept for later names in it.
os::IoStatus Hold(TTestFile& file) {
  if (file.Folder) return {};
  return os::HoldFolderOf(file.Name, file.Folder);
}

void OpenAs(TTestFile& file, std::uint32_t recordSize, os::Disposition disposition) {
  if (file.State == TestFileState::Unnamed) return Fail(kNotNamed);
  file.RecordSize = recordSize;
  os::OpenedFile opened;
  os::IoStatus status = file.Name.empty() ? os::IoStatus{kPathNotFound, 0} : Hold(file);
  if (status.Code == 0) {
    status = os::OpenFile(*file.Folder, file.Name, disposition, file.Direct, file.Existing,
                          file.Identity, opened);
  }
  if (status.Code != 0) {
    file.State = TestFileState::Closed;
    return Fail(status);
  }
  file.Handle = opened.Handle;
  file.Identity = opened.Identity;
  file.State = TestFileState::InOut;
}

}  // namespace

void TestFileSetPath(TTestFile& file, std::string_view path) {
  if (path != file.Name) file.Identity.reset();
  file.Name.assign(path);
  if (file.Folder && os::FolderOf(file.Name) != file.Folder->Path()) file.Folder.reset();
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
  Fail(RemoveMadeFile(TestFileMade(file)));
}

MadeFile TestFileMade(const TTestFile& file) { return {file.Name, file.Folder, file.Identity}; }

os::Takeover TakeoverSeen(const std::string& path) {
  const std::optional<std::uint64_t> bytes = os::RegularFileSize(path);
  if (!bytes) return {os::Takeover::Kind::NothingThere, 0};
  return {os::Takeover::Kind::FileOfSize, *bytes};
}

os::IoStatus RemoveMadeFile(const MadeFile& file) {
  if (file.Name.empty()) return {kPathNotFound, 0};
  std::shared_ptr<os::HeldFolder> folder = file.Folder;
  if (!folder) {
    if (const os::IoStatus held = os::HoldFolderOf(file.Name, folder); held.Code != 0) return held;
  }
  return os::RemoveFile(*folder, file.Name, file.Identity);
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
