// The lister's command line: one table of options gives both the parser
// and the --help text.
#ifndef KYV_TOOLS_LISTER_COMMAND_OPTIONS_H
#define KYV_TOOLS_LISTER_COMMAND_OPTIONS_H

#include <string>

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

// The values of the options, for their tests. Each is false for any text
// it does not take.
// A bound of --since or --until, as ParseDateBound reads it.
bool ParseDate(const char *text, bool end_of_period, DateBound *bound);
bool ParseDirection(const char *text, char *direction);  // "in", "out"
// "day", "week", "month", "hour" or "remote".
bool ParseGrouping(const char *text, Grouping *grouping);

}  // namespace kyv_lister

#endif
