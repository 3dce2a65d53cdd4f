// Which sessions a run keeps: a range of start times, a direction, a remote.
// The filter sits in front of a sink and forwards the sessions it keeps.
#ifndef KYV_TOOLS_LISTER_REPORTS_FILTER_H
#define KYV_TOOLS_LISTER_REPORTS_FILTER_H

#include <memory>
#include <string_view>

#include "lister/common/session.h"
#include "lister/common/settings.h"
#include "lister/common/sink.h"

namespace kyv_lister {

// True when the filter keeps every session.
bool KeepsAll(const SessionFilter &filter);

// Whether a session's remote is the one wanted, or, for a word without
// "@", that word with a domain; the domain after "@" in any case.
bool RemoteMatches(std::string_view wanted, std::string_view remote);

// A session without a start time is kept by no date bound.
bool Keeps(const SessionFilter &filter, const Session &session);

// Forwards to sink the sessions that the filter keeps.
std::unique_ptr<SessionSink> MakeFilter(const SessionFilter &filter,
                                        std::unique_ptr<SessionSink> sink);

}  // namespace kyv_lister

#endif
