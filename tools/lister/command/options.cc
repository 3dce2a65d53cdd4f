/*
 * Turns the lister's command line into Settings and produces the option part of its documentation,
 * both from one table. ParseOptions sends each option through ApplyOption to its row's function,
 * then CheckCombination judges the result as a whole. UsageText prints the same rows as --help,
 * and OptionDocs hands them to the generator of the manual page and completion. Relative dates
 * cannot be compared while parsing, so a run must call ResolveDates afterwards with the current
 * time. Failures return false with a message in error.
 */
#include "lister/command/options.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "lister/command/exit_status.h"
#include "lister/common/spans.h"
#include "lister/history/history.h"
#include "lister/live/live_file.h"
#include "lister/live/live_server.h"
#include "lister/platform/network.h"
#include "lister/reading/compressed_source.h"
#include "lister/reading/parallel_walk.h"
#include "lister/reports/alerts.h"

namespace kyv_lister {
namespace {

// The largest block a user may ask for; the default is 256 KiB.
constexpr std::size_t kBlockSizeLimit = std::size_t{256} << 20;
// --help's column where the options' help begins.
constexpr std::size_t kHelpColumn = 21;

// Read by ParseGrouping to recognise a word and by OptionDocs to list the choices for completion,
// so a new row reaches both. The help and the error message of --by spell the words out
// themselves.
constexpr struct {
  const char *name;
  Grouping grouping;
} kGroupingNames[] = {
    {"day", Grouping::kDay},     {"week", Grouping::kWeek},
    {"month", Grouping::kMonth}, {"year", Grouping::kYear},
    {"hour", Grouping::kHour},   {"remote", Grouping::kRemote},
};

// Takes decimal digits only: no sign, blank or suffix. *size is written only on success, so a
// refused value leaves the setting as it was.
bool ParseBlockSize(const char *text, std::size_t *size) {
  std::size_t value = 0;
  if (*text == '\0') return false;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + std::size_t(*p - '0');
    // Checked after every digit, which keeps the arithmetic from overflowing: value is at most
    // 268435456 before a step, so at most 2684354569 after it, which fits even 32 bits.
    if (value > kBlockSizeLimit) return false;
  }
  if (value == 0) return false;
  *size = value;
  return true;
}

// Whole seconds from 1 to kMaxRefreshSeconds.
bool ParseRefresh(const char *text, int *seconds) {
  // Digits only, with the limit tested at each step as in ParseBlockSize, so a long row of digits
  // is refused before it can overflow int.
  int value = 0;
  if (*text == '\0') return false;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > kMaxRefreshSeconds) return false;
  }
  // Zero must stay refused: CheckCombination takes refresh_seconds other than 0 to mean that
  // --refresh was given.
  if (value == 0) return false;
  *seconds = value;
  return true;
}

// A thread count from 1 to kMostWalkThreads.
bool ParseThreads(const char *text, unsigned *threads) {
  unsigned value = 0;
  if (*text == '\0') return false;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + unsigned(*p - '0');
    if (value > kMostWalkThreads) return false;
  }
  // Reached only with digits alone and within the limit; this also refuses "0" and "000".
  if (value == 0) return false;
  *threads = value;
  return true;
}

// Picks the output format; two different ones exclude each other.
bool SetFormat(Format format, Settings *s, std::string *error) {
  // kText stands for "no format chosen yet", so the same option given twice is accepted and only a
  // different second one is refused.
  if (s->format != Format::kText && s->format != format) {
    *error = "--csv and --json exclude each other";
    return false;
  }
  s->format = format;
  return true;
}

