#pragma once

#include <filesystem>

namespace durchsatz::testing {

// A test ended at its time limit is killed: no destructor runs, and what it mounted and
// created would stay in the temporary folder. The sweeper is a process of its own, outside
// the test's process tree, that waits for the test process to be gone however it ended (or
// for the sweeper to be destroyed), then unmounts whatever is mounted below the folder and
// removes the folder.
class Sweeper {
 public:
  explicit Sweeper(const std::filesystem::path& folder);
  ~Sweeper();
  Sweeper(const Sweeper&) = delete;
  Sweeper& operator=(const Sweeper&) = delete;

 private:
  int alive_ = -1;  // the pipe's end the sweeper waits on; closed, it sweeps
};

}  // namespace durchsatz::testing
