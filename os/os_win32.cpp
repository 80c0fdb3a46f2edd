#include "os/os_win32.h"

#include <windows.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "bench/clock.h"
#include "os/folder_of.h"
#include "os/os.h"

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

IoStatus OpenFile(const std::string& name, Disposition disposition, bool direct,
                  FileHandle& handle) {
  // The system would hand out the console's handles for an empty name.
  if (name.empty()) return Ours(io::kPathNotFound);
  // A device opened for writing is overwritten block by block; as administrator
  // \\.\PhysicalDrive0 is the system disk. Refused before anything is opened.
  if (IsDeviceNamespacePath(name) || IsReservedDeviceName(name)) return Ours(io::kAccessDenied);
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (direct) flags |= FILE_FLAG_NO_BUFFERING | FILE_FLAG_WRITE_THROUGH;
  const HANDLE file = CreateFileA(
      name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      disposition == Disposition::CreateAlways ? CREATE_ALWAYS : OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  if (!IsPlainDiskFile(file)) {
    CloseHandle(file);
    return Ours(io::kAccessDenied);
  }
  handle = file;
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

IoStatus RemoveFile(const std::string& name) {
  if (name.empty()) return Ours(io::kPathNotFound);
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

namespace {

std::wstring Wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

}  // namespace

std::optional<std::int64_t> LargestFileBytes(const std::string& name) {
  if (name.empty() || IsDeviceNamespacePath(name) || IsReservedDeviceName(name)) {
    return std::nullopt;
  }
  wchar_t root[MAX_PATH + 1];
  wchar_t fileSystem[MAX_PATH + 1];
  if (!GetVolumePathNameW(Wide(name).c_str(), root, MAX_PATH + 1) ||
      !GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                             MAX_PATH + 1)) {
    return std::nullopt;
  }
  const std::wstring_view type = fileSystem;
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

double MonotonicDays() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  const double seconds =
      static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
  return seconds / kSecondsPerDay;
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