// Shared by --since and --until. end_of_period tells which edge of a period such as 2026-02 is
// meant, and has_bound both records that the option was given and detects a second use.
bool SetBound(const char *option, const char *value, bool end_of_period,
              DateBound *bound, bool *has_bound, std::string *error) {
  if (*has_bound) {
    *error = std::string(option) + " is given twice";
    return false;
  }
  // has_bound is set only after this succeeds. A relative word such as "today" is accepted here
  // and gets its date later, in ResolveDates.
  if (!ParseDate(value, end_of_period, bound)) {
    *error = std::string("bad date for ") + option + ": " + value +
             " (YYYY-MM, YYYY-MM-DD, YYYY-MM-DDTHH:MM[:SS], perhaps with Z "
             "or an offset such as +01:00; or today, yesterday, -Nh, -Nd, "
             "-Nw, -Nm, this-week, last-week, this-month, last-month, "
             "this-year, last-year)";
    return false;
  }
  *has_bound = true;
  return true;
}

// A path that the user named, never empty.
bool SetPath(const char *option, const char *value, std::string *path,
             std::string *error) {
  // An empty path is how the settings say that the option was not given, so accepting one would
  // silently drop the option. Given twice, the last name counts.
  if (*value == '\0') {
    *error = std::string(option) + " needs a file name";
    return false;
  }
  *path = value;
  return true;
}

// An option that only switches a flag on.
template <bool Settings::*kFlag>
bool SetFlag(const char *, Settings *s, std::string *) {
  // The member is a template argument, not a parameter, so that each flag gets a plain function of
  // the type Apply that the table can point to.
  s->*kFlag = true;
  return true;
}

using Apply = bool (*)(const char *value, Settings *s, std::string *error);

// One option: its names, the name of its value (null when it takes none),
// its lines of help, and what it does with the value. A row without a name
// is a heading of --help.
struct OptionRow {
  // Null marks a heading, which FindOption can never return because Matches refuses a null name.
  const char *name;
  const char *alias;  // a second name, or null
  // OptionDocs also reads this: "GROUP" stands for the grouping names, and a value with "|" in it
  // is split into its choices.
  const char *value_name;
  // HelpLines indents after every line feed, so the text carries no indentation of its own and
  // does not end in a line feed.
  const char *help;  // lines after the first begin with "\n"
  // Gets a null value exactly when value_name is null; otherwise a string, which may be empty.
  // Null in headings.
  Apply apply;
  // Affects only what is documented. The option is still parsed in a build without the history, so
  // that CheckCombination can say why it is refused.
  bool history;  // only in a build with --db
};

