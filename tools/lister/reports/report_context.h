// What a report says about itself: when it was made, from which logs, and
// how their times were read. A plain value that the run fills as it goes;
// the reports only show it (as text from outside, escaped).
#ifndef KYV_TOOLS_LISTER_REPORTS_REPORT_CONTEXT_H
#define KYV_TOOLS_LISTER_REPORTS_REPORT_CONTEXT_H

#include <cstdint>
#include <string>
#include <vector>

namespace kyv_lister {

struct ReportSource {
  // The log as named on the command line, "standard input", or the
  // history a run without logs reads.
  std::string name;
  // How the years of its stamps were placed ("last line on 2026-03-31,
  // from the file's date"); empty when the run does not say.
  std::string anchor;
};

struct ReportContext {
  bool has_made_at = false;
  int64_t made_at = 0;  // UTC seconds: the run's clock, or a test's
  // The zone the times are read in, in words: "UTC", "local time (TZ=…)".
  std::string zone;
  std::vector<ReportSource> sources;  // in the order they were read
  // The history (--db) that the reports show whole, the sources added to
  // it; empty when they show the sources alone.
  std::string history;
  // The remotes silent for longer than this before made_at (seconds) are
  // listed as gone quiet; 0 for the report's own default.
  int64_t silent_for = 0;
};

}  // namespace kyv_lister

#endif
