// --follow --html FILE: the report rewritten whole while the logs are
// followed, at most once per refresh after a new session, by a thread of
// its own so that the listing never waits for the disk; when the run ends,
// once more, no longer live.
#ifndef KYV_TOOLS_LISTER_LIVE_LIVE_FILE_H
#define KYV_TOOLS_LISTER_LIVE_LIVE_FILE_H

#include <functional>
#include <memory>
#include <string>

#include "lister/common/sink.h"
#include "lister/reports/html_report.h"

namespace kyv_lister {

// The pace of the live file when --refresh does not give one: a page that
// reloads every 5 s keeps up with calls that last minutes, and a large
// report is not redrawn every second.
inline constexpr int kDefaultRefreshSeconds = 5;
inline constexpr int kMaxRefreshSeconds = 3600;

// Puts a document where it belongs; false with *reason when it cannot.
using PageWriter =
    std::function<bool(const std::string &document, std::string *reason)>;

// Draws the report's document and writes it: once at the start, then at
// most once per refresh_seconds after a session, and at Finish() a last
// time, no longer live. zone and scope as for MakeHtmlPage; context, when
// not null, is copied at each session (the run may fill it as it goes, on
// its own thread). A write that fails is tried again at the next session;
// the last write's failure is kept in *error (empty when it succeeded).
// pushed: the page is updated in place where it is shown (a served page),
// not reloaded. REQUIRES: refresh_seconds >= 1.
std::unique_ptr<SessionSink> MakeLivePage(TimeZone zone,
                                          const std::string &scope,
                                          const ReportContext *context,
                                          int refresh_seconds, PageWriter write,
                                          std::string *error,
                                          bool pushed = false);

// The live page written to path with ReplaceFileWhole.
PageWriter WriteToFile(const std::string &path);

}  // namespace kyv_lister

#endif
