// The totals against a grouping of the listing's records made here, and each
// format on a small case checked by hand.
#include "lister/reports/totals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lister/command/options.h"
#include "lister/reports/filter.h"
#include "records.h"

namespace {

using kyv_lister::Format;
using kyv_lister::Grouping;
using kyv_lister::TimeZone;
using kyv_lister::Totals;
using kyv_lister::TotalsRow;

// The figures of one group as the reference adds them up.
struct Expected {
  // The zero defaults matter: expected[...] creates a group at its first record and adds to it at
  // once.
  uint64_t sessions = 0, incoming = 0, outgoing = 0;
  int64_t online = 0, end_first = 0, end_second = 0;
  // The sum of the speeds, divided by the sessions only when compared.
  double speed = 0;
};

// The group of a record from its formatted start time. A week is named by
// its Monday here, which sorts as the week's name does; NamesIsoWeeks checks
// the names.
std::string GroupOf(Grouping grouping, const SessionRecord &r) {
  // The slices below rely on the form YYYY-MM-DDTHH:MM:SS: ten characters for the day, seven for
  // the month, four for the year, and two from position 11 for the hour.
  const std::string start = kyv_test::FormatUtc(r.StartTime);
  switch (grouping) {
    case Grouping::kDay:
      return start.substr(0, 10);
    case Grouping::kMonth:
      return start.substr(0, 7);
    case Grouping::kYear:
      return start.substr(0, 4);
    case Grouping::kHour:
      return start.substr(11, 2);
    case Grouping::kRemote:
      return kyv_test::RemoteName(r);
    case Grouping::kWeek:
      break;
  }
  // 1970-01-05 was a Monday.
  const int64_t since_monday =
      ((int64_t{r.StartTime} - 4 * 86400) % (7 * 86400) + 7 * 86400) %
      (7 * 86400);
  // The remainder is taken twice because % keeps the sign of a negative start; adding a week
  // brings it into 0 to 604799. For 1767859202, Thursday 2026-01-08 08:00:02, it is 288002 (three
  // days and 28802 s), which leads back to 2026-01-05.
  return kyv_test::FormatUtc(LogTime(r.StartTime - since_monday)).substr(0, 10);
}

TEST(Totals, MatchAGroupingOfTheRecords) {
  std::vector<SessionRecord> records = kyv_test::GeneratedRecords();
  // Enough records for the two indexes changed below, and for groups that hold more than one
  // session.
  ASSERT_GT(records.size(), 1000u);
  records[7].StartTime = 0;  // counted under remote only
  records[8].Duration = -5;  // left out of the time online
  for (const Grouping grouping :
       {Grouping::kDay, Grouping::kWeek, Grouping::kMonth, Grouping::kYear,
        Grouping::kHour, Grouping::kRemote}) {
    std::map<std::string, Expected> expected;
    for (const SessionRecord &r : records) {
      // The reference skips the startless record just as the totals must. The check of
      // without_start() below expects exactly one, so the generated records may hold no other
      // start of 0.
      if (r.StartTime == 0 && grouping != Grouping::kRemote) continue;
      Expected &e = expected[GroupOf(grouping, r)];
      ++e.sessions;
      // The conditional picks the counter itself, which is then raised. Any direction other than
      // 'I' counts as outgoing.
      ++(r.Direction == 'I' ? e.incoming : e.outgoing);
      // A negative duration drops only the time; the session, its figures and its speed still
      // count.
      if (r.Duration >= 0) e.online += r.Duration;
      e.end_first += r.EndFirstNumber;
      e.end_second += r.EndSecondNumber;
      e.speed += r.ConnectSpeed;
    }
    Totals totals(grouping, TimeZone::kUtc);
    for (const SessionRecord &r : records) totals.Add(kyv_lister::SessionOf(r));
    const std::vector<TotalsRow> rows = totals.Rows();
    // Must hold before the loop, which steps through the map once per row and would otherwise run
    // past its end.
    ASSERT_EQ(rows.size(), expected.size()) << int(grouping);
    EXPECT_EQ(totals.without_start(), grouping == Grouping::kRemote ? 0u : 1u);
    // The map sorts by text, which for these zero-padded names is also the order of time. Weeks
    // are matched by position alone, as the reference names them by their Monday.
    auto in_order = expected.begin();
    for (std::size_t i = 0; i < rows.size(); ++i, ++in_order) {
      const TotalsRow &row = rows[i];
      // Time groups come in the order of time, remotes by count.
      if (grouping == Grouping::kRemote) {
        // Checked first because expected[row.group] below would quietly add an empty group for an
        // unknown name.
        ASSERT_EQ(expected.count(row.group), 1u) << row.group;
      } else if (grouping != Grouping::kWeek) {
        ASSERT_EQ(in_order->first, row.group);
      }
      const Expected &e = grouping == Grouping::kRemote ? expected[row.group]
                                                        : in_order->second;
      EXPECT_EQ(row.sessions, e.sessions) << row.group;
      EXPECT_EQ(row.incoming, e.incoming) << row.group;
      EXPECT_EQ(row.outgoing, e.outgoing) << row.group;
      EXPECT_EQ(row.online_seconds, e.online) << row.group;
      EXPECT_EQ(row.end_first_total, e.end_first) << row.group;
      EXPECT_EQ(row.end_second_total, e.end_second) << row.group;
      // The mean is rounded to the nearest whole number over all sessions of the group, not cut
      // off.
      EXPECT_EQ(row.MeanSpeed(), std::llround(e.speed / double(e.sessions)))
          << row.group;
      if (i == 0) continue;
      const TotalsRow &before = rows[i - 1];
      if (grouping == Grouping::kRemote) {  // most sessions first
        EXPECT_TRUE(
            before.sessions > row.sessions ||
            (before.sessions == row.sessions && before.group < row.group))
            << row.group;
      } else {
        // Strictly less, so a group listed twice fails too.
        EXPECT_LT(before.group, row.group);
      }
    }
  }
}

// Each start in its own day: before 1970, at a day's first and last
// second, and after a later day (stamps that ran back).
TEST(Totals, PutsEachStartInItsDayWhateverTheOneBefore) {
  // -86401 is the last second of 1969-12-30 and -2 * 86400 its first, so that day gets two. -1
  // belongs to 1969-12-31; a division that rounds toward zero would put it in 1970-01-01.
  const int64_t starts[] = {-86401,    -86400, -1,    0,         86399,
                            3 * 86400, 86400,  86400, -2 * 86400};
  Totals totals(Grouping::kDay, TimeZone::kUtc);
  for (const int64_t start : starts) {
    kyv_lister::Session s;
    // A Session says by this flag whether it has a start, so 0 is a real time here, unlike
    // StartTime 0 in a record.
    s.has_start = true;
    s.start = start;
    totals.Add(s);
  }
  std::string days;
  for (const TotalsRow &row : totals.Rows()) {
    days += row.group + "=" + std::to_string(row.sessions) + " ";
  }
  EXPECT_EQ(days,
            "1969-12-30=2 1969-12-31=2 1970-01-01=2 1970-01-02=2 "
            "1970-01-04=1 ");
}

TEST(Totals, NamesIsoWeeks) {
  // A week belongs to the year that holds its Thursday. 2027-01-01 is a Friday whose Thursday is
  // 2026-12-31, so it falls in 2026-W53.
  const struct {
    const char *day;
    const char *week;
  } cases[] = {
      {"2026-01-01T12:00:00", "2026-W01"},  // a Thursday
      {"2025-12-29T00:00:00", "2026-W01"},  // its Monday, in the old year
      {"2025-12-28T23:59:59", "2025-W52"},  // the Sunday before
      {"2027-01-01T00:00:00", "2026-W53"},  // a Friday: the old year's week
      {"2021-01-03T00:00:00", "2020-W53"}, {"2024-12-30T00:00:00", "2025-W01"},
      {"1970-01-01T00:00:00", "1970-W01"},
  };
  for (const auto &c : cases) {
    kyv_lister::WallSeconds wall = 0;
    ASSERT_TRUE(kyv_lister::ParseReading(c.day, false, &wall)) << c.day;
    SessionRecord r{};
    // A StartTime of 0 means no start, so 1970-01-01T00:00:00 is moved on by one second, which
    // stays in the same week.
    r.StartTime = LogTime(wall == 0 ? 1 : wall);
    // New totals for each case, so the single row can only be that case's week.
    Totals totals(Grouping::kWeek, TimeZone::kUtc);
    totals.Add(kyv_lister::SessionOf(r));
    ASSERT_EQ(totals.Rows().size(), 1u);
    EXPECT_EQ(totals.Rows()[0].group, c.week) << c.day;
  }
}

// The two End figures are the same in each record, so a group's totals show its count: three
// sessions give 30 and 600. The remotes are passed with a trailing blank that the reports do not
// show.
SessionRecord Record(LogTime start, int32_t duration, char direction,
                     const char *remote, int32_t speed) {
  SessionRecord r{};
  r.StartTime = start;
  r.Duration = duration;
  r.Direction = direction;
  r.ConnectSpeed = speed;
  r.EndFirstNumber = 10;
  r.EndSecondNumber = 200;
  // Copies no NUL; the zeroed record supplies it, so the name must be shorter than the field.
  std::memcpy(r.Remote, remote, std::strlen(remote));
  return r;
}

TEST(Totals, WritesEachFormat) {
  // The first two share a day and an hour: 268 + 337 = 605 s online, and a mean speed of (33600 +
  // 28800) / 2 = 31200. For the year the third joins them, with no time but with its speed: 76801
  // / 3 gives 25600. The last has no start and shows up only under remotes, where its 60 s make
  // 328 with the first.
  const std::vector<SessionRecord> records = {
      Record(1767859202, 268, 'O', "2:5020/1@fidonet ", 33600),  // 01-08 08h
      Record(1767861682, 337, 'I', "a,\"b\x01 ", 28800),         // 01-08 08h
      Record(1767950000, -5, 'O', "2:5020/1@fidonet ", 14401),   // 01-09 09h
      Record(0, 60, 'I', "2:5020/1@fidonet ", 2400),
  };
  const std::string header =
      "group,sessions,incoming,outgoing,online_seconds,end_first_total,"
      "end_second_total,mean_speed,negative_durations,over_day_durations\n";
  const struct {
    const char *name;
    Grouping grouping;
    Format format;
    std::string expected;
  } cases[] = {
      {"day csv", Grouping::kDay, Format::kCsv,
       header + "2026-01-08,2,1,1,605,20,400,31200,0,0\n"
                "2026-01-09,1,0,1,0,10,200,14401,1,0\n"},
      {"year csv", Grouping::kYear, Format::kCsv,
       header + "2026,3,1,2,605,30,600,25600,1,0\n"},
      {"year json", Grouping::kYear, Format::kJson,
       "{\"group\":\"2026\",\"sessions\":3,\"incoming\":1,"
       "\"outgoing\":2,\"online_seconds\":605,\"end_first_total\":30,"
       "\"end_second_total\":600,\"mean_speed\":25600,"
       "\"negative_durations\":1,\"over_day_durations\":0}\n"},
      {"year table", Grouping::kYear, Format::kText,
       "Year  Sessions      In     Out      Online    KB sent  KB received  "
       "Mean speed\n"
       "2026         3       1       2     0:10:05         30          600  "
       "     25600\n"
       "All          3       1       2     0:10:05         30          600  "
       "     25600\n"
       "(1 without a start time left out)\n"
       "(1 with a negative duration left out of the time online)\n"},
      {"remote json", Grouping::kRemote, Format::kJson,
       "{\"group\":\"2:5020/1@fidonet\",\"sessions\":3,\"incoming\":1,"
       "\"outgoing\":2,\"online_seconds\":328,\"end_first_total\":30,"
       "\"end_second_total\":600,\"mean_speed\":16800,"
       "\"negative_durations\":1,\"over_day_durations\":0}\n"
       "{\"group\":\"a,\\\"b\\u0001\",\"sessions\":1,\"incoming\":1,"
       "\"outgoing\":0,\"online_seconds\":337,\"end_first_total\":10,"
       "\"end_second_total\":200,\"mean_speed\":28800,"
       "\"negative_durations\":0,\"over_day_durations\":0}\n"},
      {"remote csv quotes", Grouping::kRemote, Format::kCsv,
       header + "2:5020/1@fidonet,3,1,2,328,30,600,16800,1,0\n"
                "\"a,\"\"b\x01\",1,1,0,337,10,200,28800,0,0\n"},
      {"hour table", Grouping::kHour, Format::kText,
       "Hour  Sessions      In     Out      Online    KB sent  KB received  "
       "Mean speed\n"
       "08           2       1       1     0:10:05         20          400  "
       "     31200\n"
       "09           1       0       1     0:00:00         10          200  "
       "     14401\n"
       "All          3       1       2     0:10:05         30          600  "
       "     25600\n"
       "(1 without a start time left out)\n"
       "(1 with a negative duration left out of the time online)\n"},
      {"remote table escapes", Grouping::kRemote, Format::kText,
       "Remote            Sessions      In     Out      Online    KB sent  "
       "KB received  Mean speed\n"
       "2:5020/1@fidonet         3       1       2     0:05:28         30  "
       "        600       16800\n"
       "a,\"b\\x01                 1       1       0     0:05:37         10  "
       "        200       28800\n"
       "All                      4       2       2     0:11:05         40  "
       "        800       19800\n"
       "(1 with a negative duration left out of the time online)\n"},
  };
  for (const auto &c : cases) {
    kyv_test::Captured out;
    auto report = kyv_lister::MakeTotalsReport(c.grouping, c.format,
                                               TimeZone::kUtc, out.file());
    for (const SessionRecord &r : records)
      report->Take(kyv_lister::SessionOf(r));
    // The text is compared only after Finish(), since the All row and the notes depend on every
    // session having been taken.
    report->Finish();
    EXPECT_EQ(out.Text(), c.expected) << c.name;
  }
}

// A remote that a spreadsheet would compute gets its guard in CSV, and the
// terminal's table shows its control bytes escaped.
TEST(Totals, WritesTheLogsTextSafely) {
  // The three have equal counts, so the rows come in the order of their names' bytes: '-', '=',
  // then 'x'.
  const std::vector<SessionRecord> records = {
      Record(1767859202, 10, 'O', "=HYPERLINK(1) ", 2400),
      Record(1767859202, 10, 'O', "-1,2 ", 2400),
      Record(1767859202, 10, 'O', "x\x1b[2J\x9b ", 2400),
  };
  // The guard is an apostrophe before the leading '-' or '='. In "-1,2" the comma calls for quotes
  // as well, and the apostrophe stands inside them. The table adds no guard. The byte 0x9b, read
  // as Latin-1, becomes the two bytes c2 9b in CSV, but the table shows it as the one escape \x9b.
  const struct {
    Format format;
    std::string expected;
  } cases[] = {
      {Format::kCsv,
       "group,sessions,incoming,outgoing,online_seconds,end_first_total,"
       "end_second_total,mean_speed,negative_durations,over_day_durations\n"
       "\"'-1,2\",1,0,1,10,10,200,2400,0,0\n"
       "'=HYPERLINK(1),1,0,1,10,10,200,2400,0,0\n"
       "x\x1b[2J\xc2\x9b,1,0,1,10,10,200,2400,0,0\n"},
      {Format::kText,
       "Remote         Sessions      In     Out      Online    KB sent  "
       "KB received  Mean speed\n"
       "-1,2                  1       0       1     0:00:10         10  "
       "        200        2400\n"
       "=HYPERLINK(1)         1       0       1     0:00:10         10  "
       "        200        2400\n"
       "x\\x1b[2J\\x9b          1       0       1     0:00:10         10  "
       "        200        2400\n"
       "All                   3       0       3     0:00:30         30  "
       "        600        2400\n"},
  };
  for (const auto &c : cases) {
    kyv_test::Captured out;
    auto report = kyv_lister::MakeTotalsReport(Grouping::kRemote, c.format,
                                               TimeZone::kUtc, out.file());
    // Latin-1: 0x9b is the 8-bit CSI.
    for (const SessionRecord &r : records)
      report->Take(kyv_lister::SessionOf(r, kyv_lister::Charset::kLatin1));
    report->Finish();
    EXPECT_EQ(out.Text(), c.expected);
  }
}

// Many distinct remotes are kept compactly: a few machine words of figures
// and the word itself each, not a node and a string apiece.
TEST(Totals, KeepsManyRemotesCompactly) {
  constexpr std::size_t kRemotes = 100000;
  Totals totals(Grouping::kRemote, TimeZone::kUtc);
  // One session is reused, with only its remote changed. It is given no start, which grouping by
  // remote does not need.
  kyv_lister::Session session;
  session.direction = 'I';
  session.duration = 1;
  for (std::size_t i = 0; i < kRemotes; ++i) {
    // Gives names of 8 to 12 bytes, from 2:5020/0 to 2:5020/99999.
    kyv_lister::SetRemote("2:5020/" + std::to_string(i), &session);
    totals.Add(session);
    totals.Add(session);  // the same remote again adds nothing held
  }
  const double per_remote = double(totals.remote_bytes()) / double(kRemotes);
  // For 100000 remotes the limit comes to 14000000 bytes in all.
  EXPECT_LT(per_remote, 140.0);
  std::size_t rows = 0;
  totals.ForEachRow([&rows](const TotalsRow &row) {
    // Two sessions in every row, together with the row count below, show that no two remotes were
    // merged and none was split.
    EXPECT_EQ(row.sessions, 2u);
    ++rows;
  });
  EXPECT_EQ(rows, kRemotes);
}

}  // namespace
