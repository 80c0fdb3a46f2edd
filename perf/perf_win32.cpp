// Measures the native window's share of a run (run by perf/compare under Wine):
//   display N        per-block display work (progress text, two repaints): median and p90 in µs
//   run PATH SIZE    a whole run through Button1Click; prints the write and read rate
//   profile PATH SIZE SECONDS  the extended window's profile, one pass of the Standard preset,
//                    started by "Alle starten"; prints a line per row with the list's cells
//                    ("NAME read MIB_PER_S IOPS write MIB_PER_S IOPS") and then "cpu SECONDS"
//                    (the process's user and kernel time during the run)
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/texts.h"
#include "perf/window_figures.h"
#include "win32/application.h"
#include "win32/main_window.h"
#include "win32/toolbox/toolbox_window.h"
#include "win32/toolbox/wide_text.h"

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

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto seconds = [](const FILETIME& time) {
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                               time.dwLowDateTime) /
           1e7;
  };
  return seconds(kernel) + seconds(user);
}

// Serves the window's queue until `done` or the window is gone.
template <typename Done>
void ServeUntil(Done done) {
  MSG message;
  while (!done()) {
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::string CellText(HWND list, int row, int column) {
  wchar_t text[256] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 256;
  SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return Utf8Text(text);
}

// A German figure of the list ("4.058,0") as a number; 0 for a cell without one.
double CellNumber(HWND list, int row, int column) {
  std::string text;
  for (char c : CellText(list, row, column)) {
    if (c == ',')
      text += '.';
    else if (c != '.')
      text += c;
  }
  return std::atof(text.c_str());
}

int ColumnOf(HWND list, const std::wstring& head) {
  const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int column = 0; column < columns; ++column) {
    wchar_t text[128] = {};
    LVCOLUMNW entry{};
    entry.mask = LVCF_TEXT;
    entry.pszText = text;
    entry.cchTextMax = 128;
    SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&entry));
    if (head == text) return column;
  }
  return -1;
}

int Profile(HINSTANCE instance, const char* path, const char* size, const char* seconds) {
  using durchsatz::toolbox::ProfileControl;
  ToolboxWindow window(instance, "");
  ShowWindow(window.Handle(), SW_SHOWNORMAL);
  SetWindowTextW(window.ControlWindow(durchsatz::toolbox::Control::File), WideText(path).c_str());
  SetWindowTextA(window.ProfileControlWindow(ProfileControl::TestSize), size);
  SetWindowTextA(window.ProfileControlWindow(ProfileControl::Seconds), seconds);
  SetWindowTextA(window.ProfileControlWindow(ProfileControl::Passes), "1");
  const HWND start = window.ProfileControlWindow(ProfileControl::StartAll);
  const double before = CpuSeconds();
  SendMessageW(start, BM_CLICK, 0, 0);
  if (IsWindowEnabled(start)) return 1;
  ServeUntil([&] { return IsWindowEnabled(start) != FALSE; });
  const double cpu = CpuSeconds() - before;
  const HWND list = window.ProfileControlWindow(ProfileControl::Table);
  const int columns[] = {ColumnOf(list, L"Lesen MiB/s"), ColumnOf(list, L"Lesen IOPS"),
                         ColumnOf(list, L"Schreiben MiB/s"), ColumnOf(list, L"Schreiben IOPS")};
  for (int column : columns) {
    if (column < 0) return 1;
  }
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    std::printf("%s read %.1f %.0f write %.1f %.0f\n", CellText(list, row, 0).c_str(),
                CellNumber(list, row, columns[0]), CellNumber(list, row, columns[1]),
                CellNumber(list, row, columns[2]), CellNumber(list, row, columns[3]));
  }
  std::printf("cpu %.3f\n", cpu);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  durchsatz::LoadRegionalTimeSettings();
  if (mode == "profile" && argc == 5) {
    return Profile(GetModuleHandleA(nullptr), argv[2], argv[3], argv[4]);
  }
  TApplication application(GetModuleHandleA(nullptr));
  TForm1 form(application);
  if (mode == "display" && argc == 3) return DisplayCost(form, std::atoi(argv[2]));
  if (mode == "run" && argc == 4) return Run(form, argv[2], argv[3]);
  std::fprintf(stderr, "Aufruf: %s display N | run DATEI GRÖSSE | profile DATEI GRÖSSE SEKUNDEN\n",
               argv[0]);
  return 2;
}
