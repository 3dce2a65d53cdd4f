// The lister's command line.
#include "lister/command/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kyv_lister::Format;
using kyv_lister::Settings;

// Calls ParseOptions as main would, with the program's name in front. Unlike main's argv, this
// array has no null pointer after its last word, so the count alone bounds it. The settings are
// not reset here: callers pass fresh ones.
bool Parse(const std::vector<const char *> &args, Settings *options,
           std::string *error) {
  std::vector<const char *> argv = {"quenrix-sessions"};
  argv.insert(argv.end(), args.begin(), args.end());
  return kyv_lister::ParseOptions(int(argv.size()), argv.data(), options,
                                  error);
}

// Joins the words for failure messages, with a blank after each one, so an empty argument shows up
// only as an extra blank.
std::string Line(const std::vector<const char *> &args) {
  std::string line;
  for (const char *a : args) line += std::string(a) + " ";
  return line;
}

// Each case changes a default Settings by hand and compares it with the parsed one field by field,
// so an option that also touches another compared field fails. A new field is covered only once it
// has a comparison in the loop below. Command lines that name no log parse as well.
TEST(Options, ParsesTheCommandLine) {
  const struct {
    std::vector<const char *> args;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*expect)(Settings &);  // what differs from the defaults
  } cases[] = {
      {{}, [](Settings &) {}},
      {{"x.log"}, [](Settings &o) { o.log_paths = {"x.log"}; }},
      {{"--csv", "x.log"},
       [](Settings &o) {
         o.format = Format::kCsv;
         o.log_paths = {"x.log"};
       }},
      {{"--json", "--auto"},
       [](Settings &o) {
         o.format = Format::kJson;
         o.auto_search = true;
       }},
      {{"--csv", "--csv"}, [](Settings &o) { o.format = Format::kCsv; }},
      {{"--block-size", "64", "--", "-x.log"},
       [](Settings &o) {
         // After "--" a word that starts with a dash is a path, not an option.
         o.log_paths = {"-x.log"};
         o.block_size = 64;
       }},
      {{"--block-size=4096", "a.log"},
       [](Settings &o) {
         // An option's value may follow "=" or be the next word, as in the case before; both forms
         // must give the same setting.
         o.log_paths = {"a.log"};
         o.block_size = 4096;
       }},
      {{"--threads", "1", "a.log"},
       [](Settings &o) {
         o.log_paths = {"a.log"};
         o.threads = 1;
       }},
      {{"--threads=16", "a.log"},
       [](Settings &o) {
         o.log_paths = {"a.log"};
         // 16 is the highest thread count accepted and 1, above, the lowest; 0 and 17 are among
         // the rejected command lines.
         o.threads = 16;
       }},
      {{"-"}, [](Settings &o) { o.log_paths = {"-"}; }},
      {{"a.log.2", "-", "a.log"},
       [](Settings &o) {
         // Paths keep the order in which they were given, with "-" in its place among them.
         o.log_paths = {"a.log.2", "-", "a.log"};
       }},
      {{"--follow", "a.log"},
       [](Settings &o) {
         o.follow = true;
         o.log_paths = {"a.log"};
       }},
      {{"-h"}, [](Settings &o) { o.help = true; }},
      {{"--help", "--version"},
       [](Settings &o) {
         // Parsing goes on after --help, so both flags end up set.
         o.help = true;
         o.version = true;
       }},
      {{"--", "--csv"}, [](Settings &o) { o.log_paths = {"--csv"}; }},
      {{"-q", "a.log"},
       [](Settings &o) {
         o.quiet = true;
         o.log_paths = {"a.log"};
       }},
      {{"--quiet"}, [](Settings &o) { o.quiet = true; }},
  };
  for (const auto &c : cases) {
    Settings expected;
    c.expect(expected);
    Settings options;
    std::string error;
    // An assertion, because the settings of a failed parse are not worth comparing.
    ASSERT_TRUE(Parse(c.args, &options, &error)) << Line(c.args) << error;
    EXPECT_EQ(options.format, expected.format) << Line(c.args);
    EXPECT_EQ(options.auto_search, expected.auto_search) << Line(c.args);
    EXPECT_EQ(options.follow, expected.follow) << Line(c.args);
    EXPECT_EQ(options.help, expected.help) << Line(c.args);
    EXPECT_EQ(options.version, expected.version) << Line(c.args);
    EXPECT_EQ(options.log_paths, expected.log_paths) << Line(c.args);
    EXPECT_EQ(options.block_size, expected.block_size) << Line(c.args);
    EXPECT_EQ(options.threads, expected.threads) << Line(c.args);
    EXPECT_EQ(options.quiet, expected.quiet) << Line(c.args);
  }
}