// The order of the rows is their order in --help, and a heading applies to the rows below it.
// Functions that can fail put the whole message in the error string, since ApplyOption adds
// nothing to it.
const OptionRow kOptionTable[] = {
    {"--csv", nullptr, nullptr, "the records alone, as CSV with a header line",
     [](const char *, Settings *s, std::string *e) {
       return SetFormat(Format::kCsv, s, e);
     },
     false},
    {"--json", nullptr, nullptr, "the records alone, one JSON object per line",
     [](const char *, Settings *s, std::string *e) {
       return SetFormat(Format::kJson, s, e);
     },
     false},
    {"--auto", nullptr, nullptr, "find the log with the library's AutoSearch",
     SetFlag<&Settings::auto_search>, false},
    {"--follow", nullptr, nullptr,
     "at the end of the (newest) log, wait for it to grow,\n"
     "as tail -f does; Ctrl-C ends it with the summary",
     SetFlag<&Settings::follow>, false},
    {"--top", nullptr, nullptr,
     "follow the logs in a full-screen view of the terminal:\n"
     "the last sessions, today's totals, the busiest remotes\n"
     "and the links gone quiet; q or Ctrl-C ends it",
     SetFlag<&Settings::top>, false},
    {"--block-size", nullptr, "BYTES",
     "read the file this many bytes at a time\n"
     "(default 262144; the listing is the same)",
     [](const char *value, Settings *s, std::string *e) {
       // The limit in the message is kBlockSizeLimit written out (256 << 20 = 268435456), so the
       // two must change together.
       if (ParseBlockSize(value, &s->block_size)) return true;
       *e = std::string("bad block size ") + value + " (1 to 268435456 bytes)";
       return false;
     },
     false},
    {"--threads", nullptr, "N",
     "read a large log, or several, on N threads\n"
     "(default: the machine's cores, at most 16; the\n"
     "listing is the same)",
     [](const char *value, Settings *s, std::string *e) {
       if (ParseThreads(value, &s->threads)) return true;
       *e = std::string("bad thread count ") + value + " (1 to " +
            std::to_string(kMostWalkThreads) + ")";
       return false;
     },
     false},
    {"--end-date", nullptr, "DATE",
     "the date (YYYY-MM-DD) of the log's last line, which\n"
     "places its years; one LOG only (default: the file's\n"
     "date; today for standard input, a pipe or --follow)",
     [](const char *v, Settings *s, std::string *e) {
       if (s->has_end_date) {
         *e = "--end-date is given twice";
         return false;
       }
       WallSeconds day = 0;
       // The length test narrows what ParseReading may accept to a full date: "2026-02-01" has 10
       // characters, while "2026-02" has 7 and is refused. day is a local, so a bad date leaves
       // the settings alone.
       if (std::strlen(v) != 10 || !ParseReading(v, true, &day)) {
         *e = std::string("bad date for --end-date: ") + v + " (YYYY-MM-DD)";
         return false;
       }
       s->has_end_date = true;
       s->end_date = day;
       return true;
     },
     false},
    {"--charset", nullptr, "cp866|cp437|latin1|utf-8",
     "how the log's bytes from 128 up read (default\n"
     "cp866); every output is UTF-8",
     [](const char *v, Settings *s, std::string *e) {
       if (ParseCharset(v, &s->charset)) return true;
       *e =
           std::string("bad charset ") + v + " (cp866, cp437, latin1 or utf-8)";
       return false;
     },
     false},
    {"--quiet", "-q", nullptr,
     "only errors on standard error: no counts, no notes\n"
     "on the years (for cron)",
     SetFlag<&Settings::quiet>, false},
    {nullptr, nullptr, nullptr,
     "Reports (the filters apply to every output, the history's too):", nullptr,
     false},
    {"--since", nullptr, "DATE",
     "sessions that start on DATE or later: YYYY-MM,\n"
     "YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS\n"
     "on the listing's clock, or a moment with Z or an\n"
     "offset (2026-02-01T08:00:00+01:00); or from now:\n"
     "today, yesterday, -Nh, -Nd, -Nw, -Nm (N hours, days,\n"
     "weeks, months ago), this-week, last-week, this-month,\n"
     "last-month, this-year, last-year",
     [](const char *v, Settings *s, std::string *e) {
       // false picks the start of the period, where --until passes true: "2026-02" means from the
       // first second of February here and up to its last second there.
       return SetBound("--since", v, false, &s->filter.since,
                       &s->filter.has_since, e);
     },
     false},
    {"--until", nullptr, "DATE",
     "sessions that start on DATE or earlier (to the last\n"
     "second of a month, day, minute, week or year)",
     [](const char *v, Settings *s, std::string *e) {
       return SetBound("--until", v, true, &s->filter.until,
                       &s->filter.has_until, e);
     },
     false},
    {"--direction", nullptr, "in|out",
     "the answered or the dialled sessions alone",
     [](const char *v, Settings *s, std::string *e) {
       if (ParseDirection(v, &s->filter.direction)) return true;
       *e = std::string("bad direction ") + v + " (in or out)";
       return false;
     },
     false},
    {"--remote", nullptr, "WORD",
     "the sessions with this remote (its word as listed,\n"
     "or without its @domain); repeated: any of them",
     [](const char *v, Settings *s, std::string *) {
       // Appends, so repeated options add up, unlike those that overwrite one setting.
       s->filter.remotes.emplace_back(v);
       return true;
     },
     false},
    {"--local", nullptr, nullptr,
     "times on the log's own clock (as its lines stamp\n"
     "them, with the offset applied), not UTC",
     [](const char *, Settings *s, std::string *) {
       s->filter.zone = TimeZone::kLocal;
       return true;
     },
     false},
    {"--by", nullptr, "GROUP",
     "totals per day, week, month, year, hour (of the\n"
     "start) or remote instead of the sessions; --csv,\n"
     "--json too",
     [](const char *v, Settings *s, std::string *e) {
       if (ParseGrouping(v, &s->grouping)) {
         // The grouping has a value even when --by is absent, so this flag is what says that
         // totals were asked for.
         s->totals = true;
         return true;
       }
       *e = std::string("bad group ") + v +
            " (day, week, month, year, hour or remote)";
       return false;
     },
     false},
    {"--links", nullptr, nullptr,
     "each remote's first and last session, days since\n"
     "the last, calls, time online and mean speed, the\n"
     "longest silent first, instead of the sessions",
     SetFlag<&Settings::links>, false},
    {"--silent-for", nullptr, "SPAN",
     "the links silent for longer than SPAN alone (30d,\n"
     "12h, 1d12h, 2w); with --html, the span of its\n"
     "\"gone quiet\" list (default 30d)",
     [](const char *v, Settings *s, std::string *e) {
       // Sets the span alone. Whether it also means --links depends on --html, which may come
       // later on the command line, so ParseOptions decides that at the end.
       if (ParseSpan(v, &s->silent_for)) return true;
       *e = std::string("bad span for --silent-for: ") + v +
            " (a number and w, d, h, m or s: 30d, 1d12h)";
       return false;
     },
     false},
    {"--html", nullptr, "FILE",
     "writes a report with charts to FILE instead; FILE\n"
     "is replaced only when missing, empty or a report",
     [](const char *v, Settings *s, std::string *e) {
       return SetPath("--html", v, &s->html_path, e);
     },
     false},
    {"--metrics", nullptr, "FILE",
     "also writes the totals to FILE for monitoring\n"
     "(OpenMetrics text, as node_exporter reads it)",
     [](const char *v, Settings *s, std::string *e) {
       return SetPath("--metrics", v, &s->metrics_path, e);
     },
     false},
    {"--alert", nullptr, "COND",
     "after the run, a line on standard output (instead\n"
     "of the listing) for each condition that holds, and\n"
     "status 14: silent:SPAN[:REMOTE], no-session:SPAN,\n"
     "online-day:SPAN, online-week:SPAN, online-month:SPAN",
     [](const char *v, Settings *s, std::string *e) {
       // Parsed into a local first, so the list gets only conditions that were understood.
       AlertCondition condition;
       if (ParseAlertCondition(v, &condition)) {
         s->alerts.push_back(condition);
         return true;
       }
       *e = std::string("bad condition for --alert: ") + v +
            " (silent:SPAN[:REMOTE], no-session:SPAN, online-day:SPAN, "
            "online-week:SPAN or online-month:SPAN)";
       return false;
     },
     false},
    {"--serve", nullptr, "[ADDR:]PORT",
     "follow the logs and serve the report over HTTP on\n"
     "PORT of ADDR (default 127.0.0.1, this machine alone);\n"
     "an open page shows each new session without a reload",
     [](const char *v, Settings *s, std::string *e) {
       if (ParseServeAddress(v, &s->serve_host, &s->serve_port)) {
         s->serve = true;
         return true;
       }
       *e = std::string("bad address for --serve: ") + v +
            " (PORT, ADDR:PORT or [IPv6]:PORT; PORT 0 to 65535)";
       return false;
     },
     false},
    {"--refresh", nullptr, "SECONDS",
     "with --follow --html or --serve: update the report at\n"
     "most this often after a new session (1 to 3600;\n"
     "default 5 for the file, which reloads itself as\n"
     "often, 1 for the served page)",
     [](const char *v, Settings *s, std::string *e) {
       if (ParseRefresh(v, &s->refresh_seconds)) return true;
       *e = std::string("bad refresh ") + v + " (1 to 3600 seconds)";
       return false;
     },
     false},
    {"--db", nullptr, "FILE",
     "adds the listed sessions to the SQLite history FILE\n"
     "(made on first use), each once; the reports (--html,\n"
     "--by, --links, the summary, alerts, metrics) are of\n"
     "all of FILE then; with no LOG, lists FILE alone",
     [](const char *v, Settings *s, std::string *e) {
       return SetPath("--db", v, &s->db_path, e);
     },
     true},
    {"--reread", nullptr, nullptr,
     "with --db, reads each LOG whole and lists all of it,\n"
     "though the history remembers how far its last import\n"
     "of that file read (by default a listing reads, lists\n"
     "and adds only what was appended since; a report of\n"
     "the whole log reads it whole)",
     SetFlag<&Settings::reread>, true},
    {"--run-only", nullptr, nullptr,
     "with --db and LOGs: the reports of this run's logs\n"
     "alone, not of the whole history",
     SetFlag<&Settings::run_only>, true},
    {nullptr, nullptr, nullptr, "", nullptr, false},
    {"--help", "-h", nullptr, "this text", SetFlag<&Settings::help>, false},
    {"--version", nullptr, nullptr,
     "the lister's version and the plug-in's identity",
     SetFlag<&Settings::version>, false},
};

