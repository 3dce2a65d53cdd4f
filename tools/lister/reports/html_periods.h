// The periods the HTML report charts and lists: how many a span holds,
// the rows of each, and the latest of them.
#ifndef KYV_TOOLS_LISTER_REPORTS_HTML_PERIODS_H
#define KYV_TOOLS_LISTER_REPORTS_HTML_PERIODS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lister/reports/totals.h"

namespace kyv_lister {

// How many periods from the one that holds first_day to the one that holds
// last_day.
int64_t PeriodsSpanned(Grouping grouping, int64_t first_day, int64_t last_day);

// The rows of the periods from the one that holds first_day to the one
// that holds last_day, in order, those without a session as empty rows.
// rows: the totals' rows, in order.
// REQUIRES: the periods are few (a chart's, at most kMaxBars).
std::vector<TotalsRow> PeriodsCharted(Grouping grouping,
                                      const std::vector<TotalsRow> &rows,
                                      int64_t first_day, int64_t last_day);

// The last max rows, and the rest added up in *earlier (named for them).
std::vector<TotalsRow> LatestRows(std::vector<TotalsRow> rows, std::size_t max,
                                  const char *earlier_name, TotalsRow *earlier);

// A chart's bar label: the period's name, or its part after the year.
std::string PeriodLabel(Grouping grouping, const std::string &name);

}  // namespace kyv_lister

#endif
