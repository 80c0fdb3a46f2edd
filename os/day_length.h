#pragma once

namespace durchsatz {

// Time stamps count days; durations are shown and divided in seconds. The system layer's
// steady clock counts in days too, so the length of a day sits here, below the core.
inline constexpr int kSecondsPerDay = 86400;
inline constexpr int kMillisecondsPerDay = kSecondsPerDay * 1000;

}  // namespace durchsatz
