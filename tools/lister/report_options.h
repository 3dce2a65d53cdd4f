// What the command line asks of the reports: which sessions to keep, how to
// total them, and where the HTML report and the history go.
#ifndef KYV_TOOLS_LISTER_REPORT_OPTIONS_H
#define KYV_TOOLS_LISTER_REPORT_OPTIONS_H

#include <string>

#include "lister/wall_clock.h"

namespace kyv_lister {

struct SessionFilter {
  // Bounds on the start's reading in the zone, both inclusive.
  bool has_since = false;
  WallSeconds since = 0;
  bool has_until = false;
  WallSeconds until = 0;
  char direction = '\0';  // 'I' or 'O'; '\0' keeps both
  bool has_remote = false;
  std::string remote;  // the word as listed, without the record's blank
  TimeZone zone = TimeZone::kUtc;
};

enum class Grouping { kDay, kWeek, kMonth, kHour, kRemote };

struct ReportOptions {
  SessionFilter filter;  // filter.zone is --local's choice for every output
  bool totals = false;   // --by: totals instead of the sessions
  Grouping grouping = Grouping::kDay;
  std::string html_path;  // --html: empty for none
  std::string db_path;    // --db: empty for none
};

// The options' values, each read into options; false with a one-line
// *error on a bad value.
bool SetSince(const char *value, ReportOptions *options, std::string *error);
bool SetUntil(const char *value, ReportOptions *options, std::string *error);
bool SetDirection(const char *value, ReportOptions *options,
                  std::string *error);
bool SetRemote(const char *value, ReportOptions *options, std::string *error);
bool SetGrouping(const char *value, ReportOptions *options, std::string *error);
bool SetHtmlPath(const char *value, ReportOptions *options, std::string *error);
bool SetDbPath(const char *value, ReportOptions *options, std::string *error);

// The checks that take the whole command line: --html writes its own
// report, so it goes without another output format; --db needs a build
// with SQLite. structured is --csv or --json.
bool CheckReportOptions(const ReportOptions &options, bool structured,
                        std::string *error);

}  // namespace kyv_lister

#endif
