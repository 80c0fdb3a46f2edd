#include "toolbox/toolbox_settings.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "bench/run.h"
#include "os/folder_of.h"
#include "os/os.h"
#include "os/settings_folder.h"
#include "session/os/output_file.h"
#include "session/plan/options.h"
#include "session/plan/test_plan.h"
#include "toolbox/toolbox_controls.h"

namespace durchsatz::toolbox {
namespace {

// The first line: a file that does not begin with it is another program's, or an older or
// newer form of ours.
constexpr std::string_view kFirstLine = "durchsatz --erweitert 1";
// Far more than the few lines the window writes; a larger file is not ours.
constexpr std::uint64_t kLargestFile = 64 * 1024;

#ifdef _WIN32
constexpr const char* kFileName = "\\erweitert.ini";
#else
constexpr const char* kFileName = "/erweitert.conf";
#endif

// A line break or other control character would end the line or hide what follows.
bool OneLine(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool ValidSize(std::string_view text) {
  if (text == "frei") return true;
  const std::optional<std::int32_t> size = SizeFromText(text);
  return size && *size >= 1 && OneLine(text);
}

std::optional<bool> ValidSwitch(std::string_view text) {
  if (text == "ja") return true;
  if (text == "nein") return false;
  return std::nullopt;
}

// The fields kept as typed, each by the option it stands for.
struct KeptField {
  const char* Key;
  std::string ToolboxSettings::*Text;
  Control Field;
};
constexpr KeptField kKeptFields[] = {
    {"block", &ToolboxSettings::Block, Control::Block},
    {"threads", &ToolboxSettings::Threads, Control::Threads},
    {"sekunden", &ToolboxSettings::Seconds, Control::Seconds},
    {"mischung", &ToolboxSettings::Mix, Control::Mix},
    {"laeufe", &ToolboxSettings::Runs, Control::Runs},
};

// What the window takes in the field: its option's value, or nothing in an optional one.
bool ValidField(Control field, std::string_view text) {
  if (text.empty()) return field == Control::Seconds || field == Control::Mix;
  if (!OneLine(text)) return false;
  TestPlan scratch;
  for (const FieldOption& option : kFieldOptions) {
    if (option.Field == field) return TakeFieldValue(scratch, option.Option, "", text).empty();
  }
  return false;
}

// Takes one key=value line into the settings; false when it is not a valid one.
bool Take(ToolboxSettings& settings, std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view key = line.substr(0, equals);
  const std::string_view value = line.substr(equals + 1);
  if (key == "laufwerk" || key == "datei") {
    if (value.empty()) return false;
    (key == "laufwerk" ? settings.Drive : settings.File) = value;
    return true;
  }
  if (key == "groesse") {
    if (!ValidSize(value)) return false;
    settings.Size = value;
    return true;
  }
  if (key == "anfragen") {
    const std::optional<int> requests = RequestsFromText(value);
    if (requests) settings.Requests = *requests;
    return requests.has_value();
  }
  if (key == "zugriff") {
    if (value != "sequenziell" && value != "zufaellig") return false;
    settings.RandomAccess = value == "zufaellig";
    return true;
  }
  for (const KeptField& kept : kKeptFields) {
    if (key != kept.Key) continue;
    if (!ValidField(kept.Field, value)) return false;
    settings.*kept.Text = value;
    return true;
  }
  if (key == "direkt" || key == "pruefen") {
    const std::optional<bool> on = ValidSwitch(value);
    if (on) (key == "direkt" ? settings.Direct : settings.Verify) = *on;
    return on.has_value();
  }
  return false;
}

}  // namespace

std::string SettingsText(const ToolboxSettings& settings) {
  std::string text = std::string(kFirstLine) + "\n";
  // The drive and the file only together: the file alone could lie on another medium by the
  // next start.
  if (!settings.Drive.empty() && !settings.File.empty() && OneLine(settings.Drive) &&
      OneLine(settings.File)) {
    text += "laufwerk=" + settings.Drive + "\n" + "datei=" + settings.File + "\n";
  }
  if (ValidSize(settings.Size)) text += "groesse=" + settings.Size + "\n";
  if (settings.Requests >= kQueueLimit.Least && settings.Requests <= kQueueLimit.Most) {
    text += "anfragen=" + std::to_string(settings.Requests) + "\n";
  }
  text += std::string("direkt=") + (settings.Direct ? "ja" : "nein") + "\n";
  text += std::string("pruefen=") + (settings.Verify ? "ja" : "nein") + "\n";
  text += std::string("zugriff=") + (settings.RandomAccess ? "zufaellig" : "sequenziell") + "\n";
  for (const KeptField& kept : kKeptFields) {
    const std::string& value = settings.*kept.Text;
    if (!value.empty() && ValidField(kept.Field, value)) text += kept.Key + ("=" + value) + "\n";
  }
  return text;
}

std::optional<ToolboxSettings> ParseSettings(std::string_view text) {
  ToolboxSettings settings;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);  // edited in a Windows editor
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
    } else if (!line.empty() && !Take(settings, line)) {
      return std::nullopt;
    }
  }
  if (first || settings.Drive.empty() != settings.File.empty()) return std::nullopt;
  return settings;
}

std::string SettingsFile() {
  const std::string folder = os::SettingsFolder();
  return folder.empty() ? "" : folder + kFileName;
}

std::optional<ToolboxSettings> LoadSettings(const std::string& path) {
  // Asked first, so that neither a pipe that nobody writes nor a device is ever opened.
  const std::optional<std::uint64_t> bytes = os::RegularFileSize(path);
  if (!bytes || *bytes > kLargestFile) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return std::nullopt;
  return ParseSettings(text);
}

bool SaveSettings(const ToolboxSettings& settings, const std::string& path) {
  if (path.empty() || !os::MakeSettingsFolder(os::FolderOf(path))) return false;
  OutputFile file(path);
  return file.Error().empty() && file.Commit(SettingsText(settings));
}

}  // namespace durchsatz::toolbox
