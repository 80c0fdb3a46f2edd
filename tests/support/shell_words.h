#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace durchsatz::testing {

// How a program started through the shell ended, with what it wrote.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
  bool timedOut = false;  // ended by its time limit
};

// One word for sh -c, whatever its characters.
inline std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string Contents(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

}  // namespace durchsatz::testing
