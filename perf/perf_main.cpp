// Measures the window's share of a run on a real display (run by perf/compare under Xvfb):
//   display N        per-block display work (progress text, two repaints): median and p90 in µs
//   display-read PATH N  the same work before each of N blocks read from the cached file
//                    PATH: medians in µs of the display, a block read alone, and after it
//   run PATH SIZE    a whole run through Button1Click; prints the write and read rate
//   profile PATH SIZE SECONDS [cache]  the extended window's profile, one pass of the Standard
//                    preset, started by "Alle starten"; prints a line per row with the table's
//                    cells ("NAME read MIB_PER_S IOPS write MIB_PER_S IOPS") and then
//                    "cpu SECONDS" (the process's user and system time during the run)
//   startup          exits once the main window has painted its first status line
//   startup-bare     the same for a bare Qt window with one label, as the yardstick
#include <sys/resource.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/platform_choice.h"
#include "bench/failures.h"
#include "bench/texts.h"
#include "perf/window_figures.h"
#include "toolbox/toolbox_controls.h"
#include "ui/main_window.h"
#include "ui/profile_page_view.h"
#include "ui/status_label.h"
#include "ui/toolbox_window.h"

namespace {

// Quits the application at the first paint of the watched widget.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return false;
  }
};

int DisplayCost(int iterations) {
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  durchsatz::perf::PrintDisplayCost(form.Behaviour, iterations);
  return 0;
}

int DisplayCostWhileReading(const char* path, int blocks) {
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  durchsatz::perf::PrintDisplayCostWhileReading(form.Behaviour, path, blocks);
  return 0;
}

int Run(const char* path, const char* size) {
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  form.Edit1->setText(QString::fromLocal8Bit(path));
  form.Edit2->setText(size);
  form.Button1Click();
  std::printf("%.3f %.3f\n", durchsatz::perf::RateOf(form.Label1->text().toStdString()),
              durchsatz::perf::RateOf(form.Label2->text().toStdString()));
  return 0;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A German figure of the table ("4.058,0") as a number; 0 for a cell without one.
double CellNumber(const QTableWidget& table, int row, int column) {
  const QTableWidgetItem* item = table.item(row, column);
  if (item == nullptr) return 0;
  QString text = item->text();
  text.remove(QChar('.'));
  text.replace(QChar(','), QChar('.'));
  return text.toDouble();
}

int ColumnOf(const QTableWidget& table, const QString& head) {
  for (int column = 0; column < table.columnCount(); ++column) {
    const QTableWidgetItem* item = table.horizontalHeaderItem(column);
    if (item != nullptr && item->text() == head) return column;
  }
  return -1;
}

int Profile(const char* path, const char* size, const char* seconds, bool cache) {
  using durchsatz::toolbox::ProfileControl;
  ToolboxWindow window(nullptr, "");
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  static_cast<QLineEdit*>(window.Widget(durchsatz::toolbox::Control::File))
      ->setText(QString::fromLocal8Bit(path));
  ProfilePageView& page = *window.Profile();
  window.Tabs()->setCurrentWidget(&page);
  static_cast<QLineEdit*>(page.Widget(ProfileControl::TestSize))->setText(size);
  static_cast<QLineEdit*>(page.Widget(ProfileControl::Seconds))->setText(seconds);
  static_cast<QSpinBox*>(page.Widget(ProfileControl::Passes))->setValue(1);
  static_cast<QAbstractButton*>(page.Widget(ProfileControl::Direct))->setChecked(!cache);
  const double before = CpuSeconds();
  static_cast<QAbstractButton*>(page.Widget(ProfileControl::StartAll))->click();
  if (!QTest::qWaitFor([&] { return !page.Running(); }, 3600 * 1000)) return 1;
  const double cpu = CpuSeconds() - before;
  const auto& table = *static_cast<QTableWidget*>(page.Widget(ProfileControl::Table));
  const int columns[] = {ColumnOf(table, "Lesen MiB/s"), ColumnOf(table, "Lesen IOPS"),
                         ColumnOf(table, "Schreiben MiB/s"), ColumnOf(table, "Schreiben IOPS")};
  for (int column : columns) {
    if (column < 0) return 1;
  }
  for (int row = 0; row < table.rowCount(); ++row) {
    std::printf("%s read %.1f %.0f write %.1f %.0f\n",
                table.item(row, 0)->text().toStdString().c_str(),
                CellNumber(table, row, columns[0]), CellNumber(table, row, columns[1]),
                CellNumber(table, row, columns[2]), CellNumber(table, row, columns[3]));
  }
  std::printf("cpu %.3f\n", cpu);
  return 0;
}

int Startup() {
  TForm1 form;
  FirstPaint watch(form.Label1);
  form.show();
  return QApplication::exec();
}

int StartupBare() {
  QLabel label(QStringLiteral("Label1"));
  FirstPaint watch(&label);
  label.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // The platform the program itself would start on, so that a Wayland session with Xwayland
  // is measured as the user meets it.
  std::vector<char*> arguments(argv, argv + argc);
  std::string option = "-platform";
  std::string platform;
  try {
    platform = durchsatz::ChoosePlatform();
  } catch (const durchsatz::Exception& failure) {
    std::fprintf(stderr, "%s\n", failure.Message().c_str());
    return 1;
  }
  if (!platform.empty()) arguments.insert(arguments.end(), {option.data(), platform.data()});
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  if (mode == "startup-bare") {
    QApplication application(count, arguments.data());
    return StartupBare();
  }
  durchsatz::LoadRegionalTimeSettings();
  TApplication application(count, arguments.data());
  if (mode == "display" && argc == 3) return DisplayCost(std::atoi(argv[2]));
  if (mode == "display-read" && argc == 4 && std::atoi(argv[3]) > 0) {
    try {
      return DisplayCostWhileReading(argv[2], std::atoi(argv[3]));
    } catch (const durchsatz::Exception& failure) {
      std::fprintf(stderr, "%s\n", failure.Message().c_str());
      return 1;
    }
  }
  if (mode == "run" && argc == 4) return Run(argv[2], argv[3]);
  if (mode == "profile" && (argc == 5 || (argc == 6 && std::strcmp(argv[5], "cache") == 0))) {
    return Profile(argv[2], argv[3], argv[4], argc == 6);
  }
  if (mode == "startup") return Startup();
  std::fprintf(stderr,
               "Aufruf: %s display N | display-read DATEI N | run DATEI GRÖSSE | "
               "profile DATEI GRÖSSE SEKUNDEN [cache] | startup | startup-bare\n",
               argv[0]);
  return 2;
}
