#pragma once

// Standard input, output and errors are the program's only by inheritance: a caller may have
// closed them (`>&-`). Called first thing at start, so that no file the program opens later
// takes their place and receives its console lines.
namespace durchsatz::os {

// Opens each of the three that is missing on the null device, read-only: output to a stream
// that was closed fails as before (the command line reports it by its exit code), and
// nothing else of ours can land there.
void OpenMissingStandardStreams();

}  // namespace durchsatz::os
