/*
 * Divides a span of days into calendar periods for the charts and tables. PeriodStart moves a day
 * back to the start of its period, and PeriodsCharted steps on from there, taking the matching
 * totals row or making an empty one. LatestRows shortens a long list and adds up what it cuts.
 */
#include "lister/reports/html_periods.h"

#include "lister/common/calendar.h"
#include "lister/reports/html_text.h"

namespace kyv_lister {
namespace {

// The first day of the period that holds day.
int64_t PeriodStart(Grouping grouping, int64_t day) {
  switch (grouping) {
    case Grouping::kWeek:
      // Day 4 is a Monday, so the modulo is the number of days since the last Monday: day 10 goes
      // back 6 days to day 4.
      return day - FloorModulo(day - 4, 7);
    case Grouping::kMonth: {
      const Date date = DateOfDay(day);
      return DaysFromCivil(date.year, date.month, 1);
    }
    case Grouping::kYear:
      return DaysFromCivil(DateOfDay(day).year, 1, 1);
    case Grouping::kDay:
    case Grouping::kHour:
    case Grouping::kRemote:
      break;
  }
  return day;
}

}  // namespace

int64_t PeriodsSpanned(Grouping grouping, int64_t first_day, int64_t last_day) {
  const Date first = DateOfDay(first_day), last = DateOfDay(last_day);
  switch (grouping) {
    case Grouping::kWeek:
      // From the Monday of the first day's week.
      return (last_day - (first_day - FloorModulo(first_day - 4, 7))) / 7 + 1;
    case Grouping::kMonth:
      // November 2023 to February 2024 gives 12 + 2 - 11 + 1 = 4 months, both ends counted.
      return (last.year - first.year) * 12 + last.month - first.month + 1;
    case Grouping::kYear:
      return last.year - first.year + 1;
    case Grouping::kDay:
    case Grouping::kHour:
    case Grouping::kRemote:
      break;
  }
  return last_day - first_day + 1;
}

std::vector<TotalsRow> PeriodsCharted(Grouping grouping,
                                      const std::vector<TotalsRow> &rows,
                                      int64_t first_day, int64_t last_day) {
  std::vector<TotalsRow> filled;
  std::size_t next = 0;
  for (int64_t day = PeriodStart(grouping, first_day); day <= last_day;
       day = NextPeriodStart(grouping, day)) {
    // Keys ascend in rows and in the periods alike, so next only moves forward; rows before the
    // first period are passed over.
    const int64_t key = PeriodKey(grouping, day);
    while (next < rows.size() && rows[next].key < key) ++next;
    if (next < rows.size() && rows[next].key == key) {
      filled.push_back(rows[next++]);
    } else {
      filled.emplace_back();
      filled.back().group = PeriodName(grouping, key);
      filled.back().key = key;
    }
  }
  return filled;
}

std::vector<TotalsRow> LatestRows(std::vector<TotalsRow> rows, std::size_t max,
                                  const char *earlier_name,
                                  TotalsRow *earlier) {
  // With 130 rows and a max of 100, the first 30 are cut. The name is set even when nothing is
  // cut.
  const std::size_t cut = rows.size() > max ? rows.size() - max : 0;
  for (std::size_t i = 0; i < cut; ++i) earlier->Add(rows[i]);
  earlier->group = std::string(earlier_name) + " (" + Count(cut) + ")";
  rows.erase(rows.begin(), rows.begin() + long(cut));
  return rows;
}

std::string PeriodLabel(Grouping grouping, const std::string &name) {
  return EscapeForHtml(grouping == Grouping::kDay ? name.substr(5) : name);
}

}  // namespace kyv_lister