// ReadUsageHead in the document generator relies on this shape: usage lines, the first with
// "usage: " and the rest indented by blanks, then an empty line, then the description. The final
// empty line sets the options apart in --help.
constexpr char kUsageHead[] =
    "usage: quenrix-sessions [OPTION]... [LOG]...\n"
    "       quenrix-sessions [OPTION]... --auto\n"
    "\n"
    "Lists the sessions in Quenrix logs, one line each: start (UTC),\n"
    "duration, direction, connect speed, remote, the end line's two numbers;\n"
    "then a summary of all the logs. The LOGs are listed in the order of\n"
    "their times, whatever order they are given in (rotated copies: q.log*),\n"
    "a session found in more than one of them once. LOG \"-\" is standard\n"
    "input; without LOG, standard input is read when it is not a terminal.\n"
    "\n";

// The lengths must be equal, so an abbreviation such as "--thr" does not match "--threads". arg is
// compared over length only because "=" and a value may follow the name.
bool Matches(const char *name, const char *arg, std::size_t length) {
  return name != nullptr && std::strlen(name) == length &&
         std::strncmp(name, arg, length) == 0;
}

// The option arg names, with its value after "=" or in the next argument;
// null when there is none.
const OptionRow *FindOption(const char *arg, const char **inline_value) {
  // The first "=" divides name from value, so "--remote=a=b" has the value "a=b". With "--html="
  // the value is an empty string, not null, and SetPath gets to refuse it.
  const char *equals = std::strchr(arg, '=');
  const std::size_t length =
      equals != nullptr ? std::size_t(equals - arg) : std::strlen(arg);
  for (const OptionRow &row : kOptionTable) {
    if (Matches(row.name, arg, length) || Matches(row.alias, arg, length)) {
      *inline_value = equals != nullptr ? equals + 1 : nullptr;
      return &row;
    }
  }
  return nullptr;
}

