#include "os/os_win32.h"

#include <windows.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/day_length.h"
#include "os/folder_of.h"
#include "os/os.h"
#include "os/utf16_win32.h"
#include "os/volume_win32.h"

// Every path goes to the A functions as it is: the application manifest makes UTF-8 the
// process's code page, so they take our UTF-8 names and return UTF-8 texts.
namespace durchsatz::os {
namespace {

// The system's number is the code itself; taken at once, before another call overwrites it.
IoStatus LastError() { return StatusOfFailedCall(GetLastError()); }

// A refusal of this layer: the system said nothing, so there is no reason to show.
IoStatus Ours(std::int32_t code) { return {code, 0}; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = IsSeparator(text[i]) ? '\\' : Upper(text[i]);
    if (a != prefix[i]) return false;
  }
  return true;
}

bool IsDriveRoot(std::string_view text) {
  return text.size() >= 3 && Upper(text[0]) >= 'A' && Upper(text[0]) <= 'Z' && text[1] == ':' &&
         IsSeparator(text[2]);
}

}  // namespace

bool IsDeviceNamespacePath(std::string_view name) {
  if (StartsWithFolded(name, "\\\\.\\")) return true;
  // "\\?\" and "\??\" pass a name to the system unparsed: a file below a drive or a share is
  // fine, anything else there ("\\?\GLOBALROOT\...", "\\?\PhysicalDrive0", a volume) is not.
  if (StartsWithFolded(name, "\\\\?\\") || StartsWithFolded(name, "\\??\\")) {
    const std::string_view rest = name.substr(4);
    return !IsDriveRoot(rest) && !StartsWithFolded(rest, "UNC\\");
  }
  return false;
}

bool IsReservedDeviceName(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);  // "C:nul" is NUL as well
  const std::size_t slash = name.find_last_of("\\/");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // The system ignores what follows the first period or colon, and blanks before it.
  last = last.substr(0, last.find_first_of(".:"));
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (last.size() == device.size() && StartsWithFolded(last, device)) return true;
  }
  for (std::string_view port : {"COM", "LPT"}) {
    if (last.size() < 4 || !StartsWithFolded(last, port)) continue;
    const std::string_view number = last.substr(3);
    if (number.size() == 1 && number[0] >= '1' && number[0] <= '9') return true;
    // Superscript one, two and three in UTF-8 count as port numbers as well.
    if (number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3") return true;
  }
  return false;
}

