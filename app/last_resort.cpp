#include "app/last_resort.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "bench/failures.h"

namespace durchsatz {
namespace {

std::string ClassName(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const Exception*>(&failure)) return own->ClassName();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status), &std::free);
  return status == 0 ? name.get() : typeid(failure).name();
}

std::string Message(const std::exception& failure) {
  if (const auto* own = dynamic_cast<const Exception*>(&failure)) return own->Message();
  return failure.what();
}

// Where in the program the report was made, as an offset into the program file.
std::uint32_t Place(const void* address) {
  Dl_info info;
  if (dladdr(address, &info) == 0) return 0;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

std::string ReportText(const std::exception& failure, const void* place) {
  const std::string module =
      QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1).toStdString();
  char head[512];
  std::snprintf(head, sizeof head, "Exception %s in Modul %s bei %08X.", ClassName(failure).c_str(),
                module.c_str(), Place(place));
  std::string message = Message(failure);
  if (!message.empty() && message.back() != '.') message += '.';
  return std::string(head) + "\n" + message;
}

}  // namespace

int ReportStartupFailure(const std::exception& failure) {
  const std::string text = ReportText(failure, __builtin_return_address(0));
  if (qApp != nullptr) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Anwendungsfehler"),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  } else {
    std::fprintf(stderr, "Anwendungsfehler: %s\n", text.c_str());
  }
  return 1;
}

}  // namespace durchsatz
