#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace durchsatz {

// A Windows console is 80 wide and breaks a line that fills it, so the help stays below.
constexpr std::size_t kHelpColumns = 79;

// Characters, not bytes: "ö" is one column on the screen and two bytes in UTF-8.
std::size_t Columns(std::string_view text);

// One paragraph as lines of at most `columns` characters, each ending in "\n": `label` opens
// the first line and every line goes on at `indent`; a label that leaves no room for a word
// before the indent stands on a line of its own. Words are never split; a word longer than a
// line stands alone.
std::string Wrapped(std::string_view label, std::size_t indent, std::string_view paragraph,
                    std::size_t columns = kHelpColumns);

}  // namespace durchsatz