namespace {

// A disk file, not a folder: consoles, printers, pipes and serial ports report another type.
bool IsPlainDiskFile(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

IoStatus StatusOfFailedCall(unsigned long error) {
  return {static_cast<std::int32_t>(error), static_cast<int>(error)};
}

HeldFolder::~HeldFolder() { CloseHandle(handle_); }

namespace {

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The identity of what the name holds now, the name's own entry where it is a link.
std::optional<FileIdentity> IdentityAt(const std::string& name) {
  const HANDLE file = CreateFileA(
      name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  std::optional<FileIdentity> identity;
  if (GetFileInformationByHandle(file, &info)) identity = IdentityOf(info);
  CloseHandle(file);
  return identity;
}

bool IsLinkTag(DWORD tag) {
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

// A reparse point that is a link: other kinds (a file in the cloud, deduplicated data) are
// the file itself.
bool HandleIsLink(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info) {
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  return IsLinkTag(tag.ReparseTag);
}

HANDLE OpenFileAs(const std::string& name, DWORD disposition, DWORD flags) {
  return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, disposition, flags, nullptr);
}

// What the open file must be before the run may write to it; 0 when it may.
std::int32_t RefusalOf(HANDLE file, bool created, Disposition disposition, const Takeover& takeover,
                       const std::optional<FileIdentity>& mustBe, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!IsPlainDiskFile(file) || !GetFileInformationByHandle(file, &info)) {
    return io::kAccessDenied;
  }
  if (HandleIsLink(file, info)) return io::kIsLink;
  identity = IdentityOf(info);
  if (mustBe && identity != *mustBe) return io::kNotOurFile;
  if (created || disposition == Disposition::OpenExisting) return 0;
  // Where the check saw nothing, another program has put this here since.
  if (takeover.What == Takeover::Kind::NothingThere) return io::kChangedSinceCheck;
  // Cut and deleted under this name, the data would live on under the other.
  if (info.nNumberOfLinks > 1) return io::kHasOtherNames;
  const std::uint64_t bytes = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (takeover.What == Takeover::Kind::FileOfSize && bytes != takeover.Bytes) {
    return io::kChangedSinceCheck;
  }
  return 0;
}

}  // namespace

// Opened with read access, which the system counts when it weighs sharing, and without
// FILE_SHARE_DELETE: no one may rename or delete the folder while it is held. Where another
// program holds it so already, it is held as that program allows.
IoStatus HoldFolderOf(const std::string& name, std::shared_ptr<HeldFolder>& folder) {
  if (IsDeviceNamespacePath(name) || IsReservedDeviceName(name)) return Ours(io::kAccessDenied);
  const std::string path = FolderOf(name);
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (const DWORD sharing : {FILE_SHARE_READ | FILE_SHARE_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}) {
    handle = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE, sharing, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // The create of a file in a missing folder says "path not found", and so does this.
    return StatusOfFailedCall(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
  }
  folder = std::make_shared<HeldFolder>(path, handle);
  return {};
}

bool HeldFolder::StillAtPath() const {
  BY_HANDLE_FILE_INFORMATION held;
  if (!GetFileInformationByHandle(handle_, &held)) return false;
  const std::optional<FileIdentity> named = IdentityAt(path_);
  return named && *named == IdentityOf(held);
}

bool IsLink(const std::string& name) {
  if (name.empty() || IsDeviceNamespacePath(name) || IsReservedDeviceName(name) ||
      name.find_first_of("*?") != std::string::npos) {
    return false;
  }
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return false;
  }
  WIN32_FIND_DATAA entry;
  const HANDLE search = FindFirstFileA(name.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return true;
  FindClose(search);
  return IsLinkTag(entry.dwReserved0);
}

// The held folder keeps the name's folder in place (no one may rename or delete it), so the
// name leads into it; a link at the name is opened as itself and refused.
IoStatus OpenFile(const HeldFolder&, const std::string& name, Disposition disposition, bool direct,
                  const Takeover& takeover, const std::optional<FileIdentity>& mustBe,
                  OpenedFile& opened) {
  // The system would hand out the console's handles for an empty name.
  if (name.empty()) return Ours(io::kPathNotFound);
  // A device opened for writing is overwritten block by block; as administrator
  // \\.\PhysicalDrive0 is the system disk. Refused before anything is opened.
  if (IsDeviceNamespacePath(name) || IsReservedDeviceName(name)) return Ours(io::kAccessDenied);
  if (IsLink(name)) return Ours(io::kIsLink);
  DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  if (direct) flags |= FILE_FLAG_NO_BUFFERING | FILE_FLAG_WRITE_THROUGH;
  bool created = false;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (disposition == Disposition::CreateAlways) {
    // What is there already is only opened, so that its handle can tell what it is; where it
    // went again in between (another run deleting its own), the create is tried once more.
    for (int attempt = 0; attempt < 3 && file == INVALID_HANDLE_VALUE; ++attempt) {
      file = OpenFileAs(name, CREATE_NEW, flags);
      created = file != INVALID_HANDLE_VALUE;
      if (created || GetLastError() != ERROR_FILE_EXISTS) break;
      file = OpenFileAs(name, OPEN_EXISTING, flags);
      if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) break;
    }
  } else {
    file = OpenFileAs(name, OPEN_EXISTING, flags);
  }
  if (file == INVALID_HANDLE_VALUE) return LastError();
  FileIdentity identity;
  IoStatus status{RefusalOf(file, created, disposition, takeover, mustBe, identity), 0};
  if (status.Code == 0 && disposition == Disposition::CreateAlways && !created) {
    status = TruncateFile(file, 0);
  }
  if (status.Code != 0) {
    CloseHandle(file);
    if (created) DeleteFileA(name.c_str());
    return status;
  }
  opened = {file, identity};
  return {};
}

IoStatus WriteToFile(FileHandle handle, const void* buffer, std::size_t bytes,
                     std::size_t& written) {
  if (bytes > MAXDWORD) return Ours(io::kInvalidParameter);
  DWORD count = 0;
  if (!::WriteFile(handle, buffer, static_cast<DWORD>(bytes), &count, nullptr)) return LastError();
  written = count;
  return {};
}

IoStatus ReadFromFile(FileHandle handle, void* buffer, std::size_t bytes, std::size_t& read) {
  if (bytes > MAXDWORD) return Ours(io::kInvalidParameter);
  DWORD count = 0;
  if (!::ReadFile(handle, buffer, static_cast<DWORD>(bytes), &count, nullptr)) return LastError();
  read = count;
  return {};
}

IoStatus SyncFile(FileHandle handle) { return FlushFileBuffers(handle) ? IoStatus{} : LastError(); }

IoStatus TruncateFile(FileHandle handle, std::int64_t bytes) {
  LARGE_INTEGER length;
  length.QuadPart = bytes;
  if (!SetFilePointerEx(handle, length, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    return LastError();
  }
  return {};
}

IoStatus CloseFile(FileHandle handle) { return CloseHandle(handle) ? IoStatus{} : LastError(); }

// The name's identity is looked at just before the delete; between the two another program
// could still swap the file, but that gap is no longer the run's whole read phase.
IoStatus RemoveFile(const HeldFolder&, const std::string& name,
                    const std::optional<FileIdentity>& mustBe) {
  if (name.empty()) return Ours(io::kPathNotFound);
  if (mustBe) {
    const std::optional<FileIdentity> now = IdentityAt(name);
    if (!now) return LastError();
    if (*now != *mustBe) return Ours(io::kNotOurFile);
  }
  return DeleteFileA(name.c_str()) ? IoStatus{} : LastError();
}

// Only a disk file has a size worth asking about; the run refuses devices anyway, and a
// device name is not even opened here.
std::optional<std::uint64_t> RegularFileSize(const std::string& name) {
  if (name.empty() || IsDeviceNamespacePath(name) || IsReservedDeviceName(name)) {
    return std::nullopt;
  }
  // Opened for no access at all, which reads and changes nothing; unlike the attributes of
  // the name, the handle's follow a symbolic link to the file it names.
  const HANDLE file =
      CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::uint64_t> size;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  }
  CloseHandle(file);
  return size;
}

std::optional<std::int64_t> LargestFileBytes(const std::string& name) {
  if (name.empty() || IsDeviceNamespacePath(name) || IsReservedDeviceName(name)) {
    return std::nullopt;
  }
  wchar_t root[MAX_PATH + 1];
  if (!GetVolumePathNameW(Utf16(name).c_str(), root, MAX_PATH + 1)) return std::nullopt;
  const std::optional<VolumeFacts> volume = ReadVolumeFacts(root);
  if (!volume) return std::nullopt;
  const std::wstring_view type = volume->FileSystem;
  if (type == L"FAT" || type == L"FAT32") return (std::int64_t{1} << 32) - 1;
  if (type == L"NTFS" || type == L"exFAT" || type == L"ReFS") {
    return std::numeric_limits<std::int64_t>::max();
  }
  return std::nullopt;
}

bool FileStoppedGrowing(const IoStatus& status, const std::string& name, bool afterShortWrite,
                        std::uint64_t wanted) {
  if (status.Code == io::kFileTooLarge) return true;
  const bool mayBeLimit =
      status.Code == io::kDiskFull || (status.Code == io::kGeneralFailure && afterShortWrite);
  if (!mayBeLimit) return false;
  const std::string folder = FolderOf(name);
  ULARGE_INTEGER available;
  return GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr) &&
         available.QuadPart >= wanted;
}

LocalDate ReadLocalDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

LocalTimeOfDay ReadLocalTimeOfDay() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

LocalDateTime ReadLocalDateTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  TIME_ZONE_INFORMATION zone;
  const DWORD kind = GetTimeZoneInformation(&zone);
  LONG bias = zone.Bias;  // minutes west of UTC
  if (kind == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  if (kind == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  return {{now.wYear, now.wMonth, now.wDay},
          {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds},
          static_cast<int>(-bias)};
}

// Whole seconds and the rest apart, so that the count times 10^9 cannot overflow.
std::uint64_t MonotonicNanoseconds() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  const auto ticks = static_cast<std::uint64_t>(count.QuadPart);
  const auto perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
  return ticks / perSecond * 1000000000 + ticks % perSecond * 1000000000 / perSecond;
}

double MonotonicSeconds() { return static_cast<double>(MonotonicNanoseconds()) / 1e9; }

double MonotonicDays() { return MonotonicSeconds() / kSecondsPerDay; }

double ProcessCpuSeconds() {
  FILETIME created, ended, system, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &system, &user)) return 0;
  const auto hundredNanoseconds = [](const FILETIME& time) {
    return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                               time.dwLowDateTime);
  };
  return (hundredNanoseconds(system) + hundredNanoseconds(user)) / 1e7;
}

// The system's message in the user's language; its closing period and line end go, as the
// command line puts the reason in brackets after its own sentence.
std::string ReasonText(int systemError) {
  if (systemError == 0) return "";
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(systemError), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "";
  std::string reason(text, length);
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

namespace {

std::optional<std::string> LocaleItem(LCID locale, LCTYPE item, int bufferSize) {
  std::string text(static_cast<std::size_t>(bufferSize), '\0');
  const int length = GetLocaleInfoA(locale, item, text.data(), bufferSize);
  if (length == 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(length - 1));  // without the terminator
  return text;
}

}  // namespace

LocaleTimeItems ReadLocaleTimeItems() {
  const LCID locale = GetThreadLocale();
  // Two bytes for the separator: one character and its terminator, so that a longer one is
  // unreadable. 256 for the designators: up to 255 characters.
  return {LocaleItem(locale, LOCALE_STIME, 2),   LocaleItem(locale, LOCALE_S1159, 256),
          LocaleItem(locale, LOCALE_S2359, 256), LocaleItem(locale, LOCALE_ITLZERO, 256),
          LocaleItem(locale, LOCALE_ITIME, 256), LocaleItem(locale, LOCALE_ITIMEMARKPOSN, 256)};
}

}  // namespace durchsatz::os
