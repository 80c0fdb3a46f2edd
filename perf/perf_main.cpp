// Measures the window's share of a run on a real display (run by perf/compare under Xvfb):
//   display N        per-block display work (progress text, two repaints): median and p90 in µs
//   display-read PATH N  the same work before each of N blocks read from the cached file
//                    PATH: medians in µs of the display, a block read alone, and after it
//   run PATH SIZE    a whole run through Button1Click; prints the write and read rate
//   startup          exits once the main window has painted its first status line
//   startup-bare     the same for a bare Qt window with one label, as the yardstick
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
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
#include "ui/main_window.h"
#include "ui/status_label.h"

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
  if (mode == "startup") return Startup();
  std::fprintf(stderr,
               "Aufruf: %s display N | display-read DATEI N | run DATEI GRÖSSE | startup | "
               "startup-bare\n",
               argv[0]);
  return 2;
}
