/*
 * Adds sessions up by day, week, month, year, hour or remote, and writes one row per group at the
 * end. Each session passes from the report's Take to Totals::Add, which finds its group and adds
 * to that group's figures. Forks do the same for their share and are joined before Finish, which
 * walks the groups with ForEachRow and writes CSV, JSON or a table. Time groups are held under
 * integer keys: PeriodKey makes those for days and longer periods, Totals::Add those for hours,
 * and PeriodName turns them into text.
 */
#include "lister/reports/totals.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <utility>

#include "lister/common/calendar.h"
#include "lister/common/formatting.h"

namespace kyv_lister {
namespace {

constexpr int64_t kSecondsPerHour = 3600;
// The most bytes a row takes but its padding: the name at its widest
// escape, and ten numbers with their keys.
constexpr std::size_t kRowMax = kRemoteTextMax * kJsonPerByte + 512;

// Adds no terminating zero and checks no bounds: the caller's buffer must have the room. The
// returned end lets calls be nested.
char *WriteText(std::string_view text, char *out) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char *Comma(char *out) {
  *out = ',';
  return out + 1;
}

const char *Heading(Grouping grouping) {
  switch (grouping) {
    case Grouping::kDay:
      return "Day";
    case Grouping::kWeek:
      return "Week";
    case Grouping::kMonth:
      return "Month";
    case Grouping::kYear:
      return "Year";
    case Grouping::kHour:
      return "Hour";
    case Grouping::kRemote:
      break;
  }
  return "Remote";
}

}  // namespace

// Keys of one grouping grow with time, and PeriodName must undo what is done here. A month's key
// counts months from year 0: January 2026 is 2026 * 12 + 1 - 1 = 24312. An hour's key does not
// come from here, as a day number does not hold it.
int64_t PeriodKey(Grouping grouping, int64_t day) {
  switch (grouping) {
    case Grouping::kWeek:
      return IsoWeekKey(day);
    case Grouping::kMonth: {
      const Date date = DateOfDay(day);
      return date.year * 12 + date.month - 1;
    }
    case Grouping::kYear:
      return DateOfDay(day).year;
    case Grouping::kDay:
    case Grouping::kHour:
    case Grouping::kRemote:
      break;
  }
  return day;
}

// The result is later than day even when day itself starts a period. For weeks, day 0 (a Thursday)
// gives 0 + 7 - 3 = 4, the Monday after it, and day 4 gives 4 + 7 - 0 = 11.
int64_t NextPeriodStart(Grouping grouping, int64_t day) {
  const Date date = DateOfDay(day);
  switch (grouping) {
    case Grouping::kWeek:
      // 1970-01-01 was a Thursday: Mondays are 4 days after a multiple of 7.
      return day + 7 - FloorModulo(day - 4, 7);
    case Grouping::kMonth:
      return date.month == 12 ? DaysFromCivil(date.year + 1, 1, 1)
                              : DaysFromCivil(date.year, date.month + 1, 1);
    case Grouping::kYear:
      return DaysFromCivil(date.year + 1, 1, 1);
    case Grouping::kDay:
    case Grouping::kHour:
    case Grouping::kRemote:
      break;
  }
  return day + 1;
}

std::string PeriodName(Grouping grouping, int64_t key) {
  char text[64];
  switch (grouping) {
    case Grouping::kDay: {
      const Date date = DateOfDay(key);
      // Most years have four digits: a day's name each row of --by day.
      if (date.year >= 0 && date.year <= 9999) {
        const auto year = unsigned(date.year);
        const unsigned digits[] = {
            year / 1000,     year / 100 % 10, year / 10 % 10, year % 10,
            date.month / 10, date.month % 10, date.day / 10,  date.day % 10};
        const std::size_t at[] = {0, 1, 2, 3, 5, 6, 8, 9};
        // The 11 bytes include the terminating zero, which the return below needs. The digits then
        // go to the places in at, which leave out the dashes at 4 and 7.
        std::memcpy(text, "0000-00-00", 11);
        for (std::size_t i = 0; i < 8; ++i) text[at[i]] = char('0' + digits[i]);
        break;
      }
      std::snprintf(text, sizeof text, "%04" PRId64 "-%02u-%02u", date.year,
                    date.month, date.day);
      break;
    }
    // The key is read as the year times 100 plus the week: 202602 gives "2026-W02". Floor division
    // here and for months keeps the second part in range for negative keys too: month key -1 is
    // month 12 of year -1, where plain division would give year 0.
    case Grouping::kWeek:
      std::snprintf(text, sizeof text, "%04" PRId64 "-W%02" PRId64,
                    FloorDivide(key, 100), FloorModulo(key, 100));
      break;
    case Grouping::kMonth:
      std::snprintf(text, sizeof text, "%04" PRId64 "-%02" PRId64,
                    FloorDivide(key, 12), FloorModulo(key, 12) + 1);
      break;
    case Grouping::kYear:
      std::snprintf(text, sizeof text, "%04" PRId64, key);
      break;
    case Grouping::kHour:
    case Grouping::kRemote:
      std::snprintf(text, sizeof text, "%02" PRId64, key);
      break;
  }
  return text;
}

namespace {

// A report that adds the sessions up and writes the rows at the end.
class TotalsReport : public SessionSink {
 public:
  TotalsReport(Grouping grouping, Format format, TimeZone zone, std::FILE *out)
      : totals_(grouping, zone),
        grouping_(grouping),
        format_(format),
        zone_(zone),
        out_(out) {}
  void Take(const Session &session) override { totals_.Add(session); }
  // The fork starts with empty totals and the same grouping and zone, which Join relies on. It
  // shares the stream but writes to it only if it is finished itself.
  std::unique_ptr<SessionSink> Fork() override {
    return std::make_unique<TotalsReport>(grouping_, format_, zone_, out_);
  }
  void Join(SessionSink &fork) override {
    totals_.Join(static_cast<TotalsReport &>(fork).totals_);
  }
  void Finish() override {
    switch (format_) {
      case Format::kCsv:
        WriteCsv();
        return;
      case Format::kJson:
        WriteJson();
        return;
      case Format::kText:
        break;
    }
    WriteTable();
  }

