/*
 * Finds the per-user settings folder from the environment, with the user database as fallback for
 * the home, and creates it level by level.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/settings_folder.h"

namespace durchsatz::os {
namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return "";
}

}  // namespace

std::string SettingsFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/durchsatz";
  }
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.config/durchsatz";
}

bool MakeSettingsFolder(const std::string& folder) {
  if (folder.empty()) return false;
  std::size_t slash = 0;
  do {
    // Searching from 1 skips a leading slash: "/home/a" tries "/home", then, with npos, the whole
    // path.
    slash = folder.find('/', slash + 1);
    if (mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
  } while (slash != std::string::npos);
  // EEXIST also comes where a file bears the name, so stat has the last word.
  struct stat status {};
  return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace durchsatz::os
