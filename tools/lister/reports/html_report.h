// A report to look at: one self-contained HTML file with the summary, inline
// SVG charts (time online and sessions per day, and per week and month, or
// year, over a longer span; calls by hour of day; the remotes with the most
// sessions) and the totals tables under them. It has no script, loads
// nothing, fits a phone's width and prints; no chart has more than 106 bars
// and no table more than about a hundred rows, so the page stays small
// (well under 2 MiB) whatever the span and however many remotes.
#ifndef KYV_TOOLS_LISTER_REPORTS_HTML_REPORT_H
#define KYV_TOOLS_LISTER_REPORTS_HTML_REPORT_H

#include <cstdint>
#include <memory>
#include <string>

#include "lister/common/sink.h"
#include "lister/common/wall_clock.h"
#include "lister/reports/report_context.h"

namespace kyv_lister {

// The mark each report carries in its head, by which a later run knows the
// file for one of its own and may replace it.
inline constexpr char kHtmlReportMark[] =
    "<meta name=\"generator\" content=\"quenrix-sessions\">";
// How the reports of earlier listers, made before the mark, begin.
inline constexpr char kEarlierHtmlReportHead[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, "
    "initial-scale=1\">\n<title>Quenrix sessions</title>\n";

// The report, put whole at path when the sessions are done (see
// ReplaceFileWhole), so that a run or a write that fails leaves an earlier
// report as it was. scope is a line of plain text under the title (the
// filters, say). context, when not null, says when and from what the report
// is made; it is read at Finish(), so it must live until then and may be
// filled as the run goes. When the file cannot be written, *error gets a
// one-line message with the system's reason; it stays empty otherwise.
std::unique_ptr<SessionSink> MakeHtmlReport(const std::string &path,
                                            TimeZone zone,
                                            const std::string &scope,
                                            const ReportContext *context,
                                            std::string *error);

// How a page drawn while the run goes on says so: its last line tells when
// it was made and whether it is live; a live page reloads itself (a meta
// refresh, no script) at the pace it is rewritten.
struct PageState {
  bool live = false;
  // A live page that is updated in place by the server (Server-Sent
  // Events) rather than reloaded.
  bool pushed = false;
  int refresh_seconds = 0;  // the pace, when live
  int64_t made_at = 0;      // UTC seconds
};

// The report as a page drawn whenever asked, for the live views.
class HtmlPage : public SessionSink {
 public:
  // The document of the sessions taken so far.
  virtual std::string Draw(const PageState &state) const = 0;
};

// scope and context as for MakeHtmlReport; Finish() does nothing.
std::unique_ptr<HtmlPage> MakeHtmlPage(TimeZone zone, const std::string &scope,
                                       const ReportContext *context);

// The document alone, for tests: the sessions it takes, then
// Finish(), leave it in *document.
std::unique_ptr<SessionSink> MakeHtmlDocument(TimeZone zone,
                                              const std::string &scope,
                                              const ReportContext *context,
                                              std::string *document);

}  // namespace kyv_lister

#endif
