/*
 * Makes a path printable on one message line. ShownPath walks the bytes from left to right and
 * lets Sequence decode the next character; invalid bytes and control characters become escapes,
 * and the rest is copied unchanged.
 */
#include "bench/shown_path.h"

#include <cstdint>
#include <cstdio>

namespace durchsatz {
namespace {

std::string Escape(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The length of the UTF-8 sequence that starts at `at` and its code point; 0 where the
// bytes there are no valid sequence (a stray byte, an overlong form, a surrogate).
std::size_t Sequence(std::string_view text, std::size_t at, char32_t& point) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned lead = byte(0);
  std::size_t length;
  if (lead < 0x80) {
    point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (byte(i) & 0x3F);
  }
  // Indexed by length, the least code point that needs that many bytes: E0 9F BF decodes to 0x7FF,
  // below 0x800, and is rejected as overlong.
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

bool IsControl(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029;
}

std::string EscapedControl(char32_t point) {
  switch (point) {
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    default:
      return point < 0x80 ? Escape("\\x%02x", point) : Escape("\\u%04x", point);
  }
}

}  // namespace

std::string ShownPath(std::string_view path) {
  std::string shown;
  shown.reserve(path.size());
  for (std::size_t at = 0; at < path.size();) {
    char32_t point = 0;
    const std::size_t length = Sequence(path, at, point);
    if (length == 0) {
      // Where char is signed, the cast keeps 0xFF from widening to 0xFFFFFFFF. Only one byte is
      // skipped, so a valid character right after it is still recognised.
      shown += Escape("\\x%02x", static_cast<unsigned char>(path[at]));
      ++at;
      continue;
    }
    if (IsControl(point)) {
      shown += EscapedControl(point);
    } else {
      shown.append(path.substr(at, length));
    }
    at += length;
  }
  return shown;
}

}  // namespace durchsatz
