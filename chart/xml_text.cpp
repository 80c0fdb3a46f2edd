/*
 * Turns arbitrary bytes into XML text by consuming the input from the front, one character or one
 * bad byte per round. SequenceLength gives both a length and a character: the length decides how
 * far to advance, the character whether it is replaced, escaped or copied through. A round removes
 * at least one byte, so the loop ends for any input.
 */
#include "chart/xml_text.h"

#include <cstdint>

namespace durchsatz {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
std::size_t SequenceLength(std::string_view bytes, char32_t& character) {
  // Reads the first byte unchecked, so `bytes` must not be empty.
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  std::size_t length = 0;
  char32_t least = 0;  // shorter forms of the same character are invalid
  if (lead < 0x80) {
    character = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, character = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, character = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, character = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    character = (character << 6) | (next & 0x3F);
  }
  const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
  // E0 80 80 passes the checks above but decodes to 0, below 0x800; ED A0 80 decodes to the
  // surrogate 0xD800.
  if (character < least || character > 0x10FFFF || surrogate) return 0;
  return length;
}

bool XmlCanHold(char32_t character) {
  if (character < 0x20) return character == '\t' || character == '\n' || character == '\r';
  return character != 0xFFFE && character != 0xFFFF;
}

}  // namespace

std::string XmlText(std::string_view bytes) {
  std::string text;
  while (!bytes.empty()) {
    char32_t character = 0;
    const std::size_t length = SequenceLength(bytes, character);
    if (length == 0 || !XmlCanHold(character)) {
      text += kReplacement;
      // After an invalid sequence only one byte is dropped, so C3 41 gives U+FFFD and then "A".
      bytes.remove_prefix(length == 0 ? 1 : length);
      continue;
    }
    switch (character) {
      case '&':
        text += "&amp;";
        break;
      case '<':
        text += "&lt;";
        break;
      case '>':
        text += "&gt;";
        break;
      case '"':
        text += "&quot;";
        break;
      case '\'':
        text += "&apos;";
        break;
      default:
        text.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  return text;
}

}  // namespace durchsatz
