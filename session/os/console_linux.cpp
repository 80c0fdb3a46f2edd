#include <unistd.h>

#include "session/os/console.h"

namespace durchsatz::session_os {

// A terminal shows what the locale says, and the texts are UTF-8 anyway; every terminal in
// use obeys the few escape sequences the live lines need.
StandardOutputs OpenStandardOutputs() {
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  return {std::make_unique<StreamOutput>(stdout), std::make_unique<StreamOutput>(stderr),
          LiveLinesFor({terminal, terminal, terminal})};
}

}  // namespace durchsatz::session_os
