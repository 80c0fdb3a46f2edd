/*
 * Writes a phase's status line, first as a running count of blocks, then as its measured result.
 * Both EndPhase forms reduce their times to elapsed days and share EndPhaseAfter, so rate,
 * callback and text are made alike.
 */
#include "bench/phase_steps.h"

#include <string>

#include "bench/texts.h"

namespace durchsatz {

void ShowBlockProgress(Display& display, Phase phase, std::int64_t done, std::int64_t size) {
  // A block is one MByte, so the block count serves unchanged as the MByte figure.
  const std::string count = IntegerText(static_cast<std::int32_t>(done));
  display.SetStatusText(phase, phase == Phase::Write
                                   ? "Schreibe " + count + " MByte von " +
                                         IntegerText(static_cast<std::int32_t>(size)) + " MByte"
                                   : "Lese " + count + "MByte");
  display.RepaintStatus(Phase::Write);
  display.RepaintStatus(Phase::Read);
}

namespace {

PhaseResult EndPhaseAfter(Display& display, Phase phase, std::int64_t blocks, double elapsedDays,
                          const std::function<void(const PhaseResult&)>& measured) {
  // The rate is computed first: if it raises on a zero time, neither the callback nor the status
  // line has seen a result.
  const PhaseResult result{phase, elapsedDays, BlocksPerSecond(blocks, elapsedDays)};
  // An empty function means nobody listens; calling it would throw.
  if (measured) measured(result);
  if (phase == Phase::Write) {
    display.SetStatusText(Phase::Write, PhaseResultText("Dauer Schreiben: ", result));
    display.RepaintStatus(Phase::Write);
  } else {
    display.SetStatusText(Phase::Read, PhaseResultText("Dauer Lesen: ", result));
  }
  return result;
}

}  // namespace

PhaseResult EndPhase(Display& display, Phase phase, std::int64_t blocks, double start, double end,
                     const std::function<void(const PhaseResult&)>& measured) {
  return EndPhaseAfter(display, phase, blocks, end - start, measured);
}

PhaseResult EndPhase(Display& display, Phase phase, std::int64_t blocks, const PhaseSpan& span,
                     const std::function<void(const PhaseResult&)>& measured) {
  // The span counts nanoseconds, the rate needs days: 86.4 seconds become 0.001.
  return EndPhaseAfter(display, phase, blocks, span.Elapsed().Days(), measured);
}

}  // namespace durchsatz
