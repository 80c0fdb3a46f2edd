#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/launcher.h"
#include "tests/support/shell_words.h"
#include "tests/support/temp_folder.h"

namespace durchsatz::testing {

// The command line as its tests start it (DURCHSATZ_CLI, given by add_durchsatz_cli_test): a
// temporary folder for the test's files, with the launcher's output and error files in it.
class CommandLineTest : public ::testing::Test {
 protected:
  Outcome Run(const std::vector<std::string>& arguments) { return launcher_.Run(arguments); }
  Outcome Run(const Launch& launch) { return launcher_.Run(launch); }
  pid_t Start(const std::vector<std::string>& arguments) { return launcher_.Start({arguments}); }
  pid_t Start(const Launch& launch) { return launcher_.Start(launch); }

  TempFolder folder_;
  const std::string path_ = folder_ / "test.dat";
  const Launcher launcher_{DURCHSATZ_CLI, folder_.Path()};
  const std::string out_ = launcher_.OutPath();
  const std::string err_ = launcher_.ErrPath();
};

}  // namespace durchsatz::testing
