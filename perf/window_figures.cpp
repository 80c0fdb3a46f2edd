/*
 * Measures in microseconds what a run's status display costs, and reads the rate back out of a
 * result line. One figure comes from a tight loop of display work alone. The other sends ReadPass
 * over the same file twice, first without a window for the plain read times and then with one, and
 * compares medians, so that a few slow blocks do not move the result.
 */
#include "perf/window_figures.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <regex>
#include <vector>

#include "bench/test_file.h"
#include "bench/texts.h"

namespace durchsatz::perf {
namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::micro>(end - start).count();
}

// Takes its own copy, so sorting leaves the caller's order alone. It needs at least one value;
// with an even count it gives the upper of the two middle ones, for four values the one at index
// 2.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Reads the file block by block; with a window, each block's display goes first. Fills the
// display's and the read's times per block.
void ReadPass(Display* window, const std::string& path, int blocks, std::vector<double>& shown,
              std::vector<double>& read) {
  std::vector<std::byte> buffer(kBlockBytes);
  TTestFile file;
  TestFileSetPath(file, path);
  TestFileOpen(file, 1);
  CheckIoError();
  for (int block = 0; block < blocks; ++block) {
    const auto start = Clock::now();
    // Without a window the two clock readings follow each other directly, so the display times of
    // that pass are close to zero and the caller drops them.
    if (window != nullptr) {
      window->SetStatusText(Phase::Read, "Lese " + IntegerText(block) + "MByte");
      window->RepaintStatus(Phase::Write);
      window->RepaintStatus(Phase::Read);
    }
    const auto between = Clock::now();
    TestFileRead(file, buffer.data(), kBlockBytes);
    CheckIoError();
    const auto end = Clock::now();
    shown.push_back(Micros(start, between));
    read.push_back(Micros(between, end));
  }
  TestFileClose(file);
  CheckIoError();
}

}  // namespace

void PrintDisplayCost(Display& window, int iterations) {
  std::vector<double> micros;
  const std::string ofSize = " MByte von " + IntegerText(iterations) + " MByte";
  for (int block = 0; block < iterations; ++block) {
    const auto start = std::chrono::steady_clock::now();
    window.SetStatusText(Phase::Write, "Schreibe " + IntegerText(block) + ofSize);
    window.RepaintStatus(Phase::Write);
    window.RepaintStatus(Phase::Read);
    const auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  // In the sorted list 100 iterations give the values at index 50 and 90; at least one iteration
  // is needed.
  std::printf("%.1f %.1f\n", micros[micros.size() / 2], micros[micros.size() * 9 / 10]);
}

void PrintDisplayCostWhileReading(Display& window, const std::string& path, int blocks) {
  std::vector<double> none;
  std::vector<double> alone;
  ReadPass(nullptr, path, blocks, none, alone);
  std::vector<double> shown;
  std::vector<double> read;
  ReadPass(&window, path, blocks, shown, read);
  std::printf("%.1f %.1f %.1f\n", Median(shown), Median(alone), Median(read));
}

double RateOf(const std::string& line) {
  // Static, so that the pattern is built on the first call only. The group takes the number
  // without the spaces that pad it.
  static const std::regex rate("Rate : *(-?[0-9.]+)MByte/s");
  std::smatch match;
  return std::regex_search(line, match, rate) ? std::stod(match[1]) : -1;
}

}  // namespace durchsatz::perf
