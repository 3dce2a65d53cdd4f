// A run that lists the history alone (--db without a log).
#ifndef KYV_TOOLS_LISTER_COMMAND_HISTORY_ALONE_H
#define KYV_TOOLS_LISTER_COMMAND_HISTORY_ALONE_H

#include "lister/command/run_output.h"
#include "lister/common/settings.h"

namespace kyv_lister {

// --db without a log: the sessions of the database alone, through the same
// filters and reports. The library is needed only for the stamps of a
// history of version 1; without it such a history is refused.
int ListHistory(const Streams &io, const Settings &settings);

}  // namespace kyv_lister

#endif
