#include "tests/support/temp_folder.h"

#include <random>
#include <stdexcept>
#include <string_view>

namespace durchsatz::testing {
namespace {

// Six letters or digits, as mkdtemp picks them: tests that count on path lengths see the same.
std::string RandomName(std::mt19937& random) {
  constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string name = "durchsatz-test-";
  for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
  return name;
}

}  // namespace

TempFolder::TempFolder() {
  namespace fs = std::filesystem;
  std::mt19937 random{std::random_device{}()};
  const fs::path base = fs::temp_directory_path();
  // create_directory fails on a name that exists, so the folder is ours alone.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = base / RandomName(random);
    if (fs::create_directory(path_)) {
      fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
      sweeper_.emplace(path_);
      return;
    }
  }
  throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace durchsatz::testing
