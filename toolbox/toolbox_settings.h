#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace durchsatz::toolbox {

// What the extended window keeps from one use to the next: the fields as they were when it
// was closed. Texts are UTF-8; an empty Drive and File mean the home folder's drive.
struct ToolboxSettings {
  std::string Drive;  // the mount point (Windows: the drive's root) the test file lay on
  std::string File;
  std::string Size;  // as typed, "frei" included; empty for the default
  int Requests = 1;
  bool Direct = false;
  bool Verify = false;
  bool RandomAccess = false;
  // As typed, in the command line's words for their options; Seconds and Mix empty where no
  // time-based or mixed phase is asked for.
  std::string Block = "1M";
  std::string Threads = "1";
  std::string Seconds{};
  std::string Mix{};
  std::string Runs = "1";

  bool operator==(const ToolboxSettings&) const = default;
};

// The settings as a file's text: a first line that names the file, then one key=value a line.
// A value that the window would refuse is left out, so that it reads back as the default.
std::string SettingsText(const ToolboxSettings& settings);

// The settings in a file's text; std::nullopt for one that another program wrote or that is
// damaged (any line that is not a known key with a valid value), which counts as none.
std::optional<ToolboxSettings> ParseSettings(std::string_view text);

// The file of the extended window's settings in the user's settings folder; empty when the
// system names no such folder.
std::string SettingsFile();

// Reads the settings; std::nullopt where the file is missing, unreadable, too large to be
// ours, something other than a plain file, or not ours.
std::optional<ToolboxSettings> LoadSettings(const std::string& path);

// Writes the settings whole or not at all (a temporary file renamed over the old one), and
// makes the folder first; false when that did not work.
bool SaveSettings(const ToolboxSettings& settings, const std::string& path);

}  // namespace durchsatz::toolbox
