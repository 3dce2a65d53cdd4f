// The listing: one line per session as text, CSV or JSON, and the summary
// after the text.
#ifndef KYV_TOOLS_LISTER_REPORTS_LISTING_H
#define KYV_TOOLS_LISTER_REPORTS_LISTING_H

#include <cstdio>
#include <memory>

#include "lister/common/settings.h"
#include "lister/common/sink.h"
#include "lister/common/wall_clock.h"

namespace kyv_lister {

// A listing in the given format, written to out, its times on the zone's
// clock (--local).
std::unique_ptr<SessionSink> MakeListing(Format format, std::FILE *out,
                                         TimeZone zone = TimeZone::kUtc);

}  // namespace kyv_lister

#endif
