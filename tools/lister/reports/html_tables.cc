#include "lister/reports/html_tables.h"

#include "lister/common/formatting.h"
#include "lister/reports/html_text.h"

namespace kyv_lister {

std::string Table(const char *caption, const char *heading,
                  const std::vector<TotalsRow> &rows, const TotalsRow *rest,
                  const ExtraColumn *extra) {
  std::string t =
      std::string("<div class=\"scroll\"><table><caption>") + caption +
      "</caption>\n<thead><tr><th>" + heading +
      "</th><th>Sessions</th><th>In</th><th>Out</th>"
      "<th>Online</th><th>KB sent</th><th>KB received</th>"
      "<th>Mean speed</th>" +
      (extra != nullptr ? std::string("<th>") + extra->heading + "</th>"
                        : std::string()) +
      "</tr></thead>\n<tbody>\n";
  TotalsRow all;
  all.group = "All";
  bool in_rows = true;
  const auto line = [&t, &in_rows, extra](const TotalsRow &row) {
    t += "<tr><td>" + EscapeForHtml(row.group) + "</td><td>" +
         Count(row.sessions) + "</td><td>" + Count(row.incoming) + "</td><td>" +
         Count(row.outgoing) + "</td><td>" +
         FormatDuration(row.online_seconds) + "</td><td>" +
         std::to_string(row.end_first_total) + "</td><td>" +
         std::to_string(row.end_second_total) + "</td><td>" +
         std::to_string(row.MeanSpeed()) + "</td>";
    if (extra != nullptr) {
      t +=
          "<td>" + (in_rows ? extra->cell(row.group) : std::string()) + "</td>";
    }
    t += "</tr>\n";
  };
  for (const TotalsRow &row : rows) {
    line(row);
    all.Add(row);
  }
  in_rows = false;
  if (rest != nullptr) {
    line(*rest);
    all.Add(*rest);
  }
  t += "</tbody>\n<tfoot>\n";
  line(all);
  return t + "</tfoot></table></div>\n";
}

}  // namespace kyv_lister
