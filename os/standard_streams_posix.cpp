#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/standard_streams.h"

namespace durchsatz::os {

void OpenMissingStandardStreams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open by now, so the new descriptor takes the number that is missing.
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing > stream) {
      dup2(nothing, stream);
      close(nothing);
    }
  }
}

}  // namespace durchsatz::os
