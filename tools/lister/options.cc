/*
 * Turns the command line into an Options value, driven by a table with one row per option.
 * ParseOptions() walks the arguments, keeps the operands as log names and passes the rest to
 * ApplyOption(), which finds the row, settles where the value comes from and calls the row's
 * function. Rules that involve several options wait until all the arguments are read. The first
 * error stops the parsing, with its message in *error.
 */
#include "lister/options.h"

#include <cstring>

namespace kyv_lister {
namespace {

// The largest block a user may ask for; the default is 1 MiB.
constexpr std::size_t kBlockSizeLimit = std::size_t{256} << 20;

// Takes decimal digits alone: no sign, space or suffix. The limit is checked after each digit,
// which also rules out overflow: value is at most 268435456 before the next step, so it reaches at
// most 2684354569, which fits in 32 bits. Zero is refused because a block_size of 0 stands for the
// default.
bool ParseBlockSize(const char *text, std::size_t *size) {
  std::size_t value = 0;
  if (*text == '\0') return false;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + std::size_t(*p - '0');
    if (value > kBlockSizeLimit) return false;
  }
  if (value == 0) return false;
  *size = value;
  return true;
}

// Picks the output format; two different ones exclude each other.
bool SetFormat(Format format, Options *options, std::string *error) {
  // kText doubles as "none chosen yet", so the same format may be given twice, but --csv after
  // --json fails.
  if (options->format != Format::kText && options->format != format) {
    *error = "--csv and --json exclude each other";
    return false;
  }
  options->format = format;
  return true;
}

// One option: its name, the name of its value (null when it takes none),
// and what it does with the value.
struct OptionRow {
  const char *name;
  const char *value_name;
  // A plain function pointer, so the lambdas in the table must capture nothing. It gets a null
  // value when value_name is null.
  bool (*apply)(const char *value, Options *options, std::string *error);
};

// An option that only switches a flag on.
template <bool Options::*kFlag>
bool SetFlag(const char *, Options *options, std::string *) {
  // The member is a template argument, so each flag gets a function of its own that fits
  // OptionRow::apply.
  options->*kFlag = true;
  return true;
}

// Names are matched whole, so the order of the rows does not matter. A new option needs a row here
// and its lines in kUsage.
const OptionRow kOptionTable[] = {
    {"--csv", nullptr,
     [](const char *, Options *o, std::string *e) {
       return SetFormat(Format::kCsv, o, e);
     }},
    {"--json", nullptr,
     [](const char *, Options *o, std::string *e) {
       return SetFormat(Format::kJson, o, e);
     }},
    {"--auto", nullptr, SetFlag<&Options::auto_search>},
    {"--follow", nullptr, SetFlag<&Options::follow>},
    {"--block-size", "BYTES",
     [](const char *value, Options *o, std::string *e) {
       // The upper bound in the message is kBlockSizeLimit, 256 * 1048576, written out; the two
       // must change together.
       if (ParseBlockSize(value, &o->block_size)) return true;
       *e = std::string("bad block size ") + value + " (1 to 268435456 bytes)";
       return false;
     }},
    {"--help", nullptr, SetFlag<&Options::help>},
    {"-h", nullptr, SetFlag<&Options::help>},
    {"--version", nullptr, SetFlag<&Options::version>},
    {"--since", "DATE",
     [](const char *v, Options *o, std::string *e) {
       return SetSince(v, &o->reports, e);
     }},
    {"--until", "DATE",
     [](const char *v, Options *o, std::string *e) {
       return SetUntil(v, &o->reports, e);
     }},
    {"--direction", "in|out",
     [](const char *v, Options *o, std::string *e) {
       return SetDirection(v, &o->reports, e);
     }},
    {"--remote", "WORD",
     [](const char *v, Options *o, std::string *e) {
       return SetRemote(v, &o->reports, e);
     }},
    {"--local", nullptr,
     [](const char *, Options *o, std::string *) {
       // Rows are applied in the order of the command line, so SetSince() and SetUntil() may run
       // before or after the zone is set.
       o->reports.filter.zone = TimeZone::kLocal;
       return true;
     }},
    {"--by", "day|week|month|hour|remote",
     [](const char *v, Options *o, std::string *e) {
       return SetGrouping(v, &o->reports, e);
     }},
    {"--html", "FILE",
     [](const char *v, Options *o, std::string *e) {
       return SetHtmlPath(v, &o->reports, e);
     }},
    {"--db", "FILE",
     [](const char *v, Options *o, std::string *e) {
       return SetDbPath(v, &o->reports, e);
     }},
};

// The option arg names, with its value after "=" or in the next argument;
// null when there is none.
const OptionRow *FindOption(const char *arg, const char **inline_value) {
  // Splits at the first "=", so the value may hold more of them: "--remote=a=b" gives "a=b".
  // "--html=" gives an empty value, not a missing one.
  const char *equals = std::strchr(arg, '=');
  const std::size_t length =
      equals != nullptr ? std::size_t(equals - arg) : std::strlen(arg);
  for (const OptionRow &row : kOptionTable) {
    // Equal lengths are required, so a shortened name such as "--block" finds nothing. For
    // "--block-size=4096" the length is 12, and only those bytes are compared, since arg goes on
    // after the name.
    if (std::strlen(row.name) == length &&
        std::strncmp(row.name, arg, length) == 0) {
      *inline_value = equals != nullptr ? equals + 1 : nullptr;
      return &row;
    }
  }
  return nullptr;
}

// Applies the option at argv[*i], taking its value from the next argument
// when it has none after "=".
bool ApplyOption(int argc, const char *const *argv, int *i, Options *options,
                 std::string *error) {
  const char *arg = argv[*i];
  const char *value = nullptr;
  const OptionRow *row = FindOption(arg, &value);
  if (row == nullptr) {
    *error = std::string("unknown option ") + arg;
    return false;
  }
  // A flag refuses even an empty value: "--csv=" is an error, not "--csv".
  if (row->value_name == nullptr) {
    if (value != nullptr) {
      *error = std::string(row->name) + " takes no value";
      return false;
    }
    return row->apply(nullptr, options, error);
  }
  if (value == nullptr) {
    if (*i + 1 == argc) {
      *error = std::string(row->name) + " needs " + row->value_name;
      return false;
    }
    // Moves the caller's index too, so that ParseOptions() does not read the value again as an
    // argument. It is taken whatever it looks like: "--remote --csv" looks for a remote named
    // "--csv".
    value = argv[++*i];
  }
  return row->apply(value, options, error);
}

// The checks that take the whole command line.
bool CheckCombination(const Options &options, std::string *error) {
  if (!options.log_paths.empty() && options.auto_search) {
    *error = "--auto finds the log itself; give no LOG with it";
    return false;
  }
  for (const std::string &path : options.log_paths) {
    // An empty argument gets this far because ParseOptions() counts it as an operand.
    if (path.empty()) {
      *error = "a log's name is empty";
      return false;
    }
  }
  return CheckReportOptions(options.reports, options.format != Format::kText,
                            error);
}

}  // namespace

