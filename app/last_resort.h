#pragma once

#include <exception>

namespace durchsatz {

// Throws when there is no display to show a window on, before Qt would abort for want of one.
void RequireDisplay();

// Reports a failure that came before the message loop ran ("Anwendungsfehler"): in a box when
// the application object exists, else on stderr. Returns the exit code, 1.
int ReportStartupFailure(const std::exception& failure);

}  // namespace durchsatz
