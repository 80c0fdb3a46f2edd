/*
 * Turns a failure that reached main into one text and shows it. The text joins what
 * DescribeFailure finds out with the running program's file name and a code offset, which Place
 * computes from the load address so that it stays the same wherever the program is loaded.
 */
#include "app/last_resort.h"

#include <dlfcn.h>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/failure_report.h"

namespace durchsatz {
namespace {

// Where in the program the report was made, as an offset into the program file.
std::uint32_t Place(const void* address) {
  Dl_info info;
  // An address that belongs to no loaded object is reported as offset 0.
  if (dladdr(address, &info) == 0) return 0;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

std::string ReportText(const std::exception& failure, const void* place) {
  const std::string module =
      QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1).toStdString();
  return DescribeFailure(failure).LastResortText(module, Place(place));
}

}  // namespace

int ReportStartupFailure(const std::exception& failure) {
  // Taken here and not inside ReportText, where it would give an address in this function instead
  // of its caller.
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