// Defined outside the unnamed namespace, since options.h declares it extern for other files. The
// default block size and the exit statuses are plain text here and do not follow the code when it
// changes.
const char kUsage[] =
    "usage: quenrix-sessions [OPTION]... [LOG]...\n"
    "       quenrix-sessions [OPTION]... --auto\n"
    "\n"
    "Lists the sessions in Quenrix logs, one line each: start (UTC),\n"
    "duration, direction, connect speed, remote, the end line's two numbers;\n"
    "then a summary of all the logs. Each LOG is read in the order given, a\n"
    "session found in more than one of them is listed once. LOG \"-\" is\n"
    "standard input; without LOG, standard input is read when it is not a\n"
    "terminal.\n"
    "\n"
    "  --csv              the records alone, as CSV with a header line\n"
    "  --json             the records alone, one JSON object per line\n"
    "  --auto             find the log with the library's AutoSearch\n"
    "  --follow           at the end of the (last) log, wait for it to grow,\n"
    "                     as tail -f does; Ctrl-C ends it with the summary\n"
    "  --block-size BYTES read the file this many bytes at a time\n"
    "                     (default 1048576; the listing is the same)\n"
    "\n"
    "Reports (the filters apply to every output, the history's too):\n"
    "  --since DATE       sessions that start on DATE or later: YYYY-MM-DD\n"
    "                     (the whole day) or YYYY-MM-DDTHH:MM:SS\n"
    "  --until DATE       sessions that start on DATE or earlier\n"
    "  --direction in|out the answered or the dialled sessions alone\n"
    "  --remote WORD      the sessions with this remote (its word as listed)\n"
    "  --local            times on the machine's local clock (TZ), not UTC\n"
    "  --by GROUP         totals per day, week, month, hour (of the start) or\n"
    "                     remote instead of the sessions; --csv, --json too\n"
    "  --html FILE        writes a report with charts to FILE instead\n"
    "  --db FILE          adds the listed sessions to the SQLite history FILE\n"
    "                     (made on first use), each once; with no LOG, lists\n"
    "                     the sessions of FILE alone\n"
    "\n"
    "  -h, --help         this text\n"
    "  --version          the lister's version and the plug-in's identity\n"
    "\n"
    "An option's value may also follow it after \"=\" (--block-size=4096).\n"
    "\n"
    "Exit status:\n"
    "  0  listed            4  log file missing   8  not a Quenrix log\n"
    "  1  output failed     5  log unreadable     9  --auto found nothing\n"
    "  2  bad command line  6  log is a folder   10  log shrank or was\n"
    "  3  library cannot    7  log file empty        replaced while read\n"
    "     be loaded, lacks an export or misbehaves\n"
    " 11  --db: the database cannot be opened, read or written\n"
    " 12  --db: not such a database, or a newer schema (left as it was)\n";

bool ParseOptions(int argc, const char *const *argv, Options *options,
                  std::string *error) {
  bool only_operands = false;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    // A lone "-" is an operand, the name of standard input, and so is everything after "--". In
    // "--block-size 4096 a.log", ApplyOption() uses up the first two arguments and only "a.log"
    // gets here.
    if (only_operands || arg[0] != '-' || arg[1] == '\0') {
      options->log_paths.emplace_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      only_operands = true;
    } else if (!ApplyOption(argc, argv, &i, options, error)) {
      return false;
    }
  }
  // Checked last because --auto may come before or after a log's name.
  return CheckCombination(*options, error);
}

}  // namespace kyv_lister
