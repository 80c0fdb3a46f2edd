#pragma once

#include <cstdio>
#include <string>

#include "bench/run.h"

namespace durchsatz {

// The two status lines on a terminal: redrawn in place on every repaint when live, otherwise
// kept until the run has ended and printed then.
class ConsoleDisplay : public Display {
 public:
  ConsoleDisplay(std::string path, std::string size, std::FILE* out, bool live);

  std::string PathText() override;
  std::string SizeText() override;
  void SetSizeText(const std::string& text) override;
  void SetStatusText(StatusLine line, const std::string& text) override;
  void RepaintStatus(StatusLine line) override;

  // Leaves both lines on the output, the cursor below them; the next run draws below.
  void Finish();

  std::string& Text(StatusLine line);

 private:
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
