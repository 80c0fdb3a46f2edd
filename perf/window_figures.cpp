#include "perf/window_figures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <vector>

#include "bench/texts.h"

namespace durchsatz::perf {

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
  std::printf("%.1f %.1f\n", micros[micros.size() / 2], micros[micros.size() * 9 / 10]);
}

double RateOf(const std::string& line) {
  static const std::regex rate("Rate : *(-?[0-9.]+)MByte/s");
  std::smatch match;
  return std::regex_search(line, match, rate) ? std::stod(match[1]) : -1;
}

}  // namespace durchsatz::perf
