#pragma once

#include <optional>
#include <string>

#include "history/record.h"
#include "history/store.h"
#include "toolbox/compare_page.h"

namespace durchsatz::toolbox {

// A kept record as the comparison page shows it; std::nullopt where the record names no
// date. Its figures are those the history compares; its curves are what the record tells of
// them: each phase at its rate, and where the rate fell for good, the rates before and after
// that place.
std::optional<ListedRun> ListedRunOf(const history::Json& record);

// The page's runs from a history: read anew each time, forgotten and compared by the
// history's own rules.
class HistoryRuns : public KeptRunSource {
 public:
  explicit HistoryRuns(history::History history) : history_(std::move(history)) {}

  std::vector<ListedRun> Read(std::vector<std::string>& notes) override;
  std::string Forget(const std::string& id) override;
  std::vector<std::string> Compare(const std::string& firstId,
                                   const std::string& secondId) override;

 private:
  history::History history_;
  std::vector<history::KeptRun> kept_;  // as last read
};

}  // namespace durchsatz::toolbox
