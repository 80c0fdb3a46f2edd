#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

// How a file call ended. The system's own number travels beside the code, because the code
// may stand for several of the system's reasons (errno's EACCES and EPERM are both 5).
struct IoStatus {
  std::int32_t Code = 0;  // 0, or the Windows system error number
  int SystemError = 0;    // errno or GetLastError; 0 when this layer refused on its own
};

// direct bypasses the page cache; a file system that cannot do that gives 50 (not supported).
IoStatus OpenFile(const std::string& name, Disposition disposition, bool direct,
                  FileHandle& handle);
IoStatus WriteToFile(FileHandle handle, const void* buffer, std::size_t bytes,
                     std::size_t& written);
IoStatus ReadFromFile(FileHandle handle, void* buffer, std::size_t bytes, std::size_t& read);
IoStatus SyncFile(FileHandle handle);  // the file's data down to the device
// Cuts the open file to `bytes`, such as a block that went only partly in before the file
// reached its limit.
IoStatus TruncateFile(FileHandle handle, std::int64_t bytes);
IoStatus CloseFile(FileHandle handle);
IoStatus RemoveFile(const std::string& name);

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

// A steady clock in days from an arbitrary origin, as fine as the system counts: it does not
// jump when the wall clock is set. The command line times its phases with it.
double MonotonicDays();

// The raw regional time items; std::nullopt = the item is unreadable.
struct LocaleTimeItems {
  std::optional<std::string> STime, S1159, S2359, ITLZero, ITime, ITimeMarkPosn;
};
LocaleTimeItems ReadLocaleTimeItems();

}  // namespace durchsatz::os
