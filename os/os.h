#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "os/io_codes.h"

// The few operating-system calls the measurement needs. Every file call ends in a code that
// is 0 or the Windows system error number that the failure texts know, so the codes mean the
// same on every system.
namespace durchsatz::os {

#ifdef _WIN32
using FileHandle = void*;  // a Windows HANDLE
#else
using FileHandle = int;  // a file descriptor
#endif

enum class Disposition { CreateAlways, OpenExisting };

// Which file a name stands for: device and inode, on Windows the volume's serial number and
// the file's index. Two names with the same identity are the same file.
struct FileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a create may find at its path and take over: cut to nothing and use as the test's own.
// The check before a run saw the path; between that look and the open another program may
// have put something there, which must stay as it is.
struct Takeover {
  enum class Kind {
    AnyFile,       // any regular file of one name, as the window's record always did
    NothingThere,  // the check saw no file: only a new one may be made
    FileOfSize,    // the check saw a file of Bytes, which the user let the test have
  };
  Kind What = Kind::AnyFile;
  std::uint64_t Bytes = 0;
};

// How a file call ended. The system's own number travels beside the code, because the code
// may stand for several of the system's reasons (errno's EACCES and EPERM are both 5).
struct IoStatus {
  std::int32_t Code = 0;  // 0, or the Windows system error number
  int SystemError = 0;    // errno or GetLastError; 0 when this layer refused on its own
};

// The folder of a run's test file, opened once and held to the end, so that every file of the
// test is made, opened again and removed in that folder, whatever the path leads to meanwhile:
// a medium unmounted lazily keeps serving what was opened on it, and a folder renamed or
// replaced does not send a file elsewhere. Windows grants no one else the right to rename or
// delete the folder while it is held.
class HeldFolder {
 public:
  HeldFolder(std::string path, FileHandle handle) : path_(std::move(path)), handle_(handle) {}
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  const std::string& Path() const { return path_; }  // as FolderOf gave it
  FileHandle Handle() const { return handle_; }
  // Whether the path still leads to this folder; false once its medium has been unmounted
  // (lazily, so that what is open stays reachable) or the folder has been replaced.
  bool StillAtPath() const;

 private:
  std::string path_;
  FileHandle handle_;
};

// Opens the folder that holds the file `name` (FolderOf); a missing folder is 3, as the
// create of a file in it would say.
IoStatus HoldFolderOf(const std::string& name, std::shared_ptr<HeldFolder>& folder);

// Whether the path's last part is a symbolic link (on Windows a symbolic link or a junction)
// to something that exists or to nothing: the run would write where the link leads, wherever
// someone pointed it. A loop of links is left to the open, which names it.
bool IsLink(const std::string& name);

struct OpenedFile {
  FileHandle Handle{};
  FileIdentity Identity;
};

// Opens `name` in `folder` (which HoldFolderOf gave for it) without following a link at the
// name. CreateAlways makes a new file, or where one is there already, takes it over as
// `takeover` allows, after checking the open file itself: a regular file, one name (another
// name would keep the data), the size seen; only then is it cut to nothing. OpenExisting
// opens the file there; with `mustBe`, only that file. direct bypasses the page cache; a file
// system that cannot do that gives 50 (not supported), and a file this open made is removed.
IoStatus OpenFile(const HeldFolder& folder, const std::string& name, Disposition disposition,
                  bool direct, const Takeover& takeover, const std::optional<FileIdentity>& mustBe,
                  OpenedFile& opened);
IoStatus WriteToFile(FileHandle handle, const void* buffer, std::size_t bytes,
                     std::size_t& written);
IoStatus ReadFromFile(FileHandle handle, void* buffer, std::size_t bytes, std::size_t& read);
IoStatus SyncFile(FileHandle handle);  // the file's data down to the device
// Cuts the open file to `bytes`, such as a block that went only partly in before the file
// reached its limit.
IoStatus TruncateFile(FileHandle handle, std::int64_t bytes);
IoStatus CloseFile(FileHandle handle);
// Removes `name` from `folder` where it is still the file `mustBe` (where given); another
// file at the name is left alone with kNotOurFile.
IoStatus RemoveFile(const HeldFolder& folder, const std::string& name,
                    const std::optional<FileIdentity>& mustBe);

// The system's own words, in the user's language, for its error number; empty for 0.
std::string ReasonText(int systemError);
// The size of the regular file at the path, a link followed; std::nullopt when there is none
// or it is something else (a folder, a device, a file of the kernel's pseudo file systems,
// whose size says nothing and which the run refuses before any question of its data).
std::optional<std::uint64_t> RegularFileSize(const std::string& name);
// The most bytes one file may hold on the file system of the named file's folder, where the
// system says so before anything is written (FAT: 4 GiB - 1); the largest int64 where files
// have no limit worth the name; std::nullopt where the system does not say (FUSE, network
// file systems), which leaves the limit to be found by writing.
std::optional<std::int64_t> LargestFileBytes(const std::string& name);
// Whether a write to the named file that failed with `status` means that the file has
// reached the largest size its file system allows, not that the medium is full.
// afterShortWrite: the same block's write took part of it just before. Linux says EFBIG;
// Windows says ERROR_FILE_TOO_LARGE, or where its FAT driver speaks of a full disk, or Wine
// of a general failure after a short write, the volume still has room for `wanted` bytes.
bool FileStoppedGrowing(const IoStatus& status, const std::string& name, bool afterShortWrite,
                        std::uint64_t wanted);

struct LocalDate {
  int Year, Month, Day;
};
struct LocalTimeOfDay {
  int Hour, Minute, Second, Millisecond;
};
LocalDate ReadLocalDate();
LocalTimeOfDay ReadLocalTimeOfDay();

// The local date and time at one reading of the clock, with the zone's offset from UTC.
struct LocalDateTime {
  LocalDate Date;
  LocalTimeOfDay Time;
  int OffsetMinutes;  // east of UTC
};
LocalDateTime ReadLocalDateTime();

// A steady clock in nanoseconds from an arbitrary origin, as fine as the system counts: it
// does not jump when the wall clock is set. The time-based phases time each request with it.
std::uint64_t MonotonicNanoseconds();
// The same clock in seconds: the command line and the extended window time their runs and
// pace their progress with it.
double MonotonicSeconds();
// The same clock in days, the unit of a run's stamps.
double MonotonicDays();

// The processor time of the whole process so far, user and system, in seconds: what a phase
// costs beside what it moves.
double ProcessCpuSeconds();

// The raw regional time items; std::nullopt = the item is unreadable.
struct LocaleTimeItems {
  std::optional<std::string> STime, S1159, S2359, ITLZero, ITime, ITimeMarkPosn;
};
LocaleTimeItems ReadLocaleTimeItems();

}  // namespace durchsatz::os
