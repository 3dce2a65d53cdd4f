// What a run of the lister is asked to do, as plain values: the options
// parser fills them, the run and the reports read them.
#ifndef KYV_TOOLS_LISTER_COMMON_SETTINGS_H
#define KYV_TOOLS_LISTER_COMMON_SETTINGS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lister/common/calendar.h"
#include "lister/common/charset.h"
#include "lister/common/wall_clock.h"

namespace kyv_lister {

enum class Format { kText, kCsv, kJson };

enum class Grouping { kDay, kWeek, kMonth, kYear, kHour, kRemote };

// Which sessions a run keeps.
struct SessionFilter {
  // Bounds on the start, both inclusive: its reading in the zone, or its
  // moment for a bound that named its zone.
  bool has_since = false;
  DateBound since;
  bool has_until = false;
  DateBound until;
  char direction = '\0';  // 'I' or 'O'; '\0' keeps both
  // Any of these remotes, each a word as listed (without the record's
  // blank); one without a domain also stands for itself with any "@domain".
  std::vector<std::string> remotes;
  TimeZone zone = TimeZone::kUtc;
};

// A condition --alert checks after the run, against the moment it ran.
enum class AlertKind {
  kRemoteSilent,  // a remote's last session is older than seconds
  kNoSession,     // the last session of all is older than seconds
  kOnlineDay,     // the time online in the day, week or month that holds
  kOnlineWeek,    // the run's moment is above seconds
  kOnlineMonth,
};

struct AlertCondition {
  AlertKind kind = AlertKind::kNoSession;
  int64_t seconds = 0;
  // kRemoteSilent: the remote, matched as --remote matches; empty for
  // every remote that the run saw.
  std::string remote;
};

struct Settings {
  Format format = Format::kText;
  bool auto_search = false;
  bool follow = false;
  bool help = false;
  bool version = false;
  bool quiet = false;  // --quiet: only errors on standard error
  // In the order given; "-" reads standard input. Empty: standard input
  // when it is not a terminal.
  std::vector<std::string> log_paths;
  std::size_t block_size = 0;  // 0: the walk's default
  // --charset: how the log's bytes from 128 up read.
  Charset charset = kDefaultCharset;
  unsigned threads = 0;  // --threads; 0: the machine's cores
  // --end-date: the last second of the day of each log's last line, on the
  // log's own clock; without it, each log's anchor is its file's date or
  // today.
  bool has_end_date = false;
  WallSeconds end_date = 0;
  SessionFilter filter;  // filter.zone is --local's choice for all
  bool totals = false;   // --by: totals instead of the sessions
  Grouping grouping = Grouping::kDay;
  std::string html_path;  // --html: empty for none
  std::string db_path;    // --db: empty for none
  // --run-only: with --db, the reports of the run's logs alone, not of the
  // whole history.
  bool run_only = false;
  // The links (--links): each remote's first and last session; with
  // --silent-for only those whose last session is older than silent_for.
  bool links = false;
  int64_t silent_for = 0;              // seconds; 0 for every remote
  std::vector<AlertCondition> alerts;  // --alert, in the order given
  std::string metrics_path;            // --metrics: empty for none
  // --reread: every log read whole, though the history remembers how far
  // its last import read.
  bool reread = false;
  int refresh_seconds = 0;  // --refresh: 0 for the live file's default
  bool top = false;         // --top: the terminal view (it follows)
  bool serve = false;       // --serve: the served page (it follows)
  std::string serve_host;   // where --serve listens
  int serve_port = 0;
};

}  // namespace kyv_lister

#endif
