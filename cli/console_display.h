#pragma once

#include <cstdio>
#include <string>

#include "bench/run.h"

namespace durchsatz {

// The two status lines on a terminal: redrawn in place on every repaint when live, otherwise
// kept until the run has ended and printed then. Every repaint is also where a run stops
// when the user interrupts it.
class ConsoleDisplay : public Display {
 public:
  ConsoleDisplay(std::string path, std::string size, std::FILE* out, bool live);

  std::string PathText() override;
  std::string SizeText() override;
  void SetSizeText(const std::string& text) override;
  void SetStatusText(Phase line, const std::string& text) override;
  void RepaintStatus(Phase line) override;

  // On a terminal, the line "Lauf 2 von 5" above the two status lines of a repeated test.
  void StartRun(int number, int total);
  // Leaves both lines on the output, the cursor below them; the next run draws below.
  void Finish();
  bool Live() const { return live_; }

 private:
  std::string& Text(Phase line);
  void ReserveLines();

  std::string path_;
  std::string size_;
  std::string writeText_;
  std::string readText_;
  std::FILE* out_;
  bool live_;
  bool linesShown_ = false;
};

}  // namespace durchsatz
