#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "chart/chart_model.h"

// The chart above the lines, dark on white, the lines in a fixed-width font: drawn with GDI
// and encoded by the system's imaging component. The bytes of a PNG file, or empty where the
// system could not make one.
std::string ChartAndLinesPng(const durchsatz::ChartModel& chart,
                             const std::vector<std::string>& lines);