 private:
  // The rows' lines are made in place, a write each: millions of remotes
  // are millions of rows.
  void WriteCsv() {
    std::fputs(
        "group,sessions,incoming,outgoing,online_seconds,end_first_total,"
        "end_second_total,mean_speed,negative_durations,over_day_durations\n",
        out_);
    // A remote is the log's text; a time group is the lister's own.
    const bool remotes = grouping_ == Grouping::kRemote;
    std::string line(kRowMax, '\0');
    totals_.ForEachRow([&](const TotalsRow &row) {
      char *o = line.data();
      o = remotes ? WriteQuotedForCsv(row.group, o) : WriteText(row.group, o);
      // The values are matched to the heading by order alone, so a new column has to go into the
      // same place in both. Counts and sums are in separate arrays because they differ in sign and
      // need different writers.
      const uint64_t counts[] = {row.sessions, row.incoming, row.outgoing};
      for (const uint64_t count : counts) o = WriteUnsigned(count, Comma(o));
      const int64_t sums[] = {row.online_seconds, row.end_first_total,
                              row.end_second_total, row.MeanSpeed()};
      for (const int64_t sum : sums) o = WriteInt(sum, Comma(o));
      o = WriteUnsigned(row.negative_durations, Comma(o));
      o = WriteUnsigned(row.over_day_durations, Comma(o));
      *o++ = '\n';
      std::fwrite(line.data(), 1, std::size_t(o - line.data()), out_);
    });
  }

  void WriteJson() {
    std::string line(kRowMax, '\0');
    totals_.ForEachRow([&](const TotalsRow &row) {
      char *o = WriteText("{\"group\":", line.data());
      o = WriteQuotedForJson(row.group, o);
      o = WriteUnsigned(row.sessions, WriteText(",\"sessions\":", o));
      o = WriteUnsigned(row.incoming, WriteText(",\"incoming\":", o));
      o = WriteUnsigned(row.outgoing, WriteText(",\"outgoing\":", o));
      o = WriteInt(row.online_seconds, WriteText(",\"online_seconds\":", o));
      o = WriteInt(row.end_first_total, WriteText(",\"end_first_total\":", o));
      o = WriteInt(row.end_second_total,
                   WriteText(",\"end_second_total\":", o));
      o = WriteInt(row.MeanSpeed(), WriteText(",\"mean_speed\":", o));
      o = WriteUnsigned(row.negative_durations,
                        WriteText(",\"negative_durations\":", o));
      o = WriteUnsigned(row.over_day_durations,
                        WriteText(",\"over_day_durations\":", o));
      o = WriteText("}\n", o);
      std::fwrite(line.data(), 1, std::size_t(o - line.data()), out_);
    });
  }

