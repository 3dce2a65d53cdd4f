// The lister's command line: one table of options gives both the parser
// and the --help text.
#ifndef KYV_TOOLS_LISTER_COMMAND_OPTIONS_H
#define KYV_TOOLS_LISTER_COMMAND_OPTIONS_H

#include <string>
#include <vector>

#include "lister/common/calendar.h"
#include "lister/common/settings.h"

namespace kyv_lister {

// Fills settings from the arguments; false with a one-line *error on a bad
// command line. Options come as "--name VALUE" or "--name=VALUE"; "--" ends
// them.
bool ParseOptions(int argc, const char *const *argv, Settings *settings,
                  std::string *error);

// Resolves the bounds named from now ("yesterday", "-3d"), now being the
// run's start read on the listing's clock (UTC, or the log's with --local),
// and checks that --since is not later than --until; false with *error.
bool ResolveDates(WallSeconds now, Settings *settings, std::string *error);

// The --help text, made from the option table and the exit statuses; the
// history's options and statuses only in a build that has them.
std::string UsageText();

// One row of the option table as the manual page and the shell completion
// show it; a row without a name is a heading (an empty one ends a group).
struct OptionDoc {
  const char *name;
  const char *alias;       // a second name, or null
  const char *value_name;  // null for an option without a value
  const char *help;        // lines after the first begin with "\n"
  // Every value the option takes, when they are few (--by's groups);
  // otherwise empty.
  std::vector<std::string> choices;
};

// The rows of --help, in its order, without the history's in a build
// without it.
std::vector<OptionDoc> OptionDocs();

// The usage lines and the paragraph that --help begins with.
const char *UsageHead();

// The note after the options: a value may follow its option after "=".
extern const char kValueAfterEquals[];

// The values of the options, for their tests. Each is false for any text
// it does not take.
// A bound of --since or --until, as ParseDateBound reads it.
bool ParseDate(const char *text, bool end_of_period, DateBound *bound);
bool ParseDirection(const char *text, char *direction);  // "in", "out"
// "day", "week", "month", "hour" or "remote".
bool ParseGrouping(const char *text, Grouping *grouping);

}  // namespace kyv_lister

#endif
