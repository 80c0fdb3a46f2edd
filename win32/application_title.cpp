#include "win32/application_title.h"

#include <windows.h>

#include <vector>

namespace {

constexpr std::size_t kMaxTitleBytes = 255;
constexpr DWORD kLongestPath = 32768;

// CharNextA knows the double-byte code pages; under UTF-8 it steps one byte, which is enough
// for the searches (a backslash or period byte never occurs inside a UTF-8 sequence) but not
// for the first character, whose case must stay whole.
char* AfterFirstCharacter(char* text) {
  if (*text == '\0') return text;
  if (GetACP() != CP_UTF8) return CharNextA(text);
  char* next = text + 1;
  while ((static_cast<unsigned char>(*next) & 0xC0) == 0x80) ++next;
  return next;
}

}  // namespace

std::string ApplicationTitle(std::string programPath) {
  const char* start = programPath.c_str();
  for (const char* at = start; *at != '\0'; at = CharNextA(at)) {
    if (*at == '\\') start = at + 1;
  }
  std::string title = start;
  for (const char* at = title.c_str(); *at != '\0'; at = CharNextA(at)) {
    if (*at == '.') {
      title.resize(static_cast<std::size_t>(at - title.c_str()));
      break;
    }
  }
  if (title.size() > kMaxTitleBytes) {
    // Never in the middle of a UTF-8 character: back to the start of the one that is cut.
    std::size_t end = kMaxTitleBytes;
    while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) --end;
    title.resize(end);
  }
  CharLowerA(AfterFirstCharacter(title.data()));
  return title;
}

// GetModuleFileNameA already gives the path in the program's code page (UTF-8, by its
// manifest): read as an OEM text once more it would garble every letter outside ASCII. The
// buffer takes the longest path the system has, so a deep folder cannot cut the file name.
std::string ProgramTitle() {
  std::vector<char> path(kLongestPath);
  GetModuleFileNameA(nullptr, path.data(), kLongestPath);
  return ApplicationTitle(path.data());
}
