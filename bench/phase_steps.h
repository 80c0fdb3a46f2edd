#pragma once

#include <cstdint>
#include <functional>

#include "bench/phase_span.h"
#include "bench/run.h"

namespace durchsatz {

// The steps around a phase's blocks that every run of the two phases takes as the window's run
// does, so that the window's, the queued and the layered runs show and measure alike.

// Sets the phase's line to the blocks done so far, "Schreibe 3 MByte von 10 MByte" or
// "Lese 3MByte", and repaints both lines.
void ShowBlockProgress(Display& display, Phase phase, std::int64_t done, std::int64_t size);

// Measures a phase of `blocks` between two stamps of the run's clock, tells `measured`, and
// sets the phase's line to its result. The write's line is repainted at once; the read's
// shows at the window's next ordinary paint, after the run has returned. A zero elapsed time
// raises as BlocksPerSecond does.
PhaseResult EndPhase(Display& display, Phase phase, std::int64_t blocks, double start, double end,
                     const std::function<void(const PhaseResult&)>& measured);
// The same for a phase measured through its span; its days are the span's elapsed time.
PhaseResult EndPhase(Display& display, Phase phase, std::int64_t blocks, const PhaseSpan& span,
                     const std::function<void(const PhaseResult&)>& measured);

}  // namespace durchsatz