// Applies the option at argv[*i], taking its value from the next argument
// when it has none after "=".
bool ApplyOption(int argc, const char *const *argv, int *i, Settings *s,
                 std::string *error) {
  const char *arg = argv[*i];
  const char *value = nullptr;
  const OptionRow *row = FindOption(arg, &value);
  if (row == nullptr) {
    *error = std::string("unknown option ") + arg;
    return false;
  }
  if (row->value_name == nullptr) {
    // "--csv=x" is refused instead of having its value ignored.
    if (value != nullptr) {
      *error = std::string(row->name) + " takes no value";
      return false;
    }
    return row->apply(nullptr, s, error);
  }
  if (value == nullptr) {
    // The value would have to be the next argument, and there is none.
    if (*i + 1 == argc) {
      *error = std::string(row->name) + " needs " + row->value_name;
      return false;
    }
    // Moves the caller's index too, so ParseOptions does not read the value again as an operand.
    // The next argument is taken even when it begins with "-", which "--since -7d" needs.
    value = argv[++*i];
  }
  return row->apply(value, s, error);
}

// Called from CheckCombination for dates given outright and from ResolveDates once relative ones
// are known. Equal bounds pass. With --local, a --since with an offset and a --until without one
// are not compared; without --local every pair is.
bool CheckBoundsInOrder(const SessionFilter &f, std::string *error) {
  // Bounds of one clock compare; a moment and a local reading may not.
  const bool one_clock =
      f.since.instant == f.until.instant || f.zone == TimeZone::kUtc;
  if (f.has_since && f.has_until && one_clock &&
      f.since.seconds > f.until.seconds) {
    *error = "--since is later than --until";
    return false;
  }
  return true;
}