// Dates are checked in two steps. Parse accepts these pairs even when they are reversed, because a
// word such as "today" has no value until ResolveDates gets the current time; only then can the
// two bounds be compared. A fixed time keeps the outcome the same on whatever day the test runs.
TEST(Options, ResolvesDatesNamedFromNowBeforeComparingThem) {
  // 2026-03-18T15:30:00 on the listing's clock.
  constexpr kyv_lister::WallSeconds kNow = 1773847800;
  const struct {
    std::vector<const char *> args;
    bool ok;
  } cases[] = {
      {{"--since", "yesterday", "--until", "yesterday"}, true},
      {{"--since", "-1w", "--until", "today"}, true},
      {{"--since", "today", "--until", "-1d"}, false},
      {{"--since", "2026-03-19", "--until", "today"}, false},
      {{"--since", "this-month", "--until", "2026-02-28"}, false},
      {{"--since=last-year", "--until=this-year"}, true},
  };
  for (const auto &c : cases) {
    Settings options;
    std::string error;
    ASSERT_TRUE(Parse(c.args, &options, &error)) << Line(c.args) << error;
    // With today being 18 March 2026, "this-month" starts on 1 March, after 28 February, and
    // "today" starts after any moment of the day before, so both pairs are refused. "yesterday"
    // for both bounds passes.
    EXPECT_EQ(kyv_lister::ResolveDates(kNow, &options, &error), c.ok)
        << Line(c.args);
    if (!c.ok) {
      EXPECT_EQ(error, "--since is later than --until") << Line(c.args);
    }
  }
  Settings options;
  std::string error;
  // ResolveDates works on what Parse stored in the settings, so the parse has to succeed first.
  ASSERT_TRUE(Parse({"--since", "yesterday", "--until", "yesterday"}, &options,
                    &error));
  ASSERT_TRUE(kyv_lister::ResolveDates(kNow, &options, &error));
  // The same word gives different seconds by its role: --since takes the first second of 17 March
  // and --until the last, so the pair covers that whole day instead of a single moment.
  EXPECT_EQ(kyv_lister::FormatReading(options.filter.since.seconds),
            "2026-03-17T00:00:00");
  EXPECT_EQ(kyv_lister::FormatReading(options.filter.until.seconds),
            "2026-03-17T23:59:59");
}

// Every command line here must fail in Parse itself, without ResolveDates. That includes the last
// pair of dates, which are both fixed and can be compared at once. The numeric cases cover zero,
// trailing letters, and values too large for the type, which must be refused and not cut short or
// wrapped.
TEST(Options, RejectsBadCommandLines) {
  const struct {
    std::vector<const char *> args;
    // Only a part of the message, enough to show that the intended rule refused the line and not
    // some other one.
    const char *message_part;
  } cases[] = {
      {{"--csv", "--json"}, "exclude each other"},
      {{"--json", "--csv"}, "exclude each other"},
      {{"--auto", "x.log"}, "--auto"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--csvx"}, "unknown option"},
      {{"--block-size"}, "needs BYTES"},
      {{"--block-size="}, "bad block size"},
      {{"--block-size", "0"}, "bad block size"},
      {{"--block-size", "12k"}, "bad block size"},
      {{"--block-size", "99999999999999999999999"}, "bad block size"},
      {{"--threads", "0"}, "bad thread count 0 (1 to 16)"},
      {{"--threads", "17"}, "bad thread count"},
      {{"--threads", "4x"}, "bad thread count"},
      {{"--threads", "99999999999"}, "bad thread count"},
      {{"--csv=yes"}, "takes no value"},
      {{""}, "empty"},
      {{"a.log", ""}, "empty"},
      // One date is one log's: rotated copies end on different days.
      {{"--end-date", "2026-03-01", "q.log.1", "q.log"}, "one log's last line"},
      {{"q.log.1", "-", "--end-date=2026-03-01"}, "one log's last line"},
      // Standard output carries one of the listing, the totals, the links
      // and the alerts.
      {{"--alert", "silent:1d", "--csv", "q.log"}, "--alert writes its lines"},
      {{"--alert", "no-session:1d", "--by", "day"}, "--alert writes its lines"},
      {{"--silent-for", "3d", "--alert", "silent:1d"}, "--silent-for with it"},
      {{"--links", "--by", "remote"}, "--by and --links"},
      {{"--html", "r", "--metrics", "r"}, "name the same file"},
      {{"--html", "r.html", "--links"}, "--links with it"},
      {{"--alert", "silent:1d:"}, "bad condition for --alert: silent:1d:"},
      {{"--silent-for", "30"}, "bad span for --silent-for: 30"},
      {{"--version", "extra"}, "--version takes no other word (extra)"},
      {{"--help", "q.log"}, "--help takes no other word (q.log)"},
      {{"--since", "-1y"}, "bad date for --since: -1y"},
      {{"--until", "tomorrow"}, "or today, yesterday, -Nh"},
      {{"--since", "2026-03-02", "--until", "2026-03-01"}, "later than"},
  };
  for (const auto &c : cases) {
    kyv_lister::Settings options;
    std::string error;
    // Not an assertion, so one command line wrongly accepted does not hide the results of those
    // after it.
    EXPECT_FALSE(Parse(c.args, &options, &error)) << Line(c.args);
    EXPECT_NE(error.find(c.message_part), std::string::npos)
        << Line(c.args) << ": " << error;
  }
}

}  // namespace
