// The HTML report's tables of totals.
#ifndef KYV_TOOLS_LISTER_REPORTS_HTML_TABLES_H
#define KYV_TOOLS_LISTER_REPORTS_HTML_TABLES_H

#include <functional>
#include <string>
#include <vector>

#include "lister/reports/totals.h"

namespace kyv_lister {

// A column a table has for its groups alone: its heading, and each
// group's cell as markup.
struct ExtraColumn {
  const char *heading;
  std::function<std::string(const std::string &group)> cell;
};

// A table row per group, a row for the rest when there is one, and the
// row of them all. The end line's two numbers are the kilobytes sent and
// received.
std::string Table(const char *caption, const char *heading,
                  const std::vector<TotalsRow> &rows, const TotalsRow *rest,
                  const ExtraColumn *extra = nullptr);

}  // namespace kyv_lister

#endif
