// Which sessions a run keeps: a range of start times, a direction, a remote.
// The filter sits in front of a report and forwards the sessions it keeps.
#ifndef KYV_TOOLS_LISTER_FILTER_H
#define KYV_TOOLS_LISTER_FILTER_H

#include <memory>
#include <string>

#include "Kyv_Quenrix.h"
#include "lister/report.h"
#include "lister/report_options.h"
#include "lister/wall_clock.h"

namespace kyv_lister {

// True when the filter keeps every session.
bool KeepsAll(const SessionFilter &filter);

// A session without a start time is kept by no date bound.
bool Keeps(const SessionFilter &filter, const SessionRecord &record);

// Reads "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS". A day alone stands for its
// first second, or with last_second for its last (whole days, inclusive).
// False for any other text or an impossible date or time.
bool ParseWallTime(const char *text, bool last_second, WallSeconds *wall);

// Reads "in" or "out" as the record's 'I' or 'O'.
bool ParseDirection(const char *text, char *direction);

// Forwards to report the sessions that the filter keeps.
std::unique_ptr<Report> MakeFilteredReport(const SessionFilter &filter,
                                           std::unique_ptr<Report> report);

}  // namespace kyv_lister

#endif
