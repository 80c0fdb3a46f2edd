#include "win32/last_resort.h"

#include <windows.h>

#include <cxxabi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "bench/failures.h"

namespace {

std::string ClassName(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const durchsatz::Exception*>(&failure)) {
    return own->ClassName();
  }
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status), &std::free);
  return status == 0 ? name.get() : typeid(failure).name();
}

std::string Message(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const durchsatz::Exception*>(&failure)) {
    return own->Message();
  }
  return failure.what();
}

std::string ModuleName() {
  std::vector<char> path(32768);
  GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  const std::string whole = path.data();
  return whole.substr(whole.find_last_of('\\') + 1);
}

// Where in the program the report was made, as an offset into the program's image.
std::uint32_t Place(const void* address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)));
}

}  // namespace

int ReportStartupFailure(const std::exception& failure) {
  char head[512];
  std::snprintf(head, sizeof head, "Exception %s in Modul %s bei %08X.", ClassName(failure).c_str(),
                ModuleName().c_str(), static_cast<unsigned>(Place(__builtin_return_address(0))));
  std::string message = Message(failure);
  if (!message.empty() && message.back() != '.') message += '.';
  const std::string text = std::string(head) + "\n" + message;
  MessageBoxA(nullptr, text.c_str(), "Anwendungsfehler", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  return 1;
}
