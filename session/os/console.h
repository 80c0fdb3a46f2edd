#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

// Standard output and standard error as the command line writes its texts to them: bytes for
// a pipe, a file or a terminal; UTF-16 for a Windows console, which would show UTF-8 bytes in
// its own code page.
namespace durchsatz::session_os {

// How standard output redraws the live status lines.
enum class LiveLines {
  None,            // a pipe or a file: each line once, when it is final
  Escapes,         // a terminal that obeys escape sequences: both lines redrawn in place
  CarriageReturn,  // a console that shows escape sequences as text: the running line alone,
                   // written again over itself after a carriage return
};

// What the system said of standard output when asked at start.
struct StreamAnswers {
  bool Console = false;       // a terminal or a console, not a pipe or a file
  bool EscapeMode = false;    // it took the mode that has it obey escape sequences
  bool ObeysEscapes = false;  // and one written to it moved no cursor
};
LiveLines LiveLinesFor(const StreamAnswers& answers);

// The texts of one standard stream, in UTF-8 as the program makes them.
class TextOutput {
 public:
  virtual ~TextOutput() = default;
  virtual void Write(std::string_view text) = 0;
  // Hands on what is buffered; false once anything written has not arrived.
  virtual bool Flush() = 0;
};

// A C stream, which takes the bytes as they are.
class StreamOutput final : public TextOutput {
 public:
  explicit StreamOutput(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view text) override;
  bool Flush() override;

 private:
  std::FILE* stream_;
};

struct StandardOutputs {
  std::unique_ptr<TextOutput> Out;
  std::unique_ptr<TextOutput> Err;
  LiveLines Live = LiveLines::None;  // of standard output
};

// Asks once, at start. A console's mode that is changed here is given back when the program
// ends, since the console belongs to whoever started it.
StandardOutputs OpenStandardOutputs();

}  // namespace durchsatz::session_os
