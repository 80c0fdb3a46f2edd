/*
 * Sorts a caught failure into a FailureReport and words it for the error box or the last-resort
 * report. The program's own exceptions name themselves through ClassName; foreign ones get their
 * demangled C++ type name and what().
 */
#include "bench/failure_report.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "bench/failures.h"

namespace durchsatz {
namespace {

std::string CxxClassName(const std::exception& failure) {
  int status = 0;
  // The demangler allocates its result with malloc, hence free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status), &std::free);
  // If demangling fails, the raw type name stands in.
  return status == 0 ? name.get() : typeid(failure).name();
}

}  // namespace

FailureReport DescribeFailure(const std::exception& failure) {
  const auto* own = dynamic_cast<const Exception*>(&failure);
  if (own == nullptr) return {CxxClassName(failure), failure.what(), std::nullopt, ""};
  FailureReport report{own->ClassName(), own->Message(), std::nullopt, ""};
  if (const auto* io = dynamic_cast<const EInOutError*>(own)) {
    report.IoCode = io->IoCode;
    report.Reason = io->Reason;
  }
  return report;
}

std::string FailureReport::BoxText() const { return ErrorBoxText(Message); }

std::string FailureReport::LastResortText(std::string_view module, std::uint32_t place) const {
  char head[512];
  // A longer head is cut to 511 characters. The precision in %.*s is needed because a string_view
  // need not end in a null character.
  std::snprintf(head, sizeof head, "Exception %s in Modul %.*s bei %08X.", ClassName.c_str(),
                static_cast<int>(module.size()), module.data(), static_cast<unsigned>(place));
  // Unlike the error box, this report ends every message that lacks one in a period.
  std::string message = Message;
  if (!message.empty() && message.back() != '.') message += '.';
  return std::string(head) + "\n" + message;
}

}  // namespace durchsatz
