#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The few operating-system calls the measurement needs. Every file call returns 0 or the
// Windows system error number that the failure texts know, so the codes mean the same on
// every system.
namespace durchsatz::os {

#ifdef _WIN32
using FileHandle = void*;  // a Windows HANDLE
#else
using FileHandle = int;  // a file descriptor
#endif

// The code create and open leave when the file system cannot bypass its cache (direct).
inline constexpr std::int32_t kIoNotSupported = 50;

enum class Disposition { CreateAlways, OpenExisting };

// direct bypasses the page cache; a file system that cannot do that gives 50 (not supported).
std::int32_t OpenFile(const std::string& name, Disposition disposition, bool direct,
                      FileHandle& handle);
std::int32_t WriteToFile(FileHandle handle, const void* buffer, std::size_t bytes,
                         std::size_t& written);
std::int32_t ReadFromFile(FileHandle handle, void* buffer, std::size_t bytes, std::size_t& read);
std::int32_t SyncFile(FileHandle handle);  // the file's data down to the device
std::int32_t CloseFile(FileHandle handle);
std::int32_t RemoveFile(const std::string& name);
// The size of the regular file at the path, a link followed; std::nullopt when there is none
// or it is something else (a folder, a device).
std::optional<std::uint64_t> RegularFileSize(const std::string& name);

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

// The system's own words, in the user's language, for why this thread's last failed file
// call failed; empty when that refusal was this layer's own (a device, a pseudo file system).
std::string FailureReason();

// The raw regional time items; std::nullopt = the item is unreadable.
struct LocaleTimeItems {
  std::optional<std::string> STime, S1159, S2359, ITLZero, ITime, ITimeMarkPosn;
};
LocaleTimeItems ReadLocaleTimeItems();

// What the command line reports about where it measured.
// The share of the file's pages in the page cache; std::nullopt where the system won't say.
std::optional<double> CachedFraction(const std::string& name);
std::string FileSystemType(const std::string& name);  // of the file system holding the path
std::string DeviceName(const std::string& name);      // the device or volume holding it, or ""

// Makes the console, if standard output is one, show the UTF-8 texts as such.
void UseUtf8Console();
// True when standard output is a terminal that can redraw the live status lines; a Windows
// console is told to obey the escape sequences that redraw them.
bool OutputIsLiveTerminal();

}  // namespace durchsatz::os
