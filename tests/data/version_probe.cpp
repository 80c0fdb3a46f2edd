// Prints a program's version information as Explorer reads it, one "name=value" line each,
// in UTF-8: the fixed version numbers, the language of the texts and the texts themselves.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Passing -1 makes the returned count include the terminating null, so the string is made one
// shorter and the second call writes that null over the string's own terminator. A failed
// conversion gives an empty string.
std::string Utf8(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string result(bytes > 0 ? bytes - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), bytes, nullptr, nullptr);
  return result;
}

std::string Numbers(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("Aufruf: version_probe PROGRAMM\n", stderr);
    return 2;
  }
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
  std::vector<unsigned char> info(size);
  // A size of 0 skips the second call, so the error printed is still the size query's.
  if (size == 0 || !GetFileVersionInfoW(argv[1], 0, size, info.data())) {
    std::fprintf(stderr, "keine Versionsinformation (Fehler %lu)\n", GetLastError());
    return 1;
  }
  void* value = nullptr;
  UINT length = 0;
  // The queried pointer points into info, which must outlive it. A file without the fixed block
  // goes on to its texts.
  if (VerQueryValueW(info.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    std::printf("fixed_file_version=%s\n",
                Numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str());
    std::printf("fixed_product_version=%s\n",
                Numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());
  }
  // The block is a list of language and code page pairs; only the first is used.
  if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
      length < 2 * sizeof(WORD)) {
    std::fputs("keine Sprachangabe\n", stderr);
    return 1;
  }
  const auto* translation = static_cast<const WORD*>(value);
  wchar_t block[32];
  // Both numbers go into the key as four hex digits: 0x0407 and 1200 give
  // \StringFileInfo\040704b0\.
  swprintf(block, 32, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
  std::printf("language=%04x\ncode_page=%u\n", translation[0], translation[1]);
  for (const wchar_t* name :
       {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
        L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    const std::wstring path = std::wstring(block) + name;
    // An absent or empty text prints no line and leaves the exit code at 0.
    if (VerQueryValueW(info.data(), path.c_str(), &value, &length) && length > 0)
      std::printf("%s=%s\n", Utf8(name).c_str(), Utf8(static_cast<const wchar_t*>(value)).c_str());
  }
  return 0;
}
