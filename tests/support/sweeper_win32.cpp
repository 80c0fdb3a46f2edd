#include "tests/support/sweeper.h"

namespace durchsatz::testing {

// Under Wine the tests mount nothing, and their folders lie in the build's own Wine prefix.
Sweeper::Sweeper(const std::filesystem::path&) {}

Sweeper::~Sweeper() = default;

}  // namespace durchsatz::testing
