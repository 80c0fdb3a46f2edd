#include "os/os_linux.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/magic.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>
#include <string>

#include "bench/clock.h"
#include "os/file_system_linux.h"
#include "os/folder_of.h"
#include "os/os.h"

namespace durchsatz::os {

using namespace io;

namespace {

IoStatus FromErrno(int error, bool folderExists) {
  return {WindowsErrorFromErrno(error, folderExists), error};
}

// A refusal of this layer: the system said nothing, so there is no reason to show.
IoStatus Ours(std::int32_t code) { return {code, 0}; }

struct ErrnoRow {
  int Errno;
  std::int32_t Code;
};

// ENOENT is left out: it depends on whether the folder exists.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOTDIR, kPathNotFound},  // a folder on the way is a file
    {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},
    {EBADF, kInvalidHandle},
    {ENOMEM, kNotEnoughMemory},
    {EROFS, kWriteProtected},
    {ENXIO, kDeviceNotReady},
    {ENODEV, kDeviceNotReady},
    {EIO, kDataError},
    {EBUSY, kSharingViolation},  // in use by another process
    {ETXTBSY, kSharingViolation},
    {EEXIST, kFileExists},
    {EINVAL, kInvalidParameter},  // e.g. a transfer the file system cannot do this way
    {EOPNOTSUPP, kNotSupported},
    {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},
    {ENAMETOOLONG, kNameTooLong},
    {EFBIG, kFileTooLarge},  // beyond the file system's or the process's file size limit
    {EOVERFLOW, kFileTooLarge},
    {ELOOP, kCannotResolveName},
};

bool IsFolder(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

IoStatus LastError(const std::string& name) {
  const int error = errno;
  return FromErrno(error, error == ENOENT && IsFolder(FolderOf(name)));
}

enum class PathKind { Missing, Regular, Other };

// A device, FIFO or socket at the path would be written to as if it were a file; as root a
// block device is a disk. Only regular files (new or existing) are tested.
PathKind KindOf(const std::string& name) {
  struct stat status;
  if (stat(name.c_str(), &status) != 0) return PathKind::Missing;
  return S_ISREG(status.st_mode) ? PathKind::Regular : PathKind::Other;
}

// Linux creates the file before it finds that the file system cannot bypass its cache, so a
// file that this open made is removed again.
IoStatus DirectRefused(const std::string& name, PathKind before, Disposition disposition) {
  if (before == PathKind::Missing && disposition == Disposition::CreateAlways) {
    unlink(name.c_str());
  }
  return Ours(kNotSupported);
}

int OpenRetrying(const char* name, int flags) {
  int fd;
  do {
    fd = open(name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Closes fd and reports the failure found after a successful open.
IoStatus Refuse(int fd, IoStatus failure) {
  close(fd);
  return failure;
}

}  // namespace

std::int32_t WindowsErrorFromErrno(int error, bool folderExists) {
  if (error == ENOENT) return folderExists ? kFileNotFound : kPathNotFound;
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.Errno == error) return row.Code;
  }
  return kGeneralFailure;
}

IoStatus StatusOfFailedCall(int error) { return FromErrno(error, true); }

IoStatus OpenFile(const std::string& name, Disposition disposition, bool direct,
                  FileHandle& handle) {
  if (name.empty()) return Ours(kPathNotFound);
  // A name in /dev that is no device would become a file in memory, where it may stay.
  if (OnPseudoFileSystem(name) || OnDeviceFileSystem(name)) return Ours(kAccessDenied);
  const PathKind before = KindOf(name);
  if (before == PathKind::Other) return Ours(kAccessDenied);
  // O_NONBLOCK so that a FIFO swapped in after the check cannot hang the open; no O_TRUNC,
  // so that nothing is truncated before fstat has seen a regular file.
  int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (disposition == Disposition::CreateAlways) flags |= O_CREAT;
  if (direct) flags |= O_DIRECT;
  const int fd = OpenRetrying(name.c_str(), flags);
  if (fd < 0 && direct && errno == EINVAL) return DirectRefused(name, before, disposition);
  if (fd < 0) return LastError(name);
  struct stat status;
  if (fstat(fd, &status) != 0) return Refuse(fd, LastError(name));
  if (!S_ISREG(status.st_mode)) return Refuse(fd, Ours(kAccessDenied));
  if (disposition == Disposition::CreateAlways && ftruncate(fd, 0) != 0) {
    return Refuse(fd, LastError(name));
  }
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    return Refuse(fd, LastError(name));
  }
  handle = fd;
  return {};
}

IoStatus WriteToFile(FileHandle handle, const void* buffer, std::size_t bytes,
                     std::size_t& written) {
  ssize_t count;
  do {
    count = write(handle, buffer, bytes);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return FromErrno(errno, true);
  written = static_cast<std::size_t>(count);
  return {};
}

IoStatus ReadFromFile(FileHandle handle, void* buffer, std::size_t bytes, std::size_t& read) {
  ssize_t count;
  do {
    count = ::read(handle, buffer, bytes);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return FromErrno(errno, true);
  read = static_cast<std::size_t>(count);
  return {};
}

IoStatus SyncFile(FileHandle handle) {
  int result;
  do {
    result = fdatasync(handle);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? IoStatus{} : FromErrno(errno, true);
}

IoStatus TruncateFile(FileHandle handle, std::int64_t bytes) {
  int result;
  do {
    result = ftruncate(handle, bytes);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? IoStatus{} : FromErrno(errno, true);
}

IoStatus CloseFile(FileHandle handle) {
  // Linux releases the descriptor even when close reports EINTR; retrying could close
  // a descriptor that another part of the process has opened meanwhile.
  if (close(handle) != 0 && errno != EINTR) return FromErrno(errno, true);
  return {};
}

IoStatus RemoveFile(const std::string& name) {
  if (name.empty()) return Ours(kPathNotFound);
  if (unlink(name.c_str()) != 0) return LastError(name);
  return {};
}

std::optional<std::uint64_t> RegularFileSize(const std::string& name) {
  struct stat status;
  if (name.empty() || stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      OnPseudoFileSystem(name)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

namespace {

bool IsFat(unsigned long magic, const std::string& mountType) {
  return magic == MSDOS_SUPER_MAGIC || mountType == "vfat" || mountType == "msdos";
}

// Debian's fusefat (0.1a) counts a file's length in a signed 32-bit number: past 2 GiB it
// refuses with EPERM, which looks like no limit at all, so it has to be known beforehand.
bool IsFuseFat(const std::string& mountType) { return mountType == "fuse.fusefat"; }

}  // namespace

std::optional<std::int64_t> LargestFileBytes(const std::string& name) {
  const std::string folder = FolderOf(name);
  struct statfs info;
  if (statfs(folder.c_str(), &info) != 0) return std::nullopt;
  constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kFatLimit = (std::int64_t{1} << 32) - 1;
  // glibc answers _PC_FILESIZEBITS from its own table of file system types and says 32 for
  // every type it does not know, tmpfs and FUSE among them; so 32 counts only for FAT, where
  // it is the truth, and tmpfs is known to hold far more. A FAT served through FUSE looks
  // like any FUSE file system to statfs and pathconf; its mount type says what serves it.
  const auto type = static_cast<unsigned long>(info.f_type);
  const std::string mountType = MountType(folder);
  if (IsFuseFat(mountType)) return (std::int64_t{1} << 31) - 1;
  if (IsFat(type, mountType)) return kFatLimit;
  if (type == TMPFS_MAGIC) return kUnlimited;
  const long bits = pathconf(folder.c_str(), _PC_FILESIZEBITS);
  if (bits >= 64) return kUnlimited;
  return std::nullopt;
}

bool FileStoppedGrowing(const IoStatus& status, const std::string&, bool, std::uint64_t) {
  return status.SystemError == EFBIG;
}

namespace {

struct tm LocalNow(long& nanoseconds) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  nanoseconds = now.tv_nsec;
  return local;
}

}  // namespace

LocalDate ReadLocalDate() {
  long nanoseconds;
  const struct tm local = LocalNow(nanoseconds);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

LocalTimeOfDay ReadLocalTimeOfDay() {
  long nanoseconds;
  const struct tm local = LocalNow(nanoseconds);
  // A leap second (tm_sec 60) would put the stamp into the next day's first second.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return {local.tm_hour, local.tm_min, second, static_cast<int>(nanoseconds / 1000000)};
}

LocalDateTime ReadLocalDateTime() {
  long nanoseconds;
  const struct tm local = LocalNow(nanoseconds);
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          {local.tm_hour, local.tm_min, second, static_cast<int>(nanoseconds / 1000000)},
          static_cast<int>(local.tm_gmtoff / 60)};
}

double MonotonicDays() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9) /
         kSecondsPerDay;
}

double ProcessCpuSeconds() {
  struct timespec used;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

std::string ReasonText(int systemError) {
  if (systemError == 0) return "";
  // LC_CTYPE too, so that the translated text comes in the user's character set.
  locale_t locale = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "", nullptr);
  if (locale == nullptr) locale = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "C", nullptr);
  if (locale == nullptr) return "";
  std::string reason = strerror_l(systemError, locale);
  freelocale(locale);
  return reason;
}

namespace {

// One conversion of a strftime format: "%H", "%-I", "%p", ...
struct Conversion {
  std::size_t Begin, End;  // the conversion's place in the format
  char Flag;               // '-', '_', '0', '^', '#' or 0
  char Name;               // the conversion character
};

std::optional<Conversion> NextConversion(std::string_view format, std::size_t from) {
  const std::size_t percent = format.find('%', from);
  if (percent == std::string_view::npos) return std::nullopt;
  std::size_t at = percent + 1;
  char flag = 0;
  if (at < format.size() && std::string_view("-_0^#").find(format[at]) != std::string_view::npos) {
    flag = format[at++];
  }
  while (at < format.size() && format[at] >= '0' && format[at] <= '9') ++at;
  if (at >= format.size()) return std::nullopt;
  return Conversion{percent, at + 1, flag, format[at]};
}

// Replaces the compound conversions by what they stand for, so that only hour, minute,
// second and designator remain.
std::string ExpandTimeFormat(std::string_view format, std::string_view amPmFormat) {
  std::string expanded;
  std::size_t from = 0;
  while (auto conversion = NextConversion(format, from)) {
    expanded.append(format.substr(from, conversion->Begin - from));
    switch (conversion->Name) {
      case 'T':
        expanded += "%H:%M:%S";
        break;
      case 'R':
        expanded += "%H:%M";
        break;
      case 'r':
        expanded += amPmFormat.empty() ? "%I:%M:%S %p" : std::string(amPmFormat);
        break;
      default:
        expanded.append(format.substr(conversion->Begin, conversion->End - conversion->Begin));
    }
    from = conversion->End;
  }
  expanded.append(format.substr(from));
  return expanded;
}

}  // namespace

LocaleTimeItems LocaleTimeItemsFromLangInfo(std::string_view timeFormat,
                                            std::string_view amPmFormat, std::string_view am,
                                            std::string_view pm) {
  LocaleTimeItems items;
  items.S1159 = std::string(am);
  items.S2359 = std::string(pm);
  const std::string format = ExpandTimeFormat(timeFormat, amPmFormat);
  std::optional<Conversion> hour;
  std::optional<std::size_t> minuteBegin;
  bool designatorFirst = false;
  std::size_t from = 0;
  while (const std::optional<Conversion> conversion = NextConversion(format, from)) {
    const char name = conversion->Name;
    if (!hour && std::string_view("HkIl").find(name) != std::string_view::npos) hour = conversion;
    if (hour && !minuteBegin && name == 'M') minuteBegin = conversion->Begin;
    if (!hour && (name == 'p' || name == 'P')) designatorFirst = true;
    from = conversion->End;
  }
  if (!hour) return items;
  const bool twelveHour = hour->Name == 'I' || hour->Name == 'l';
  const bool plainDigits = hour->Name == 'k' || hour->Name == 'l';
  const bool leadingZero =
      hour->Flag == '0' || (!plainDigits && hour->Flag != '-' && hour->Flag != '_');
  items.ITime = twelveHour ? "0" : "1";
  items.ITLZero = leadingZero ? "1" : "0";
  items.ITimeMarkPosn = designatorFirst ? "1" : "0";
  if (minuteBegin && *minuteBegin == hour->End + 1) items.STime = format.substr(hour->End, 1);
  return items;
}

LocaleTimeItems ReadLocaleTimeItems() {
  // A locale object of our own leaves the process-wide locale (and with it every number
  // conversion elsewhere) as it was; an unknown user locale reads like the C locale.
  locale_t locale = newlocale(LC_TIME_MASK, "", nullptr);
  if (locale == nullptr) locale = newlocale(LC_TIME_MASK, "C", nullptr);
  if (locale == nullptr) return {};
  LocaleTimeItems items =
      LocaleTimeItemsFromLangInfo(nl_langinfo_l(T_FMT, locale), nl_langinfo_l(T_FMT_AMPM, locale),
                                  nl_langinfo_l(AM_STR, locale), nl_langinfo_l(PM_STR, locale));
  freelocale(locale);
  return items;
}

}  // namespace durchsatz::os
