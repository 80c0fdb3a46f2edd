#include <windows.h>

#include <shlobj.h>

#include "os/settings_folder.h"

namespace durchsatz::os {
namespace {

std::string Utf8(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return "";
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

}  // namespace

// The roaming application data, as the system names it: it travels with the user's profile,
// which settings of a window are made for.
std::string SettingsFolder() {
  wchar_t* folder = nullptr;
  std::string path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder))) {
    path = Utf8(folder);
  }
  CoTaskMemFree(folder);
  return path.empty() ? "" : path + "\\Durchsatz";
}

bool MakeSettingsFolder(const std::string& folder) {
  if (folder.empty()) return false;
  // The application data folder exists with every profile; only ours may be missing.
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace durchsatz::os
