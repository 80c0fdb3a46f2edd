/*
 * Holds the built-in sets of profile rows and the naming of a row from its block size, queue depth
 * and threads. PresetHelp and PresetNamed both rely on the first preset being the default.
 */
#include "session/plan/profile_presets.h"

#include <algorithm>

namespace durchsatz {
namespace {

constexpr std::int64_t kSequentialBlock = 1048576;
constexpr std::int64_t kRandomBlock = 4096;

// Sequential rows are fixed to one thread; only Random lets a preset choose the number.
constexpr ProfileRowShape Sequential(std::int64_t blockBytes, int queueDepth) {
  return {false, blockBytes, queueDepth, 1};
}

constexpr ProfileRowShape Random(int queueDepth, int threads) {
  return {true, kRandomBlock, queueDepth, threads};
}

}  // namespace

const std::vector<ProfilePreset>& ProfilePresets() {
  // Built once on first use and never changed, so references to a preset stay valid until the
  // program ends.
  static const std::vector<ProfilePreset> presets = {
      {"standard",
       "Standard",
       {Sequential(kSequentialBlock, 8), Sequential(kSequentialBlock, 1), Random(32, 1),
        Random(1, 1)}},
      // NVMe drives serve many requests at once: smaller sequential requests deep in the
      // queue, and random ones from several threads.
      {"nvme",
       "NVMe",
       {Sequential(kSequentialBlock, 8), Sequential(128 * 1024, 32), Random(32, 16), Random(1, 1)}},
      // What a desktop mostly does: one request at a time.
      {"alltag", "Alltag", {Sequential(kSequentialBlock, 1), Random(1, 1)}},
  };
  return presets;
}

std::string ProfileRowName(const ProfileRowShape& row) {
  const std::int64_t bytes = row.BlockBytes;
  // The larger unit is tried first, since a multiple of 1048576 also divides by 1024: 1048576
  // gives "1M", 131072 gives "128K", 512 gives "512B".
  const std::string size = bytes % 1048576 == 0 ? std::to_string(bytes / 1048576) + "M"
                           : bytes % 1024 == 0  ? std::to_string(bytes / 1024) + "K"
                                                : std::to_string(bytes) + "B";
  return (row.Random ? "RND" : "SEQ") + size + " Q" + std::to_string(row.QueueDepth) + "T" +
         std::to_string(row.Threads);
}

const ProfilePreset& PresetNamed(std::string_view word) {
  const std::vector<ProfilePreset>& presets = ProfilePresets();
  const auto found =
      std::find_if(presets.begin(), presets.end(),
                   [word](const ProfilePreset& preset) { return preset.Word == word; });
  // An unknown word yields the first preset without any signal to the caller.
  return found == presets.end() ? presets.front() : *found;
}

}  // namespace durchsatz
