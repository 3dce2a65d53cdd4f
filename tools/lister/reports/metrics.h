// The run's totals for monitoring, in the OpenMetrics text format, as
// node_exporter's textfile collector reads them: sessions and time online
// by direction, the start of the latest session, and of each remote's.
// Every family is a gauge: a log that the mail program trims holds fewer
// sessions the next day.
#ifndef KYV_TOOLS_LISTER_REPORTS_METRICS_H
#define KYV_TOOLS_LISTER_REPORTS_METRICS_H

#include <memory>
#include <string>
#include <string_view>

#include "lister/common/sink.h"

namespace kyv_lister {

// The first line of every metrics file this lister writes: the mark by
// which a later run knows the file for its own.
inline constexpr char kMetricsMark[] =
    "# HELP quenrix_sessions Sessions that quenrix-sessions read, by "
    "direction.\n";

// A label value: backslash, double quote and line feed escaped, a byte
// that is not valid UTF-8 as U+FFFD (the format's text is UTF-8).
std::string EscapeForMetricLabel(std::string_view s);

// The metrics, put whole at path when the sessions are done, as the HTML
// report is (ReplaceFileWhole). When the file cannot be written, *error
// gets a one-line message with the system's reason.
std::unique_ptr<SessionSink> MakeMetricsFile(const std::string &path,
                                             std::string *error);

// The text alone, for tests: left in *text at Finish().
std::unique_ptr<SessionSink> MakeMetricsText(std::string *text);

}  // namespace kyv_lister

#endif
