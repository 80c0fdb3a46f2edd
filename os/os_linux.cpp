#include "os/os_linux.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/magic.h>
#include <locale.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "os/day_length.h"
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

int OpenRetrying(int folder, const char* leaf, int flags) {
  int fd;
  do {
    fd = openat(folder, leaf, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Closes fd and reports the failure found after a successful open.
IoStatus Refuse(int fd, IoStatus failure) {
  close(fd);
  return failure;
}

std::string LeafOf(const std::string& name) {
  return std::filesystem::path(name).filename().string();
}

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// O_NONBLOCK so that a FIFO swapped in after the check cannot hang the open; O_NOFOLLOW so
// that a link swapped in is refused, not followed; never O_TRUNC, so that nothing is cut
// before fstat has seen what was opened. O_DIRECT comes after the checks (SetDirect).
constexpr int kOpenFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;

// The file at the name, or a new one: `created` tells which. What is there already is only
// opened, so that fstat can tell what it is; where it went again in between (another run
// deleting its own), the create is tried once more.
int OpenOrCreate(int folder, const std::string& leaf, bool& created) {
  for (int attempt = 0;; ++attempt) {
    created = false;
    int fd = OpenRetrying(folder, leaf.c_str(), kOpenFlags | O_CREAT | O_EXCL);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return fd;
    fd = OpenRetrying(folder, leaf.c_str(), kOpenFlags);
    if (fd >= 0 || errno != ENOENT || attempt == 2) return fd;
  }
}

// What the open file must be before the run may write to it; 0 when it may.
std::int32_t RefusalOf(const struct stat& status, bool created, Disposition disposition,
                       const Takeover& takeover, const std::optional<FileIdentity>& mustBe) {
  if (!S_ISREG(status.st_mode)) return kAccessDenied;
  if (mustBe && IdentityOf(status) != *mustBe) return kNotOurFile;
  if (created || disposition == Disposition::OpenExisting) return 0;
  // Where the check saw nothing, another program has put this here since.
  if (takeover.What == Takeover::Kind::NothingThere) return kChangedSinceCheck;
  // Cut and deleted under this name, the data would live on under the other.
  if (status.st_nlink > 1) return kHasOtherNames;
  if (takeover.What == Takeover::Kind::FileOfSize &&
      static_cast<std::uint64_t>(status.st_size) != takeover.Bytes) {
    return kChangedSinceCheck;
  }
  return 0;
}

// Linux finds out only from fcntl whether the file system can bypass its cache.
IoStatus FinishOpen(int fd, bool direct) {
  int flags = fcntl(fd, F_GETFL) & ~O_NONBLOCK;
  if (direct) flags |= O_DIRECT;
  if (fcntl(fd, F_SETFL, flags) == 0) return {};
  if (direct && errno == EINVAL) return Ours(kNotSupported);
  return FromErrno(errno, true);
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

HeldFolder::~HeldFolder() { close(handle_); }

bool HeldFolder::StillAtPath() const {
  struct stat held, named;
  return fstat(handle_, &held) == 0 && stat(path_.c_str(), &named) == 0 &&
         IdentityOf(held) == IdentityOf(named);
}

IoStatus HoldFolderOf(const std::string& name, std::shared_ptr<HeldFolder>& folder) {
  const std::string path = FolderOf(name);
  int fd;
  do {
    fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    // The create of a file in a missing folder says "path not found", and so does this.
    return FromErrno(error == ENOENT ? ENOENT : error, false);
  }
  folder = std::make_shared<HeldFolder>(path, fd);
  return {};
}

bool IsLink(const std::string& name) {
  struct stat status;
  if (name.empty() || lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return false;
  return stat(name.c_str(), &status) == 0 || errno == ENOENT;
}

IoStatus OpenFile(const HeldFolder& folder, const std::string& name, Disposition disposition,
                  bool direct, const Takeover& takeover, const std::optional<FileIdentity>& mustBe,
                  OpenedFile& opened) {
  if (name.empty()) return Ours(kPathNotFound);
  // A name in /dev that is no device would become a file in memory, where it may stay.
  if (OnPseudoFileSystem(name) || OnDeviceFileSystem(name)) return Ours(kAccessDenied);
  if (KindOf(name) == PathKind::Other) return Ours(kAccessDenied);
  if (IsLink(name)) return Ours(kIsLink);
  const std::string leaf = LeafOf(name);
  bool created = false;
  const int fd = disposition == Disposition::CreateAlways
                     ? OpenOrCreate(folder.Handle(), leaf, created)
                     : OpenRetrying(folder.Handle(), leaf.c_str(), kOpenFlags);
  if (fd < 0) return LastError(name);
  struct stat status;
  if (fstat(fd, &status) != 0) return Refuse(fd, LastError(name));
  const FileIdentity identity = IdentityOf(status);
  if (const std::int32_t refusal = RefusalOf(status, created, disposition, takeover, mustBe)) {
    return Refuse(fd, Ours(refusal));
  }
  // Two runs on one name would measure each other: a run holds its file locked while it has it
  // open, and one that finds it locked leaves it to its owner (even one it just made: the
  // other took it over in between). A file system without locks keeps today's behaviour.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return Refuse(fd, Ours(kInUse));
  }
  IoStatus ready = FinishOpen(fd, direct);
  if (ready.Code == 0 && disposition == Disposition::CreateAlways && !created &&
      ftruncate(fd, 0) != 0) {
    ready = LastError(name);
  }
  if (ready.Code != 0) {
    if (created) RemoveFile(folder, name, identity);
    return Refuse(fd, ready);
  }
  opened = {fd, identity};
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

// Between the look at the name and the unlink another program could still swap the file;
// Linux has no unlink of a given inode, so that gap stays, but it is no longer the run's
// whole read phase.
IoStatus RemoveFile(const HeldFolder& folder, const std::string& name,
                    const std::optional<FileIdentity>& mustBe) {
  if (name.empty()) return Ours(kPathNotFound);
  const std::string leaf = LeafOf(name);
  if (mustBe) {
    struct stat status;
    if (fstatat(folder.Handle(), leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return LastError(name);
    }
    if (IdentityOf(status) != *mustBe) return Ours(kNotOurFile);
  }
  if (unlinkat(folder.Handle(), leaf.c_str(), 0) != 0) return LastError(name);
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

std::uint64_t MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000 +
         static_cast<std::uint64_t>(now.tv_nsec);
}

double MonotonicSeconds() { return static_cast<double>(MonotonicNanoseconds()) / 1e9; }

double MonotonicDays() { return MonotonicSeconds() / kSecondsPerDay; }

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
