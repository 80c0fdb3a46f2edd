/*
 * Picks the way of redrawing from the system's answers, and passes text to a C stream whose write
 * errors surface only at the flush.
 */
#include "session/os/console.h"

namespace durchsatz::session_os {

LiveLines LiveLinesFor(const StreamAnswers& answers) {
  if (!answers.Console) return LiveLines::None;
  return answers.EscapeMode && answers.ObeysEscapes ? LiveLines::Escapes
                                                    : LiveLines::CarriageReturn;
}

void StreamOutput::Write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream_);
}

// The stream's error flag stays set, so an earlier failed write still counts after a successful
// flush.
bool StreamOutput::Flush() { return std::fflush(stream_) == 0 && std::ferror(stream_) == 0; }

}  // namespace durchsatz::session_os
