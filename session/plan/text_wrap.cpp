/*
 * Breaks help text into lines by screen columns rather than bytes. Wrapped cuts the paragraph with
 * Words and fills each line greedily, measuring every piece with Columns.
 */
#include "session/plan/text_wrap.h"

#include <algorithm>
#include <vector>

namespace durchsatz {
namespace {

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = text.find_first_not_of(' ');
  while (start != std::string_view::npos) {
    // The last word has no blank after it, so npos is cut back to the text's size.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    start = text.find_first_not_of(' ', end);
  }
  return words;
}

}  // namespace

std::size_t Columns(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Wrapped(std::string_view label, std::size_t indent, std::string_view paragraph,
                    std::size_t columns) {
  std::string lines(label);
  std::size_t width = Columns(label);
  // A label needs a blank after it: with an indent of 6, five columns stay on the line and six do
  // not. This also keeps indent - width below from wrapping round.
  if (width + 1 > indent && !label.empty()) {
    lines += '\n';
    width = 0;
  }
  bool lineHasWord = false;
  for (const std::string_view word : Words(paragraph)) {
    const std::size_t wordWidth = Columns(word);
    // Only a line that has a word is broken, so an overlong word leaves no empty line before it.
    if (lineHasWord && width + 1 + wordWidth > columns) {
      lines += '\n';
      width = 0;
      lineHasWord = false;
    }
    if (!lineHasWord) {
      lines.append(indent - width, ' ');
      width = indent;
    } else {
      lines += ' ';
      ++width;
    }
    lines += word;
    width += wordWidth;
    lineHasWord = true;
  }
  return lines + "\n";
}

}  // namespace durchsatz
