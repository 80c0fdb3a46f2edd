#pragma once

#include <vector>

#include "chart/chart_model.h"

namespace durchsatz {

// The phase's curve in spans of about a `spans`th of its clock, each rate the span's blocks
// over its seconds. Spans of time, not of blocks: a bunch of blocks that the kernel had read
// ahead then counts for the short time it took, so the line's level is the rate the phase
// really had, and the finer rates within a span (runs of a few blocks) only widen the band.
// A span also ends after twice its share of the blocks, or the fast start of a medium that
// slows down would vanish into one span. `seconds` holds each block's completion time.
std::vector<ChartPoint> SeriesPoints(const std::vector<double>& seconds, int spans);

}  // namespace durchsatz
