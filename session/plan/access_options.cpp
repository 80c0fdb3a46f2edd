#include "session/plan/access_options.h"

#include <string>

#include "bench/block_size.h"
#include "session/plan/option_table.h"

namespace durchsatz {
namespace {

std::string Quoted(std::string_view text) { return "„" + std::string(text) + "“"; }

// The first option the profile sets itself that the call gives as well; empty when none.
std::string ClashWithProfile(const TestPlan& plan) {
  if (plan.RandomAccess) return "--access";
  if (plan.BlockGiven) return "--block";
  if (plan.Threads != kThreadsLimit.Default) return "--threads";
  if (plan.MixReadPercent >= 0) return "--mix";
  if (plan.QueueDepth != kQueueLimit.Default) return "--queue";
  return "";
}

// The first option that only the run once over the file in 1 MiB blocks knows.
std::string OnlyForWholeFileRun(const TestPlan& plan) {
  if (plan.Verify) return "--verify";
  if (plan.RandomData) return "--data";
  if (plan.RunsGiven && !plan.Profile) return "--runs";
  if (plan.Sync) return "--sync";
  return "";
}

// What the options of the cache and the profile's passes say against each other.
std::string CheckProfileOptions(const TestPlan& plan) {
  if (plan.CacheAsked && plan.Direct) return "„--cache“ und „--direct“ schließen einander aus.";
  if (plan.Best && !plan.Profile) return "„--best“ gilt nur mit „--profile“.";
  if (plan.Profile && plan.RunsGiven &&
      (plan.Runs < kProfileRunsLimit.Least || plan.Runs > kProfileRunsLimit.Most)) {
    return "„--runs“ erwartet mit „--profile“ eine Anzahl von " + RangeText(kProfileRunsLimit) +
           ", nicht „" + std::to_string(plan.Runs) + "“.";
  }
  return "";
}

// What the profile does where the call says nothing: its size and passes, and past the cache,
// as the peers measure a drive, since through it the table would show the memory.
void TakeProfileDefaults(TestPlan& plan) {
  if (!plan.SizeGiven) {
    plan.Size = kProfileBlocks;
    plan.SizeText = std::to_string(kProfileBlocks);
  }
  if (!plan.RunsGiven) plan.Runs = kProfileRunsLimit.Default;
  if (!plan.CacheAsked) plan.Direct = true;
}

}  // namespace

std::string CheckAccessOptions(TestPlan& plan) {
  if (std::string error = CheckProfileOptions(plan); !error.empty()) return error;
  if (!WantsTimedPhases(plan)) return "";
  std::string error;
  if (const std::string clash = ClashWithProfile(plan); plan.Profile && !clash.empty()) {
    error = "„--profile“ legt Zugriff, Blockgröße, Anfragen und Threads selbst fest; " +
            Quoted(clash) + " passt nicht dazu.";
  } else if (const std::string other = OnlyForWholeFileRun(plan); !other.empty()) {
    error = Quoted(other) +
            " gilt nur für den Lauf einmal über die Datei in Blöcken zu "
            "1 MByte, nicht mit „--access random“, „--block“, „--threads“, "
            "„--seconds“, „--mix“ oder „--profile“.";
  } else if (!BuffersFit(plan.Threads, plan.QueueDepth, plan.BlockBytes)) {
    error = "--threads × --queue × --block ergibt mehr als " +
            std::to_string(kMaxBufferBytes / kBlockBytes) + " MByte Puffer.";
  } else if (!plan.SizeIsFreeSpace && plan.SizeGiven &&
             std::int64_t{plan.Size} * kBlockBytes < plan.BlockBytes) {
    error =
        "Die Testdatei (GRÖSSE " + plan.SizeText + " MByte) ist kleiner als ein Block (--block).";
  }
  if (plan.Profile) TakeProfileDefaults(plan);
  return error;
}

bool BuffersFit(int threads, int queueDepth, std::int64_t blockBytes) {
  return std::int64_t{threads} * queueDepth * blockBytes <= kMaxBufferBytes;
}

bool WantsTimedPhases(const TestPlan& plan) {
  return plan.Profile || plan.RandomAccess || plan.BlockGiven || plan.Threads > 1 ||
         plan.SecondsGiven || plan.MixReadPercent >= 0;
}

}  // namespace durchsatz
