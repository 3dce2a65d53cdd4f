// Alerts a scheduled job can act on: conditions (--alert) checked once the
// run's sessions are all in, against the moment the run was made. Each
// condition that holds is one line on standard output:
//   ALERT silent remote=2:5020/1@fidonet last=2026-09-30T18:02:11Z for=92d5h
//   limit=30d ALERT silent remote=2:5020/9 last=never limit=30d ALERT
//   no-session last=2026-12-30T06:00:02Z for=1d2h limit=1d ALERT online-day
//   period=2026-12-31 online=4h12m limit=4h
#ifndef KYV_TOOLS_LISTER_REPORTS_ALERTS_H
#define KYV_TOOLS_LISTER_REPORTS_ALERTS_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lister/common/settings.h"
#include "lister/common/sink.h"
#include "lister/common/wall_clock.h"

namespace kyv_lister {

// Reads "silent:SPAN", "silent:SPAN:REMOTE", "no-session:SPAN",
// "online-day:SPAN", "online-week:SPAN" or "online-month:SPAN" (a span as
// ParseSpan reads it). False for any other text.
bool ParseAlertCondition(std::string_view text, AlertCondition *condition);

// Checks the conditions over the sessions it takes; at Finish() writes a
// line to out for each that holds and adds their count to *fired. now: the
// run's moment, UTC; the online periods are those that hold it on the
// zone's clock (on the log's own clock, now is read with the offset of the
// latest session).
std::unique_ptr<SessionSink> MakeAlertCheck(
    const std::vector<AlertCondition> &conditions, TimeZone zone, int64_t now,
    std::FILE *out, std::size_t *fired);

}  // namespace kyv_lister

#endif