  // The rows twice: once, in no order, for the widest name and the sum;
  // once to write.
  void WriteTable() {
    // The sum is made from the rows' totals, not from their means, so the mean speed of "All" is
    // weighted by sessions. Three sessions at 30000 and one at 10000 give 100000 / 4 = 25000, not
    // 20000.
    TotalsFigures all;
    std::size_t width = std::strlen(Heading(grouping_));
    bool any = false;
    std::string escaped(kRowMax, '\0');
    totals_.ForEachRow(
        [&](const TotalsRow &row) {
          all.Add(row);
          const char *end = WriteEscapedForText(row.group, escaped.data());
          // The name is measured as escaped, the way WriteLine will write it; measured raw, a name
          // that grows in escaping would push its row's columns to the right.
          width = std::max(
              width,
              ShownLength({escaped.data(), std::size_t(end - escaped.data())}));
          any = true;
        },
        false);
    const int w = int(width);
    // The end line's two numbers are the kilobytes sent and received.
    std::fprintf(out_, "%-*s  %8s  %6s  %6s  %10s  %9s  %11s  %10s\n", w,
                 Heading(grouping_), "Sessions", "In", "Out", "Online",
                 "KB sent", "KB received", "Mean speed");
    // Padding can add up to width bytes to a row, on top of what kRowMax covers.
    std::string line(width + kRowMax, '\0');
    totals_.ForEachRow(
        [&](const TotalsRow &row) { WriteLine(row.group, width, row, &line); });
    // With no rows there is no "All" line, just the heading. The name needs no measuring: the
    // shortest heading, "Day", is as wide.
    if (any) WriteLine("All", width, all, &line);
    if (totals_.without_start() != 0) {
      std::fprintf(out_, "(%" PRIu64 " without a start time left out)\n",
                   totals_.without_start());
    }
    if (all.negative_durations != 0) {
      std::fprintf(out_,
                   "(%" PRIu64
                   " with a negative duration left out of the time online)\n",
                   all.negative_durations);
    }
    if (all.over_day_durations != 0) {
      std::fprintf(out_,
                   "(%" PRIu64 " over 24 hours left out of the time online)\n",
                   all.over_day_durations);
    }
  }

  // The line "%s  %8" PRIu64 "  %6" PRIu64 "  %6" PRIu64 "  %10s  %9" PRId64
  // "  %11" PRId64 "  %10" PRId64 "\n" writes, the name escaped and padded
  // to width characters. REQUIRES: line holds width + kRowMax bytes.
  void WriteLine(std::string_view name, std::size_t width,
                 const TotalsFigures &row, std::string *line) {
    char *const at = line->data();
    char *o = WriteEscapedForText(name, at);
    const std::size_t shown = ShownLength({at, std::size_t(o - at)});
    if (shown < width) o = WriteLeftAligned("", width - shown, o);
    char number[kDurationTextMax];
    // All the numbers share one buffer. This works because each call's argument writes the number
    // before the body copies it into the line, so a number must be placed before the next is made.
    // The column widths repeat those of the heading in WriteTable.
    const auto right = [&](std::size_t n, std::size_t columns) {
      o = WriteRightAligned({number, n}, columns, WriteText("  ", o));
    };
    right(std::size_t(WriteUnsigned(row.sessions, number) - number), 8);
    right(std::size_t(WriteUnsigned(row.incoming, number) - number), 6);
    right(std::size_t(WriteUnsigned(row.outgoing, number) - number), 6);
    right(std::size_t(WriteDuration(row.online_seconds, number) - number), 10);
    right(std::size_t(WriteInt(row.end_first_total, number) - number), 9);
    right(std::size_t(WriteInt(row.end_second_total, number) - number), 11);
    right(std::size_t(WriteInt(row.MeanSpeed(), number) - number), 10);
    *o++ = '\n';
    std::fwrite(at, 1, std::size_t(o - at), out_);
  }

