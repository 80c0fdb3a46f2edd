#pragma once

#include <vector>

#include "chart/chart_model.h"

namespace durchsatz {

// The phase's curve in spans of about a `spans`th of its clock, each rate the span's blocks
// over its seconds. Spans of time, not of blocks: a bunch of blocks that the kernel had read
// ahead then counts for the short time it took, so the line's level is the rate the phase
// really had. A span also ends after twice its share of the blocks, or the fast start of a
// medium that slows down would vanish into one span; less than half a span left at the end
// joins the span before it. The band spans the middle eight tenths of the finer rates inside
// a span, each over an eighth of its time, so that neither a bunch nor one slow block
// stretches it. `seconds` holds each block's completion time.
std::vector<ChartPoint> SeriesPoints(const std::vector<double>& seconds, int spans);

}  // namespace durchsatz
