// The listing: one line per session as text, CSV or JSON, and the summary
// after the text.
#ifndef KYV_TOOLS_LISTER_REPORTS_LISTING_H
#define KYV_TOOLS_LISTER_REPORTS_LISTING_H

#include <cstdio>
#include <memory>
#include <string>

#include "lister/common/settings.h"
#include "lister/common/sink.h"
#include "lister/common/wall_clock.h"

namespace kyv_lister {

// A listing's lines are written in blocks: a message that follows them
// waits for Flush(). Finish() (or its end) writes the rest.
class Listing : public SessionSink {
 public:
  // Writes the lines taken so far to the stream.
  virtual void Flush() = 0;
};

// A listing in the given format, written to out, its times on the zone's
// clock (--local); as text, with the summary of its sessions after them
// unless summary is false. line_by_line: each line written as it is taken
// (a followed log's).
std::unique_ptr<Listing> MakeListing(Format format, std::FILE *out,
                                     TimeZone zone = TimeZone::kUtc,
                                     bool summary = true,
                                     bool line_by_line = false);

// The text listing's summary alone, after an empty line and heading (one
// line of plain text): the summary of other sessions than those listed
// (a history's).
std::unique_ptr<SessionSink> MakeListingSummary(std::FILE *out,
                                                const std::string &heading);

}  // namespace kyv_lister

#endif