// The checks that take the whole command line.
bool CheckCombination(const Settings &s, std::string *error) {
  // Looks at the settings and not at the arguments, so the order of options does not matter. The
  // first conflict found is the one reported. It expects links already derived from --silent-for,
  // and follow still as the user gave it.
  if (!s.log_paths.empty() && s.auto_search) {
    *error = "--auto finds the log itself; give no LOG with it";
    return false;
  }
  // Rotated copies (q.log.1, q.log) end on different days: one date can
  // only be one log's.
  if (s.has_end_date && s.log_paths.size() > 1) {
    *error =
        "--end-date names the date of one log's last line; give it with one "
        "LOG (several logs each end on their own file's date)";
    return false;
  }
  for (const std::string &path : s.log_paths) {
    // An empty argument does not begin with "-", so ParseOptions stored it as a log's name.
    if (path.empty()) {
      *error = "a log's name is empty";
      return false;
    }
  }
  if (!s.html_path.empty() &&
      (s.format != Format::kText || s.totals || s.links)) {
    *error =
        "--html writes a report of its own; give no --csv, --json, --by or "
        "--links with it";
    return false;
  }
  if (!s.html_path.empty() && s.html_path == s.metrics_path) {
    *error = "--html and --metrics name the same file";
    return false;
  }
  // links may come from --silent-for alone, which is why the message names both.
  if (s.totals && s.links) {
    *error = "--by and --links (or --silent-for) exclude each other";
    return false;
  }
  if (!s.alerts.empty() && (s.format != Format::kText || s.totals || s.links)) {
    *error =
        "--alert writes its lines on standard output; give no --csv, --json, "
        "--by, --links or --silent-for with it";
    return false;
  }
  if ((s.help || s.version) && !s.log_paths.empty()) {
    *error = std::string(s.help ? "--help" : "--version") +
             " takes no other word (" + s.log_paths.front() + ")";
    return false;
  }
  if (s.run_only &&
      (s.db_path.empty() || (s.log_paths.empty() && !s.auto_search))) {
    *error =
        "--run-only keeps the reports to this run's logs: give it with --db "
        "and a LOG (or --auto)";
    return false;
  }
  // With --html the live report exists only under --follow. s.follow is still what the user typed,
  // because ParseOptions sets it for --top and --serve only after this check.
  if (s.refresh_seconds != 0 && !s.serve &&
      (s.html_path.empty() || !s.follow)) {
    *error =
        "--refresh paces the live report of --follow --html or --serve; give "
        "one of them";
    return false;
  }
  if (s.serve && !kServeBuilt) {
    *error = "this lister was built without cpp-httplib, so it has no --serve";
    return false;
  }
  if (s.serve && (s.top || !s.html_path.empty() || s.totals || s.links ||
                  !s.alerts.empty() || s.format != Format::kText)) {
    *error =
        "--serve serves a report of its own; give no --top, --html, --csv, "
        "--json, --by, --links or --alert with it";
    return false;
  }
  // Only a history without logs is refused here. With neither a log nor --db the run passes, as
  // standard input can be followed.
  if (s.serve && s.log_paths.empty() && !s.auto_search && !s.db_path.empty()) {
    *error = "--serve follows logs; name a LOG or give --auto";
    return false;
  }
  if (s.top && !s.html_path.empty()) {
    *error = "--top draws a view of its own; give no --html with it";
    return false;
  }
  if (s.top &&
      (s.format != Format::kText || s.totals || s.links || !s.alerts.empty())) {
    *error =
        "--top draws a view of its own; give no --csv, --json, --by, --links "
        "or --alert with it";
    return false;
  }
  for (const std::string &path : s.log_paths) {
    if (s.top && path == "-") {
      *error =
          "--top reads its keys from the terminal; name the LOG instead "
          "of standard input";
      return false;
    }
  }
  // Stricter than --serve: with no log named, the input would be standard input, which is refused
  // above for the sake of the keys.
  if (s.top && s.log_paths.empty() && !s.auto_search) {
    *error = "--top follows logs; name a LOG or give --auto";
    return false;
  }
  // Without a history there is no last import to read on from, so the
  // option would change nothing the user meant it to.
  if (s.reread && s.db_path.empty()) {
    *error =
        "--reread reads each LOG whole though the history remembers it: "
        "give it with --db";
    return false;
  }
  if (!s.db_path.empty() && !kHistoryBuilt) {
    *error = "this lister was built without SQLite, so it has no --db";
    return false;
  }
  // Bounds named from now compare once they are resolved.
  if (s.filter.since.relative != RelativeDate::kNone ||
      s.filter.until.relative != RelativeDate::kNone) {
    return true;
  }
  return CheckBoundsInOrder(s.filter, error);
}

