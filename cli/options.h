#pragma once

#include <string>

namespace durchsatz {

struct CliOptions {
  std::string Path;
  std::string Size = "200";  // the size text, as typed; the size rule reads it
  bool Help = false;
  bool Version = false;
  bool Sync = false;
  bool Direct = false;
  bool Json = false;
  bool RunsGiven = false;
  int Runs = 1;
  std::string Error;  // what was wrong with the call, in German; empty when nothing
};

// Only words beginning with "--" are options, so that "-5" stays a size text.
CliOptions ParseOptions(int argc, char** argv);

extern const char* const kUsage;

}  // namespace durchsatz