  Totals totals_;
  Grouping grouping_;
  Format format_;
  TimeZone zone_;
  std::FILE *out_;
};

}  // namespace

// A duration of exactly a day still counts as time online. A session left out of that time keeps
// its place in the session counts, the end totals and the speed, so those cover more sessions than
// online_seconds may.
void TotalsFigures::Add(const Session &session) {
  ++sessions;
  ++(session.direction == 'I' ? incoming : outgoing);
  if (session.duration < 0) {
    ++negative_durations;
  } else if (session.duration > kSecondsPerDay) {
    ++over_day_durations;
  } else {
    online_seconds += session.duration;
  }
  end_first_total += session.end_first;
  end_second_total += session.end_second;
  speed_total += session.speed;
}

void TotalsFigures::Add(const TotalsFigures &row) {
  sessions += row.sessions;
  incoming += row.incoming;
  outgoing += row.outgoing;
  online_seconds += row.online_seconds;
  negative_durations += row.negative_durations;
  over_day_durations += row.over_day_durations;
  end_first_total += row.end_first_total;
  end_second_total += row.end_second_total;
  speed_total += row.speed_total;
}

// Without the test an empty group would divide zero by zero. Halves are rounded away from zero: a
// total of 5 over 2 sessions gives 3.
int64_t TotalsFigures::MeanSpeed() const {
  if (sessions == 0) return 0;
  return std::llround(double(speed_total) / double(sessions));
}

void Totals::Add(const Session &session) {
  // Comes before the test for a start, so a session without one still counts for its remote; in
  // the time groupings it is only added to without_start_.
  if (grouping_ == Grouping::kRemote) {
    by_remote_[session.remote_name()].Add(session);
    return;
  }
  if (!session.has_start) {
    ++without_start_;
    return;
  }
  const WallSeconds wall = StartReading(session, zone_);
  if (grouping_ == Grouping::kHour) {
    const int64_t hour = SecondOfDay(wall) / kSecondsPerHour;
    // The pointer spares a lookup in by_time_ after an hour's first session. Like last_group_, it
    // relies on the figures in by_time_ staying where they are when other keys are added.
    TotalsFigures *&group = hour_groups_[std::size_t(hour)];
    if (group == nullptr) group = &by_time_[hour];
    group->Add(session);
    return;
  }
  // Sessions come in the order of the log: most fall on the day of the one
  // before.
  // In unsigned arithmetic: the distance of any two starts has its value.
  if (last_group_ == nullptr || wall < last_day_start_ ||
      uint64_t(wall) - uint64_t(last_day_start_) >= uint64_t(kSecondsPerDay)) {
    const int64_t day = DayOf(wall);
    const int64_t key = PeriodKey(grouping_, day);
    // A new day need not mean a new group: by month, going from the 8th to the 9th keeps the key,
    // and the lookup is skipped.
    if (last_group_ == nullptr || key != last_key_) {
      last_group_ = &by_time_[key];
      last_key_ = key;
    }
    // Set even when the group stays the same, so that later sessions of this day pass the quick
    // test above. With a day start of 86400, a reading of 90000 passes (3600 after it) and one of
    // 172800 does not.
    last_day_start_ = day * kSecondsPerDay;
  }
  last_group_->Add(session);
}

// Both must have the same grouping and zone, or equal keys would mean different periods. A
// grouping fills either the time groups or the remotes, so one of the two loops finds nothing to
// add.
void Totals::Join(const Totals &other) {
  for (const auto &[key, figures] : other.by_time_) by_time_[key].Add(figures);
  // The remotes new here in the order they came to other.
  other.by_remote_.ForEach(
      [this](std::string_view name, const TotalsFigures &figures) {
        by_remote_[name].Add(figures);
      });
  without_start_ += other.without_start_;
}

void Totals::ForEachRow(const std::function<void(const TotalsRow &)> &fn,
                        bool in_order) const {
  // One row is used for all the calls, so fn must copy what it wants to keep. The casts assign the
  // figures alone and leave the key and the name to be set beside them; for a remote the key is
  // not set.
  TotalsRow row;
  if (grouping_ != Grouping::kRemote) {
    for (const auto &[key, figures] : by_time_) {
      static_cast<TotalsFigures &>(row) = figures;
      row.key = key;
      row.group = PeriodName(grouping_, key);
      fn(row);
    }
    return;
  }
  // The order asked for matters to remotes alone: the time groups above come in the order of
  // by_time_ either way. Skipping it saves the list and the sort below.
  if (!in_order) {
    by_remote_.ForEach([&](std::string_view name, const TotalsFigures &f) {
      static_cast<TotalsFigures &>(row) = f;
      row.group.assign(name);
      fn(row);
    });
    return;
  }
  struct Group {
    std::string_view name;
    const TotalsFigures *figures;
  };
  // Names and pointers are sorted instead of whole rows, which would copy each remote's figures
  // and text. They point into by_remote_, which must not change until the last row is passed on.
  std::vector<Group> groups;
  groups.reserve(by_remote_.size());
  by_remote_.ForEach([&groups](std::string_view name, const TotalsFigures &f) {
    groups.push_back({name, &f});
  });
  // Most sessions first, then by name, so equal counts don't depend on the order of the log: b
  // with 5, a with 5 and c with 9 come out as c, a, b.
  std::sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
    return a.figures->sessions != b.figures->sessions
               ? a.figures->sessions > b.figures->sessions
               : a.name < b.name;
  });
  for (const Group &group : groups) {
    static_cast<TotalsFigures &>(row) = *group.figures;
    row.group.assign(group.name);
    fn(row);
  }
}

std::vector<TotalsRow> Totals::Rows() const {
  std::vector<TotalsRow> rows;
  // push_back copies the row, as it has to, since the next call overwrites it.
  ForEachRow([&rows](const TotalsRow &row) { rows.push_back(row); });
  return rows;
}

// The stream is neither owned nor closed here and must stay open until Finish.
std::unique_ptr<SessionSink> MakeTotalsReport(Grouping grouping, Format format,
                                              TimeZone zone, std::FILE *out) {
  return std::make_unique<TotalsReport>(grouping, format, zone, out);
}

}  // namespace kyv_lister
