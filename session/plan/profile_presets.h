#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace durchsatz {

// How one row of the profile sends its requests; every row is read and written.
struct ProfileRowShape {
  bool Random = false;
  std::int64_t BlockBytes = 1048576;
  int QueueDepth = 1;
  int Threads = 1;
};

// A choice of rows, as drive reviews and their tools offer them.
struct ProfilePreset {
  std::string_view Word;  // what --preset takes: "nvme"
  std::string_view Name;  // what the table and the window show: "NVMe"
  std::vector<ProfileRowShape> Rows;
};

// The presets in the order they are offered; the first is the default.
const std::vector<ProfilePreset>& ProfilePresets();

// "RND4K Q32T1", as the time-based phases name themselves.
std::string ProfileRowName(const ProfileRowShape& row);

// The preset that `word` names; the default where none does.
const ProfilePreset& PresetNamed(std::string_view word);

}  // namespace durchsatz
