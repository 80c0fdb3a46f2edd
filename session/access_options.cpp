#include "session/access_options.h"

#include <string>

namespace durchsatz {
namespace {

// Every worker holds a block per request in flight; beyond this the call is refused rather
// than the system's memory run out in the middle of a phase.
constexpr std::int64_t kMaxBufferBytes = std::int64_t{1} << 30;
constexpr std::int32_t kProfileBlocks = 1024;

std::string Quoted(std::string_view text) { return "„" + std::string(text) + "“"; }

// The first option the profile sets itself that the call gives as well; empty when none.
std::string ClashWithProfile(const CliOptions& options) {
  if (options.RandomAccess) return "--access";
  if (options.BlockGiven) return "--block";
  if (options.Threads != 1) return "--threads";
  if (options.MixReadPercent >= 0) return "--mix";
  if (options.QueueDepth != 1) return "--queue";
  return "";
}

// The first option that only the run once over the file in 1 MiB blocks knows.
std::string OnlyForWholeFileRun(const CliOptions& options) {
  if (options.Verify) return "--verify";
  if (options.RandomData) return "--data";
  if (options.RunsGiven) return "--runs";
  if (options.Sync) return "--sync";
  return "";
}

}  // namespace

void CheckAccessOptions(CliOptions& options) {
  if (!WantsTimedPhases(options)) return;
  if (const std::string clash = ClashWithProfile(options); options.Profile && !clash.empty()) {
    options.Error = "„--profile“ legt Zugriff, Blockgröße, Anfragen und Threads selbst fest; " +
                    Quoted(clash) + " passt nicht dazu.";
  } else if (const std::string other = OnlyForWholeFileRun(options); !other.empty()) {
    options.Error = Quoted(other) +
                    " gilt nur für den Lauf einmal über die Datei in Blöcken zu "
                    "1 MByte, nicht mit „--access random“, „--block“, „--threads“, "
                    "„--seconds“, „--mix“ oder „--profile“.";
  } else if (std::int64_t{options.Threads} * options.QueueDepth * options.BlockBytes >
             kMaxBufferBytes) {
    options.Error = "--threads × --queue × --block ergibt mehr als 1024 MByte Puffer.";
  } else if (!options.SizeIsFreeSpace && options.SizeGiven &&
             std::int64_t{options.Size} * 1048576 < options.BlockBytes) {
    options.Error = "Die Testdatei (GRÖSSE " + options.SizeText +
                    " MByte) ist kleiner als ein Block (--block).";
  }
  if (options.Profile && !options.SizeGiven) {
    options.Size = kProfileBlocks;
    options.SizeText = std::to_string(kProfileBlocks);
  }
}

bool WantsTimedPhases(const CliOptions& options) {
  return options.Profile || options.RandomAccess || options.BlockGiven || options.Threads > 1 ||
         options.SecondsGiven || options.MixReadPercent >= 0;
}

}  // namespace durchsatz
