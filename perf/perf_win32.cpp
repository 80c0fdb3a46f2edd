// Measures the native window's share of a run (run by perf/compare under Wine):
//   display N        per-block display work (progress text, two repaints): median and p90 in µs
//   run PATH SIZE    a whole run through Button1Click; prints the write and read rate
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "bench/texts.h"
#include "win32/application.h"
#include "win32/main_window.h"

namespace {

// Serves the queue until the window has painted, so the blocks are drawn on a shown window.
void ShowAndSettle(TForm1& form) {
  form.Show(SW_SHOWNORMAL);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

int DisplayCost(TForm1& form, int iterations) {
  ShowAndSettle(form);
  std::vector<double> micros;
  const std::string ofSize = " MByte von " + durchsatz::IntegerText(iterations) + " MByte";
  for (int block = 0; block < iterations; ++block) {
    const auto start = std::chrono::steady_clock::now();
    form.SetStatusText(durchsatz::StatusLine::Write,
                       "Schreibe " + durchsatz::IntegerText(block) + ofSize);
    form.RepaintStatus(durchsatz::StatusLine::Write);
    form.RepaintStatus(durchsatz::StatusLine::Read);
    const auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("%.1f %.1f\n", micros[micros.size() / 2], micros[micros.size() * 9 / 10]);
  return 0;
}

double RateOf(HWND line) {
  char text[512] = {};
  GetWindowTextA(line, text, sizeof text);
  static const std::regex rate("Rate : *(-?[0-9.]+)MByte/s");
  std::cmatch match;
  return std::regex_search(text, match, rate) ? std::atof(match[1].str().c_str()) : -1;
}

int Run(TForm1& form, const char* path, const char* size) {
  ShowAndSettle(form);
  SetWindowTextA(form.Edit1, path);
  SetWindowTextA(form.Edit2, size);
  form.Button1Click();
  std::printf("%.3f %.3f\n", RateOf(form.Label1.Handle()), RateOf(form.Label2.Handle()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  durchsatz::LoadRegionalTimeSettings();
  TApplication application(GetModuleHandleA(nullptr));
  TForm1 form(application);
  if (mode == "display" && argc == 3) return DisplayCost(form, std::atoi(argv[2]));
  if (mode == "run" && argc == 4) return Run(form, argv[2], argv[3]);
  std::fprintf(stderr, "Aufruf: %s display N | run DATEI GRÖSSE\n", argv[0]);
  return 2;
}
