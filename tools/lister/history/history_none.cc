// The history in a build without SQLite: --db is refused.
#include "lister/history/history.h"

namespace kyv_lister {

const bool kHistoryBuilt = false;
const char kHistoryHelpNote[] =
    "\nThis lister was built without SQLite, so it has no --db.\n";

HistoryStatus OpenHistory(const std::string &, HistoryMode,
                          const HistoryLimits &, std::unique_ptr<History> *,
                          std::string *error) {
  *error = "this lister was built without SQLite, so it has no --db";
  return HistoryStatus::kFailed;
}

}  // namespace kyv_lister
