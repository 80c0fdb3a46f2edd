// Measures the native window's share of a run (run by perf/compare under Wine):
//   display N        per-block display work (progress text, two repaints): median and p90 in µs
//   run PATH SIZE    a whole run through Button1Click; prints the write and read rate
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/texts.h"
#include "perf/window_figures.h"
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
  durchsatz::perf::PrintDisplayCost(form.Behaviour, iterations);
  return 0;
}

double RateOf(HWND line) {
  char text[512] = {};
  GetWindowTextA(line, text, sizeof text);
  return durchsatz::perf::RateOf(text);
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