// One option's lines of --help: its names and value, then its help from
// kHelpColumn on.
std::string HelpLines(const OptionRow &row) {
  // "  --csv" is 7 characters and gets 14 blanks; "  --block-size BYTES" is 20 and gets one. From
  // 21 on no blank would be left between names and help, so the help moves to the next line.
  std::string names = "  ";
  if (row.alias != nullptr) names += std::string(row.alias) + ", ";
  names += row.name;
  if (row.value_name != nullptr) names += std::string(" ") + row.value_name;
  // Names too long for the column (--charset's choices) stand on a line of
  // their own.
  names += names.size() < kHelpColumn
               ? std::string(kHelpColumn - names.size(), ' ')
               : "\n" + std::string(kHelpColumn, ' ');
  std::string text = names;
  // Copies the help and starts each further line at the same column.
  for (const char *p = row.help; *p != '\0'; ++p) {
    text += *p;
    if (*p == '\n') text += std::string(kHelpColumn, ' ');
  }
  return text + "\n";
}

}  // namespace

bool ParseDate(const char *text, bool end_of_period, DateBound *bound) {
  return ParseDateBound(text, end_of_period, bound);
}

// Both bounds are resolved before they are compared. This is where "--since today --until
// yesterday" is refused, since ParseOptions lets relative bounds through unchecked. The settings
// are changed in place, so a caller that needs the original words passes a copy.
bool ResolveDates(WallSeconds now, Settings *settings, std::string *error) {
  ResolveDateBound(now, &settings->filter.since);
  ResolveDateBound(now, &settings->filter.until);
  return CheckBoundsInOrder(settings->filter, error);
}

// Compares whole words in lower case and leaves *direction alone when neither fits.
bool ParseDirection(const char *text, char *direction) {
  if (std::strcmp(text, "in") == 0) {
    *direction = 'I';
  } else if (std::strcmp(text, "out") == 0) {
    *direction = 'O';
  } else {
    return false;
  }
  return true;
}

bool ParseGrouping(const char *text, Grouping *grouping) {
  for (const auto &g : kGroupingNames) {
    if (std::strcmp(text, g.name) == 0) {
      *grouping = g.grouping;
      return true;
    }
  }
  return false;
}

