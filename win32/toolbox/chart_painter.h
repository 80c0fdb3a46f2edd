#pragma once

#include <windows.h>

#include "chart/chart_model.h"

// The run's chart drawn with GDI into `area` of the device context: it only maps the model's
// numbers to pixels. Text in `font`; lines and gaps grow with `dpi`, so that the picture keeps
// its proportions on a dense screen.
void PaintChart(HDC dc, const RECT& area, const durchsatz::ChartModel& chart, HFONT font, UINT dpi);
