// Totals of sessions by period or by remote: the figures a sysop accounts
// for (calls, time online, the end line's numbers, the connect speed).
#ifndef KYV_TOOLS_LISTER_REPORTS_TOTALS_H
#define KYV_TOOLS_LISTER_REPORTS_TOTALS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lister/common/remote_table.h"
#include "lister/common/session.h"
#include "lister/common/settings.h"
#include "lister/common/sink.h"
#include "lister/common/wall_clock.h"

namespace kyv_lister {

// The figures of one group.
struct TotalsFigures {
  uint64_t sessions = 0;
  uint64_t incoming = 0;
  uint64_t outgoing = 0;
  // The durations from 0 to 24 hours, as the summary counts them; the
  // others come from damaged or unpaired logs and are counted apart.
  int64_t online_seconds = 0;
  uint64_t negative_durations = 0;
  uint64_t over_day_durations = 0;
  int64_t end_first_total = 0;
  int64_t end_second_total = 0;
  int64_t speed_total = 0;

  void Add(const Session &session);
  void Add(const TotalsFigures &figures);
  // The mean connect speed, rounded; 0 for no session.
  int64_t MeanSpeed() const;
};

struct TotalsRow : TotalsFigures {
  // "2026-01-08", "2026-W02", "2026-01", "2026", "08" (hour of the start),
  // or the remote's word.
  std::string group;
  int64_t key = 0;  // a time group's PeriodKey (the hour); 0 for a remote
};

// The key of the period (day, week, month or year) that holds a day
// (counted from 1970-01-01): later periods have greater keys.
int64_t PeriodKey(Grouping grouping, int64_t day);

// The first day of the period after the one that holds day.
int64_t NextPeriodStart(Grouping grouping, int64_t day);

// The period's name, as the totals write it, from its key: "2026-01-08",
// "2026-W02", "2026-01", "2026"; "08" for an hour.
std::string PeriodName(Grouping grouping, int64_t key);

// Adds sessions up by group.
class Totals {
 public:
  Totals(Grouping grouping, TimeZone zone) : grouping_(grouping), zone_(zone) {}
  // It keeps pointers into its own groups.
  Totals(const Totals &) = delete;
  Totals &operator=(const Totals &) = delete;
  void Add(const Session &session);
  // Adds the groups of other, which took the sessions after these: the
  // same as if they were added here.
  void Join(const Totals &other);
  // Time groups in the order of their keys; remotes by sessions, most
  // first, equal counts by name.
  std::vector<TotalsRow> Rows() const;
  // Each row in the same order (or, with in_order false, in no order:
  // remotes are then not sorted), made one at a time: a report of millions
  // of remotes holds no second copy of them.
  void ForEachRow(const std::function<void(const TotalsRow &)> &fn,
                  bool in_order = true) const;
  // The bytes the remotes' groups hold, for measuring.
  std::size_t remote_bytes() const { return by_remote_.bytes_held(); }
  // Sessions that a time grouping left out for want of a start time.
  uint64_t without_start() const { return without_start_; }

 private:
  Grouping grouping_;
  TimeZone zone_;
  // Time groups by a key that sorts as the group's name does.
  std::map<int64_t, TotalsFigures> by_time_;
  // The group the last session went to, its key and the start of the day
  // it fell on (a map's elements stay put): the sessions of a day come
  // together, so a day's group (or its week's, its month's) is looked up
  // once a day, and a start in that day needs no division.
  int64_t last_key_ = 0;
  WallSeconds last_day_start_ = 0;
  TotalsFigures *last_group_ = nullptr;
  // By hour: each hour's group, once it has one.
  std::array<TotalsFigures *, 24> hour_groups_{};
  RemoteTable<TotalsFigures> by_remote_;
  uint64_t without_start_ = 0;
};

// One line per group instead of the sessions: a table, CSV or JSON lines.
std::unique_ptr<SessionSink> MakeTotalsReport(Grouping grouping, Format format,
                                              TimeZone zone, std::FILE *out);

}  // namespace kyv_lister

#endif
