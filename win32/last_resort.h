#pragma once

#include <exception>

// Reports a failure that came before the message loop ran, in a task-modal box captioned
// "Anwendungsfehler" with no owner. Returns the exit code, 1.
int ReportStartupFailure(const std::exception& failure);
