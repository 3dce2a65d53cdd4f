// What the lister says of a log's years: its anchor in words, where its
// stamps ran back, and whether it is out of order.
#include <algorithm>
#include <cstdio>
#include <string>

#include "lister/reading/years.h"

namespace kyv_lister {
namespace {

// Places listed by RunBackMessage before "and N more".
constexpr std::size_t kRunBacksNamed = 3;
// A log is out of order when its stamps run back at least this often, and
// more than once per ten days of sessions.
constexpr std::size_t kOutOfOrderRunBacks = 8;

std::string DateText(int64_t time) { return FormatReading(time).substr(0, 10); }

}  // namespace

// "31.12 23:50:00": a reading as the log's stamp writes it.
std::string StampText(WallSeconds wall) {
  const Date date = DateOfDay(DayOf(wall));
  const auto second = unsigned(SecondOfDay(wall));
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u %02u:%02u:%02u", date.day,
                date.month, second / 3600, second / 60 % 60, second % 60);
  return text;
}

std::string DescribeAnchor(const Anchor &anchor) {
  switch (anchor.kind) {
    case AnchorKind::kFileDate:
      return "the file's date (" + FormatReading(anchor.time) + "Z)";
    case AnchorKind::kHeaderDate:
      return "the date its compressed header records (" +
             FormatReading(anchor.time) + "Z)";
    case AnchorKind::kToday:
      return "today (" + FormatReading(anchor.time) + "Z)";
    case AnchorKind::kHistory:
      return "the history's own sessions (" + FormatReading(anchor.time) + ")";
    case AnchorKind::kEndDate:
      break;
  }
  return "--end-date " + DateText(anchor.time);
}

bool OutOfOrder(const LogYears &years) {
  return years.run_backs.size() >= kOutOfOrderRunBacks &&
         years.run_backs.size() * 10 > years.days;
}

std::string RunBackMessage(const LogYears &years) {
  const std::vector<RunBack> &places = years.run_backs;
  if (places.empty()) return {};
  if (OutOfOrder(years)) {
    return years.log + ": its stamps run back in time " +
           std::to_string(places.size()) + " times over " +
           std::to_string(years.days) +
           " days of sessions, far more often than a log written in time "
           "order can (once a year): the log is out of order, and its "
           "sessions are placed in " +
           std::to_string(years.first_year) + " to " +
           std::to_string(years.last_year) + ", the last at or before " +
           DescribeAnchor(years.anchor);
  }
  std::string text = years.log + ": its stamps run back in time at session";
  if (places.size() > 1) text += "s";
  const std::size_t named = std::min(places.size(), kRunBacksNamed);
  for (std::size_t i = 0; i < named; ++i) {
    text += i == 0                                     ? " "
            : i + 1 == named && named == places.size() ? " and "
                                                       : ", ";
    text += std::to_string(places[i].session) + " (" +
            StampText(places[i].after) + " after " +
            StampText(places[i].before) + ")";
  }
  if (named < places.size()) {
    text += " and " + std::to_string(places.size() - named) + " more";
  }
  return text + "; its sessions are placed in " +
         std::to_string(years.first_year) + " to " +
         std::to_string(years.last_year) + ", the last at or before " +
         DescribeAnchor(years.anchor);
}

std::string YearTurnMessage(const LogYears &years) {
  if (years.run_backs.empty()) return {};
  const RunBack &turn = years.run_backs.back();
  return years.log + ": its stamps run back in time at session " +
         std::to_string(turn.session) + " (" + StampText(turn.after) +
         " after " + StampText(turn.before) + "); " +
         std::to_string(DateOfDay(DayOf(turn.after)).year) + " begins there";
}

}  // namespace kyv_lister
