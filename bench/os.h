#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/texts.h"

// The few operating-system calls the measurement needs. Every file call returns 0 or the
// Windows system error number that the failure texts know, so the codes mean the same on
// every system.
namespace durchsatz::os {

enum class Disposition { CreateAlways, OpenExisting };

// direct bypasses the page cache; a file system that cannot do that gives 50 (not supported).
std::int32_t OpenFile(const std::string& name, Disposition disposition, bool direct, int& handle);
std::int32_t WriteFile(int handle, const void* buffer, std::size_t bytes, std::size_t& written);
std::int32_t ReadFile(int handle, void* buffer, std::size_t bytes, std::size_t& read);
std::int32_t SyncFile(int handle);  // the file's data down to the device
std::int32_t CloseFile(int handle);
std::int32_t DeleteFile(const std::string& name);

struct LocalDate {
  int Year, Month, Day;
};
struct LocalTimeOfDay {
  int Hour, Minute, Second, Millisecond;
};
LocalDate ReadLocalDate();
LocalTimeOfDay ReadLocalTimeOfDay();

LocaleTimeItems ReadLocaleTimeItems();

// What the command line reports about where it measured.
double CachedFraction(const std::string& name);       // of the file's pages in the page cache
std::string FileSystemType(const std::string& name);  // of the file system holding the path
std::string DeviceName(const std::string& name);      // the block device holding it, or ""

}  // namespace durchsatz::os
