#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/run.h"

namespace durchsatz::testing {

// Hands out the given stamps in seconds, in turn (write start, write end, read start, read
// end), and then one second more at every call.
inline std::function<double()> Clock(std::vector<double> seconds) {
  constexpr double kSecond = 1.0 / durchsatz::kSecondsPerDay;
  constexpr double kDay = 46371.0;  // 15 December 2026
  auto stamps = std::make_shared<std::deque<double>>(seconds.begin(), seconds.end());
  auto last = std::make_shared<double>(0);
  return [stamps, last] {
    if (stamps->empty()) {
      *last += 1;
    } else {
      *last = stamps->front();
      stamps->pop_front();
    }
    return kDay + *last * kSecond;
  };
}

// A display that records every call of the run in order; onText may act on the test file at
// the moment a text is set, to produce a fault between two steps of the run.
class RecordingDisplay : public Display {
 public:
  RecordingDisplay(std::string path, std::string size)
      : path_(std::move(path)), size_(std::move(size)) {}

  std::string PathText() override {
    calls.push_back("path?");
    return path_;
  }
  std::string SizeText() override {
    calls.push_back("size?");
    return size_;
  }
  void SetSizeText(const std::string& text) override {
    calls.push_back("size=" + text);
    size_ = text;
  }
  void SetStatusText(Phase line, const std::string& text) override {
    calls.push_back(Name(line) + "=" + text);
    (line == Phase::Write ? label1 : label2) = text;
    if (onText) onText(text);
  }
  void RepaintStatus(Phase line) override { calls.push_back("repaint " + Name(line)); }

  // Clock(seconds) that also notes every reading in calls, as "stamp" and what note() says
  // then, so that a test sees what lies inside a timed span and what outside.
  std::function<double()> StampingClock(std::vector<double> seconds,
                                        std::function<std::string()> note = nullptr) {
    return [this, clock = Clock(std::move(seconds)), note = std::move(note)] {
      calls.push_back(note ? "stamp " + note() : "stamp");
      return clock();
    };
  }

  std::vector<std::string> calls;
  std::string label1 = "Label1";
  std::string label2 = "Label2";
  std::function<void(const std::string&)> onText;
  std::string path_;
  std::string size_;

 private:
  static std::string Name(Phase line) { return line == Phase::Write ? "Label1" : "Label2"; }
};

}  // namespace durchsatz::testing
