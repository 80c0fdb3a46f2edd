#pragma once

namespace durchsatz::session_os {

// For the handler of a second stop: calls `remove` with each temporary name that
// RemoveOnImmediateEnd keeps. Reads only fixed storage, filled before the handler can run, so
// that it is async-signal-safe where `remove` is.
void RemoveKeptTemporaries(void (*remove)(const char* path));

}  // namespace durchsatz::session_os
