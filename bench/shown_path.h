#pragma once

#include <string>
#include <string_view>

namespace durchsatz {

// The path as a message line shows it: control characters (a newline, a tab, ESC, the C1
// controls, the line and paragraph separators) and bytes that are not UTF-8 are written as
// escapes (\n, \t, \r, \x1b, \u009b), so that a path can neither split the line nor steer the
// terminal. Everything else, backslashes and blanks included, stays as it is.
std::string ShownPath(std::string_view path);

}  // namespace durchsatz
