/*
 * Stores the values of the report options, one setter per option, each returning false with a
 * one-line *error when it refuses the text. CheckReportOptions must run after all the setters,
 * because it weighs options against each other and they may come in any order.
 */
#include "lister/report_options.h"

#include "lister/filter.h"
#include "lister/history.h"
#include "lister/totals.h"

namespace kyv_lister {
namespace {

// The flag is set only after a successful parse, so a refused date does not switch the bound on.
bool SetBound(const char *option, const char *value, bool last_second,
              WallSeconds *bound, bool *has_bound, std::string *error) {
  if (!ParseWallTime(value, last_second, bound)) {
    *error = std::string("bad date for ") + option + ": " + value +
             " (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)";
    return false;
  }
  *has_bound = true;
  return true;
}

// A path that the user named, never empty.
bool SetPath(const char *option, const char *value, std::string *path,
             std::string *error) {
  // CheckReportOptions takes an empty path to mean that the option was not given, so an empty
  // value has to be refused here.
  if (*value == '\0') {
    *error = std::string(option) + " needs a file name";
    return false;
  }
  *path = value;
  return true;
}

}  // namespace

bool SetSince(const char *value, ReportOptions *options, std::string *error) {
  return SetBound("--since", value, false, &options->filter.since,
                  &options->filter.has_since, error);
}

bool SetUntil(const char *value, ReportOptions *options, std::string *error) {
  return SetBound("--until", value, true, &options->filter.until,
                  &options->filter.has_until, error);
}

bool SetDirection(const char *value, ReportOptions *options,
                  std::string *error) {
  if (ParseDirection(value, &options->filter.direction)) return true;
  *error = std::string("bad direction ") + value + " (in or out)";
  return false;
}

// Takes any text, hence the unnamed error parameter. has_remote tells an empty name from no
// filter, and a repeated option replaces the earlier name.
bool SetRemote(const char *value, ReportOptions *options, std::string *) {
  options->filter.has_remote = true;
  options->filter.remote = value;
  return true;
}

bool SetGrouping(const char *value, ReportOptions *options,
                 std::string *error) {
  if (ParseGrouping(value, &options->grouping)) {
    // Records that a grouping was asked for; CheckReportOptions tests this flag, not the grouping
    // itself.
    options->totals = true;
    return true;
  }
  *error =
      std::string("bad group ") + value + " (day, week, month, hour or remote)";
  return false;
}

bool SetHtmlPath(const char *value, ReportOptions *options,
                 std::string *error) {
  return SetPath("--html", value, &options->html_path, error);
}

bool SetDbPath(const char *value, ReportOptions *options, std::string *error) {
  return SetPath("--db", value, &options->db_path, error);
}

// Stops at the first conflict, so *error names one problem even when there are several.
bool CheckReportOptions(const ReportOptions &options, bool structured,
                        std::string *error) {
  if (!options.html_path.empty() && (structured || options.totals)) {
    *error =
        "--html writes a report of its own; give no --csv, --json or "
        "--by with it";
    return false;
  }
  if (!options.db_path.empty() && !kHistoryBuilt) {
    *error = "this lister was built without SQLite, so it has no --db";
    return false;
  }
  const SessionFilter &f = options.filter;
  // A bound counts only when its flag is set, so one alone always passes, as do two equal ones.
  if (f.has_since && f.has_until && f.since > f.until) {
    *error = "--since is later than --until";
    return false;
  }
  return true;
}

}  // namespace kyv_lister
