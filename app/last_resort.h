#pragma once

#include <exception>

namespace durchsatz {

// Reports a failure that came before the message loop ran ("Anwendungsfehler"): in a box when
// the application object exists, else on stderr. Returns the exit code, 1.
int ReportStartupFailure(const std::exception& failure);

}  // namespace durchsatz