// Joins the usage head, the option rows, the exit statuses and the closing notes. Rows and
// statuses that need the history are skipped in a build without it.
std::string UsageText() {
  std::string text = kUsageHead;
  for (const OptionRow &row : kOptionTable) {
    if (row.history && !kHistoryBuilt) continue;
    if (row.name == nullptr) {
      // A heading brings its own blank line before it. The row with empty help gives the blank
      // line alone, which parts --help and --version from the reports.
      text += "\n";
      if (*row.help != '\0') text += std::string(row.help) + "\n";
    } else {
      text += HelpLines(row);
    }
  }
  text += std::string("\n") + kValueAfterEquals + "\n\nExit status:\n";
  for (const ExitStatusRow &row : kExitStatuses) {
    if (row.history && !kHistoryBuilt) continue;
    char code[16];
    // The number is set right in five columns with two blanks after it, so 2 and 141 line up. An
    // int takes at most 11 characters, which with the blanks and the terminator is 14 of the 16.
    std::snprintf(code, sizeof code, "%5d  ", int(row.status));
    text += code + std::string(row.meaning) + "\n";
  }
  const std::string compressions = CompressionsBuilt();
  text += compressions.empty()
              ? "\nThis lister was built without the compression libraries, "
                "so it reads no\ncompressed log.\n"
              : "\nA log compressed with " + compressions +
                    " is read as it is, told by its\nfirst bytes.\n";
  return text + kHistoryHelpNote;
}

// Used by UsageText and, as a note after the options, by the manual page.
const char kValueAfterEquals[] =
    "An option's value may also follow it after \"=\" (--block-size=4096).";

const char *UsageHead() { return kUsageHead; }

// Copies the table's pointers as they are, so names, aliases and values may be null for the caller
// to handle. Only the choices are worked out here, for values that come from a short fixed list.
std::vector<OptionDoc> OptionDocs() {
  std::vector<OptionDoc> docs;
  for (const OptionRow &row : kOptionTable) {
    if (row.history && !kHistoryBuilt) continue;
    OptionDoc doc{row.name, row.alias, row.value_name, row.help, {}};
    if (row.value_name != nullptr &&
        std::strcmp(row.value_name, "GROUP") == 0) {
      for (const auto &g : kGroupingNames) doc.choices.emplace_back(g.name);
    } else if (row.value_name != nullptr &&
               std::strchr(row.value_name, '|') != nullptr) {
      // "in|out": the alternatives themselves.
      std::string choice;
      // The loop has no condition because the terminator also has to close a choice: "in|out"
      // stores "in" at the "|" and "out" at the end, and only then breaks.
      for (const char *p = row.value_name;; ++p) {
        if (*p == '|' || *p == '\0') {
          doc.choices.push_back(choice);
          choice.clear();
          if (*p == '\0') break;
        } else {
          choice += *p;
        }
      }
    }
    docs.push_back(std::move(doc));
  }
  return docs;
}

// Fills settings as it goes, so after a false return they hold whatever was applied before the
// error and should not be used.
bool ParseOptions(int argc, const char *const *argv, Settings *settings,
                  std::string *error) {
  bool only_operands = false;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    // A lone "-" is an operand, standard input, and not an option. After "--" everything is an
    // operand, which allows a log whose name begins with "-".
    if (only_operands || arg[0] != '-' || arg[1] == '\0') {
      settings->log_paths.emplace_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      // Only the first "--" has this effect and is dropped; a second one is taken as a log's name.
      only_operands = true;
    } else if (!ApplyOption(argc, argv, &i, settings, error)) {
      return false;
    }
  }
  // --silent-for asks for the links, unless it sets the HTML report's list
  // (or an --alert, which is refused with it).
  if (settings->silent_for != 0 && settings->html_path.empty()) {
    settings->links = true;
  }
  // Placed between the two derived settings on purpose: links must be known for the conflicts with
  // --by and --alert, while follow must not yet be implied for the check of --refresh.
  if (!CheckCombination(*settings, error)) return false;
  // The live views are of logs that are being written.
  if (settings->top || settings->serve) settings->follow = true;
  return true;
}

}  // namespace kyv_lister
