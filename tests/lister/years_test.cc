// Years placed from the order of a log's stamps, against a library whose
// today and zone the test sets: the library's own stamp reading, called
// through a GetDateTime of the export's shape.
#include "lister/reading/years.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lister/common/remote_table.h"
#include "logreading/timestamps.h"
#include "records.h"

namespace {

using kyv_lister::Anchor;
using kyv_lister::AnchorKind;
using kyv_lister::LibraryClock;
using kyv_lister::LogYears;
using kyv_lister::Session;
using kyv_lister::YearPlacer;

kyv::Today g_today{2026, 3};
kyv::ZoneState g_zone{};

// The library's GetDateTime with the test's today and zone. The lister
// hands it a stamp after a line feed.
LogTime KYV_CALL FakeGetDateTime(const char *position) {
  return kyv::GetDateTime(position, position - 1, g_today, g_zone);
}

// The library's time of a stamp, as a record would hold it.
LogTime Stamp(const std::string &stamp) {
  const std::string line = "\n" + stamp + " Dial\r\n";
  return FakeGetDateTime(line.c_str() + 1);
}

SessionRecord Record(const std::string &stamp, int32_t duration = 60) {
  SessionRecord r{};
  r.StartTime = stamp.empty() ? 0 : Stamp(stamp);
  r.Duration = duration;
  r.Direction = 'O';
  r.ConnectSpeed = 33600;
  std::snprintf(r.Remote, sizeof r.Remote, "2:5020/1@fidonet ");
  return r;
}

// "2026-03-31T10:00:00" as seconds since 1970 (by the date tool).
constexpr int64_t k20260331T10 = 1774951200;
constexpr int64_t k20390310 = 2183328000;

class Years : public ::testing::Test {
 protected:
  void SetUp() override {
    g_today = {2026, 3};
    g_zone = {};
  }
  // Places the stamps (an empty one has no start) and gives each start as
  // "YYYY-MM-DDTHH:MM:SS+offset" on the log's clock, "-" without one.
  std::vector<std::string> Place(const std::vector<std::string> &stamps,
                                 const Anchor &anchor, int64_t now) {
    LibraryClock clock(FakeGetDateTime, now);
    YearPlacer placer(&clock);
    for (const std::string &s : stamps) placer.Hold(Record(s));
    std::vector<std::string> starts;
    years_ = LogYears{};
    placer.Place(anchor, &years_, [&](const Session &s) {
      starts.push_back(Shown(s));
      return true;
    });
    return starts;
  }
  static std::string Shown(const Session &s) {
    if (!s.has_start) return "-";
    return kyv_lister::FormatReading(s.start) + "Z+" + std::to_string(s.offset);
  }
  LogYears years_;
};

TEST(UnwrapNear, ReadsThe32BitTimeOnTheReferencesSide) {
  const struct {
    LogTime time;
    int64_t reference;
    int64_t want;
  } cases[] = {
      {1767225600, 1767225600, 1767225600},  // 2026 near 2026
      {-1, 1767225600, -1},                  // 1969 is nearer than 2106
      // 2039-01-15T10:00:00Z wrapped, read near 2039-03-10 and near 2040.
      {-2116268896, k20390310, 2178698400},
      {-2116268896, 2208988800, 2178698400},
      // The same 32 bits near 1970 stay before it.
      {-2116268896, 0, -2116268896},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(kyv_lister::UnwrapNear(c.time, c.reference), c.want)
        << c.time << " near " << c.reference;
  }
}

TEST_F(Years, ClockGivesTheStampAndTheOffsetTheLibraryApplied) {
  // CET-1CEST: one hour east, the library's daylight from the first Sunday
  // of April to the last of October, at 02:00 (2026-04-05, 2025-10-26).
  // April is this year's.
  g_today = {2026, 4};
  g_zone = {-3600, true};
  LibraryClock clock(FakeGetDateTime, k20260331T10);
  EXPECT_EQ(clock.standard_offset(), 3600);
  EXPECT_EQ(clock.current_year(), 2026);
  const struct {
    const char *stamp;
    const char *wall;
    int32_t offset;
  } cases[] = {
      {"30.03 12:00:00", "2026-03-30T12:00:00", 3600},
      {"05.04 01:59:59", "2026-04-05T01:59:59", 3600},
      {"05.04 03:00:00", "2026-04-05T03:00:00", 7200},
      {"01.03 00:00:00", "2026-03-01T00:00:00", 3600},
      {"25.10 01:30:00", "2025-10-25T01:30:00", 7200},  // a later month
      {"26.10 01:30:00", "2025-10-26T01:30:00", 7200},  // 2025's switch day
      {"26.10 02:30:00", "2025-10-26T02:30:00", 3600},
      {"31.12 23:59:59", "2025-12-31T23:59:59", 3600},
  };
  for (const auto &c : cases) {
    const kyv_lister::StampReading r = clock.Read(Stamp(c.stamp));
    EXPECT_EQ(kyv_lister::FormatReading(r.wall), c.wall) << c.stamp;
    EXPECT_EQ(r.offset, c.offset) << c.stamp;
  }
}

TEST_F(Years, ClockAsksTheLibraryAFewTimesPerHourOfTheYear) {
  g_zone = {18000, true};  // EST5EDT
  LibraryClock clock(FakeGetDateTime, k20260331T10);
  std::vector<LogTime> times;
  for (int minute = 0; minute < 60; ++minute) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "20.07 10:%02d:%02d", minute, minute);
    times.push_back(Stamp(stamp));
  }
  const std::size_t before = clock.calls();
  for (int round = 0; round < 10; ++round) {
    for (const LogTime t : times) EXPECT_EQ(clock.Read(t).offset, -14400);
  }
  EXPECT_LE(clock.calls() - before, 2u);
}

TEST_F(Years, StampOfGivesTheStampTheLibraryGaveAUtcTime) {
  // EST5EDT in December 2026: the library's daylight time from 05.04 to
  // 25.10 at 02:00, where the C library's rules say 08.03 to 01.11.
  g_today = {2026, 12};
  g_zone = {18000, true};
  LibraryClock clock(FakeGetDateTime, 1798200000);  // 2026-12-25T12:00:00Z
  const struct {
    int64_t utc;
    const char *wall;
    int32_t offset;
  } cases[] = {
      {1774026000, "2026-03-20T12:00:00", -18000},  // 17:00Z, daylight in C
      {1775370600, "2026-04-05T01:30:00", -18000},  // 06:30Z (02:30 too)
      {1775374200, "2026-04-05T03:30:00", -14400},  // 07:30Z
      {1782921600, "2026-07-01T12:00:00", -14400},  // 16:00Z
      {1792906200, "2026-10-25T01:30:00", -14400},  // 05:30Z
      {1792909800, "2026-10-25T01:30:00", -18000},  // 06:30Z: no stamp
      {1793203200, "2026-10-28T11:00:00", -18000},  // 16:00Z, daylight in C
      {1553101200, "2019-03-20T12:00:00", -18000},  // 17:00Z
      // 2019-04-06T12:00:00Z: standard time by 2019's rule (07.04), but the
      // library reads 06.04 in its year, 2026, as daylight time.
      {1554552000, "2019-04-06T08:00:00", -14400},
      // 2024-02-29T15:00:00Z: 2026 has no 29.02, and reads it as 01.03.
      {1709218800, "2024-02-29T10:00:00", -18000},
  };
  for (const auto &c : cases) {
    const kyv_lister::StampReading r = clock.StampOf(c.utc);
    EXPECT_EQ(kyv_lister::FormatReading(r.wall), c.wall) << c.utc;
    EXPECT_EQ(r.offset, c.offset) << c.utc;
  }
}

TEST_F(Years, StampOfUndoesThePlacementOfEveryHalfHourOfAYear) {
  // Every half hour of 2025 as a log's stamps, placed in 2025 by a library
  // of 2026 in CET-1CEST: each start's stamp is given back.
  g_today = {2026, 3};
  g_zone = {-3600, true};
  LibraryClock clock(FakeGetDateTime, k20260331T10);
  YearPlacer placer(&clock);
  for (int64_t t = 1735689600; t < 1767225600; t += 1800) {  // 2025
    const kyv_lister::Date date = kyv_lister::DateOfDay(kyv_lister::DayOf(t));
    const int64_t second = kyv_lister::SecondOfDay(t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02u.%02u %02d:%02d:00", date.day,
                  date.month, int(second / 3600), int(second / 60 % 60));
    placer.Hold(Record(stamp));
  }
  LogYears years;
  std::size_t placed = 0, wrong = 0;
  placer.Place(
      {AnchorKind::kEndDate, 1767225599}, &years, [&](const Session &s) {
        ++placed;
        const kyv_lister::StampReading r = clock.StampOf(s.start);
        if ((r.wall != s.start + s.offset || r.offset != s.offset) &&
            wrong++ < 5) {
          ADD_FAILURE() << Shown(s) << " gave "
                        << kyv_lister::FormatReading(r.wall) << "+" << r.offset;
        }
        return true;
      });
  EXPECT_EQ(placed, 17520u);
  EXPECT_EQ(years.first_year, 2025);
  EXPECT_EQ(years.last_year, 2025);
  EXPECT_EQ(wrong, 0u);
}

TEST_F(Years, ALibraryPast2038GivesItsYear) {
  g_today = {2039, 3};
  LibraryClock clock(FakeGetDateTime, k20390310);
  EXPECT_EQ(clock.current_year(), 2039);
  const LogTime wrapped = Stamp("15.01 10:00:00");
  EXPECT_LT(wrapped, 0);  // the library's 32 bits have wrapped
  EXPECT_EQ(kyv_lister::FormatReading(clock.Read(wrapped).wall),
            "2039-01-15T10:00:00");
  // And placed before an anchor in 2039.
  EXPECT_EQ(Place({"20.12 10:00:00", "15.01 10:00:00"},
                  {AnchorKind::kToday, k20390310}, k20390310),
            (std::vector<std::string>{"2038-12-20T10:00:00Z+0",
                                      "2039-01-15T10:00:00Z+0"}));
}

TEST_F(Years, EachRunBackStartsAnEarlierYearFromTheAnchor) {
  const std::vector<std::string> log = {
      "15.03 10:00:00", "20.07 11:00:00", "31.12 23:50:00", "",
      "01.01 00:10:02", "15.06 12:00:00", "02.01 08:00:00", "20.03 08:00:00"};
  EXPECT_EQ(Place(log, {AnchorKind::kFileDate, k20260331T10}, k20260331T10),
            (std::vector<std::string>{
                "2024-03-15T10:00:00Z+0", "2024-07-20T11:00:00Z+0",
                "2024-12-31T23:50:00Z+0", "-", "2025-01-01T00:10:02Z+0",
                "2025-06-15T12:00:00Z+0", "2026-01-02T08:00:00Z+0",
                "2026-03-20T08:00:00Z+0"}));
  EXPECT_EQ(years_.first_year, 2024);
  EXPECT_EQ(years_.last_year, 2026);
  ASSERT_EQ(years_.run_backs.size(), 2u);
  EXPECT_EQ(years_.run_backs[0].session, 5u);
  EXPECT_EQ(kyv_lister::FormatReading(years_.run_backs[0].before),
            "2024-12-31T23:50:00");
  EXPECT_EQ(kyv_lister::FormatReading(years_.run_backs[0].after),
            "2025-01-01T00:10:02");
  EXPECT_EQ(years_.run_backs[1].session, 7u);
  years_.log = "q.log";
  EXPECT_EQ(kyv_lister::RunBackMessage(years_),
            "q.log: its stamps run back in time at sessions 5 (01.01 "
            "00:10:02 after 31.12 23:50:00) and 7 (02.01 08:00:00 after "
            "15.06 12:00:00); its sessions are placed in 2024 to 2026, the "
            "last at or before the file's date (2026-03-31T10:00:00Z)");
}

TEST_F(Years, TheLastSessionLiesNoLaterThanTheFarthestZoneAtTheAnchor) {
  const std::vector<std::string> log = {"10.03 08:00:00", "20.03 08:00:00"};
  const struct {
    Anchor anchor;
    const char *last;
  } cases[] = {
      // 2026-03-19T18:00:00Z: a clock at UTC+14:00 read 20.03 08:00.
      {{AnchorKind::kFileDate, 1773943200}, "2026-03-20T08:00:00Z+0"},
      // A second earlier no clock had reached it: a year earlier.
      {{AnchorKind::kFileDate, 1773943199}, "2025-03-20T08:00:00Z+0"},
      // 2026-03-19T12:00:00Z, within the day's slack of old: a year back.
      {{AnchorKind::kFileDate, 1773921600}, "2025-03-20T08:00:00Z+0"},
      {{AnchorKind::kToday, 1773943200}, "2026-03-20T08:00:00Z+0"},
      // A decade old archive, from its file's date 2016-04-01T00:00:00Z.
      {{AnchorKind::kFileDate, 1459468800}, "2016-03-20T08:00:00Z+0"},
      // --end-date 2019-03-20: the last second of that day.
      {{AnchorKind::kEndDate, 1553126399}, "2019-03-20T08:00:00Z+0"},
      // --end-date 2019-03-19 names the day before the last line's.
      {{AnchorKind::kEndDate, 1553039999}, "2018-03-20T08:00:00Z+0"},
  };
  for (const auto &c : cases) {
    const std::vector<std::string> starts = Place(log, c.anchor, k20260331T10);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1], c.last) << c.anchor.time;
    EXPECT_TRUE(years_.run_backs.empty());
  }
  // A file last written 2026-12-31T05:00:00Z whose last stamp is 01.01
  // 00:45: that is the New Year before, not a session 20 hours after the
  // file was written; in a zone west of UTC too.
  g_today = {2026, 12};
  const int64_t now = 1798693200;
  const struct {
    int32_t west;
    const char *last;
  } zones[] = {{0, "2026-01-01T00:45:00Z+0"},
               {5 * 3600, "2026-01-01T05:45:00Z+-18000"}};
  for (const auto &zone : zones) {
    g_zone = {zone.west, false};
    const std::vector<std::string> starts =
        Place({"31.12 22:00:00", "01.01 00:45:00"},
              {AnchorKind::kFileDate, 1798693200}, now);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1], zone.last);
    EXPECT_EQ(years_.first_year, 2025) << zone.west;
  }
}

TEST_F(Years, ArrangedYearsMoveAsAWhole) {
  // Where a history holds the log's sessions: its probes, its first and
  // last starts, then the years moved back two, 29.02 kept in a leap year.
  LibraryClock clock(FakeGetDateTime, k20260331T10);
  YearPlacer placer(&clock);
  for (const char *stamp : {"", "20.12 10:00:00", "29.02 10:00:00",
                            "01.03 09:00:00", "02.03 08:00:00", ""}) {
    placer.Hold(Record(stamp));
  }
  LogYears years;
  placer.Arrange({AnchorKind::kFileDate, k20260331T10}, &years);
  EXPECT_EQ(kyv_lister::FormatReading(years.first_start),
            "2025-12-20T10:00:00");
  EXPECT_EQ(kyv_lister::FormatReading(years.last_start), "2026-03-02T08:00:00");
  const std::vector<YearPlacer::Probe> probes = placer.Probes();
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(kyv_lister::FormatReading(probes[0].stamp), "2026-03-02T08:00:00");
  EXPECT_EQ(kyv_lister::FormatReading(probes[1].stamp), "2025-12-20T10:00:00");
  EXPECT_EQ(probes[0].remote, "2:5020/1@fidonet");
  placer.ShiftYears(-2, &years);
  EXPECT_EQ(years.first_year, 2023);
  EXPECT_EQ(years.last_year, 2024);
  EXPECT_EQ(kyv_lister::FormatReading(years.first_start),
            "2023-12-20T10:00:00");
  ASSERT_EQ(years.run_backs.size(), 1u);
  EXPECT_EQ(kyv_lister::FormatReading(years.run_backs[0].after),
            "2024-03-01T10:00:00");
  std::vector<std::string> starts;
  placer.Emit([&](const Session &s) {
    starts.push_back(Shown(s));
    return true;
  });
  EXPECT_EQ(starts,
            (std::vector<std::string>{
                "-", "2023-12-20T10:00:00Z+0", "2024-02-29T10:00:00Z+0",
                "2024-03-01T09:00:00Z+0", "2024-03-02T08:00:00Z+0", "-"}));
}

TEST_F(Years, AMovedStampKeepsItsOffsetAndItsDate) {
  g_zone = {-3600, true};
  // The library read these stamps in 2025, whose daylight time ended on
  // 26.10. In 2024 its rule ended it on 27.10, so there 26.10 12:00 would
  // have been daylight time: moved, the stamp keeps its date, its time and
  // 2025's offset, and its UTC time is the hour off that the manual names.
  EXPECT_EQ(Place({"26.10 12:00:00", "27.10 12:00:00"},
                  {AnchorKind::kEndDate, 1730073599},  // 2024-10-27
                  k20260331T10),
            (std::vector<std::string>{"2024-10-26T11:00:00Z+3600",
                                      "2024-10-27T11:00:00Z+3600"}));
}

TEST_F(Years, TheLeapDayAsTheLibraryReadsIt) {
  // A common year of the library reads 29.02 as 01.03, which alone cannot
  // be told from 01.03; a leap year keeps it, and moved to a common year it
  // is 01.03 there.
  EXPECT_EQ(Place({"29.02 10:00:00"}, {AnchorKind::kEndDate, 1709337599},
                  k20260331T10),  // 2024-03-01
            (std::vector<std::string>{"2024-03-01T10:00:00Z+0"}));
  // Before 01.03's own stamps, whose time of day runs back, they were 29.02.
  EXPECT_EQ(Place({"28.02 23:00:00", "29.02 10:00:00", "", "29.02 20:00:00",
                   "01.03 08:00:00", "01.03 09:00:00", "02.03 07:00:00"},
                  {AnchorKind::kEndDate, 1709423999},  // 2024-03-02
                  k20260331T10),
            (std::vector<std::string>{
                "2024-02-28T23:00:00Z+0", "2024-02-29T10:00:00Z+0", "-",
                "2024-02-29T20:00:00Z+0", "2024-03-01T08:00:00Z+0",
                "2024-03-01T09:00:00Z+0", "2024-03-02T07:00:00Z+0"}));
  g_today = {2028, 3};
  const int64_t now = 1835000000;  // 2028-02-24
  EXPECT_EQ(Place({"29.02 10:00:00"}, {AnchorKind::kEndDate, 1803945599},
                  now),  // 2027-03-01
            (std::vector<std::string>{"2027-03-01T10:00:00Z+0"}));
}

TEST_F(Years, SharesGiveTheYearsAndTheSessionsOfTheWholeLog) {
  // Two New Years, a clock set back a little, sessions without a start,
  // and 29.02 of 2024 that the library's common year reads as 01.03 (the
  // clock set back on 01.03 too).
  const std::vector<std::string> log = {
      "10.11 08:00:00", "05.01 09:00:00", "05.01 09:30:00",
      "20.12 10:00:00", "31.12 23:50:00", "",
      "01.01 00:10:02", "01.01 00:05:00", "15.02 12:00:00",
      "28.02 23:00:00", "29.02 10:00:00", "",
      "29.02 20:00:00", "01.03 08:00:00", "01.03 09:00:00",
      "01.03 08:30:00", "02.03 07:00:00", ""};
  const Anchor anchor{AnchorKind::kEndDate, 1709423999};  // 2024-03-02
  LibraryClock clock(FakeGetDateTime, k20260331T10);
  const auto placed = [&](const std::vector<std::size_t> &starts,
                          LogYears *years) {
    YearPlacer placer(&clock);
    for (const std::string &s : log) placer.Hold(Record(s));
    placer.Arrange(anchor, years, starts);
    std::vector<std::string> sessions;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t end =
          k + 1 < starts.size() ? starts[k + 1] : log.size();
      EXPECT_TRUE(placer.EmitShare(starts[k], end, [&](const Session &s) {
        sessions.push_back(Shown(s));
        return true;
      }));
    }
    return sessions;
  };
  LogYears whole;
  const std::vector<std::string> expected = placed({0}, &whole);
  ASSERT_EQ(whole.run_backs.size(), 2u);
  EXPECT_EQ(expected[12], "2024-02-29T20:00:00Z+0");
  EXPECT_EQ(expected[13], "2024-03-01T08:00:00Z+0");
  const auto same = [&](const std::vector<std::size_t> &starts) {
    LogYears years;
    EXPECT_EQ(placed(starts, &years), expected)
        << ::testing::PrintToString(starts);
    EXPECT_EQ(years.first_year, whole.first_year);
    EXPECT_EQ(years.last_year, whole.last_year);
    EXPECT_EQ(years.first_start, whole.first_start);
    EXPECT_EQ(years.last_start, whole.last_start);
    EXPECT_EQ(years.days, whole.days);
    ASSERT_EQ(years.run_backs.size(), whole.run_backs.size());
    for (std::size_t i = 0; i < years.run_backs.size(); ++i) {
      EXPECT_EQ(years.run_backs[i].session, whole.run_backs[i].session);
      EXPECT_EQ(years.run_backs[i].before, whole.run_backs[i].before);
      EXPECT_EQ(years.run_backs[i].after, whole.run_backs[i].after);
    }
  };
  // Every boundary, and every pair of them.
  for (std::size_t a = 1; a < log.size(); ++a) {
    same({0, a});
    for (std::size_t b = a + 1; b < log.size(); ++b) same({0, a, b});
  }
  // Every session a share of its own.
  std::vector<std::size_t> each(log.size());
  for (std::size_t i = 0; i < each.size(); ++i) each[i] = i;
  same(each);
}

TEST_F(Years, AFollowedLogGoesOnIntoTheNextYear) {
  LibraryClock clock(FakeGetDateTime, k20260331T10);
  YearPlacer placer(&clock);
  placer.Hold(Record("30.12 10:00:00"));
  LogYears years;
  const Anchor today{AnchorKind::kToday, 1767052800};  // 2025-12-30
  std::vector<std::string> starts;
  placer.Place(today, &years, [&](const Session &s) {
    starts.push_back(Shown(s));
    return true;
  });
  for (const char *stamp :
       {"31.12 23:59:00", "31.12 23:40:00", "01.01 00:01:00"}) {
    starts.push_back(Shown(placer.Next(Record(stamp), today, &years)));
  }
  EXPECT_EQ(starts, (std::vector<std::string>{
                        "2025-12-30T10:00:00Z+0", "2025-12-31T23:59:00Z+0",
                        "2025-12-31T23:40:00Z+0", "2026-01-01T00:01:00Z+0"}));
  ASSERT_EQ(years.run_backs.size(), 1u);
  EXPECT_EQ(years.run_backs[0].session, 4u);
  EXPECT_EQ(years.last_year, 2026);
}

// Each held record's remote is found in its field (up to its NUL, one last
// blank dropped, whatever bytes follow the NUL), told ASCII or converted,
// and numbered once: records that alternate and repeat, words of every
// length about a step of eight bytes, words that share their first eight
// bytes or differ only in their last, the field full without a NUL.
TEST_F(Years, EachHeldRemoteIsListedAsItsFieldNamesIt) {
  const std::string full(100, 'f');
  const std::string tail_high = std::string(96, 'a') + "bb\xe9" + "c";
  const struct {
    std::string field;  // the field's bytes; the rest of it is 0xFF
    std::string listed;
  } cases[] = {
      {std::string("\0", 1), ""},
      {std::string("\0\xe9", 2), ""},
      {std::string("abcdefg\0\xe9", 9), "abcdefg"},
      {std::string("abcdefgh\0\xe9", 10), "abcdefgh"},
      {std::string("abcdefghi\0", 10), "abcdefghi"},
      {std::string("abcdefghijklmno\0", 16), "abcdefghijklmno"},
      {std::string("abcdefghijklmnop\0\xe9", 18), "abcdefghijklmnop"},
      {std::string("2:5020/1@fidonet \0", 18), "2:5020/1@fidonet"},
      {std::string("2:5020/1@fidonez\0", 17), "2:5020/1@fidonez"},
      {std::string("ab  \0", 5), "ab "},
      {std::string("\xe9t\xe9\0", 4), "\xc3\xa9t\xc3\xa9"},
      {std::string("abcdefg\xe9\0", 9), "abcdefg\xc3\xa9"},
      {std::string("abcdefgh\xe9\0", 10), "abcdefgh\xc3\xa9"},
      {full, full},
      {std::string(99, 'g') + " ", std::string(99, 'g')},
      {tail_high, std::string(96, 'a') + "bb\xc3\xa9" + "c"},
  };
  const std::size_t n = std::size(cases);
  // Each case twice in a row, then all alternating with the first.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < n; ++i) order.insert(order.end(), {i, i});
  for (std::size_t i = n; i-- > 0;) order.insert(order.end(), {i, 0});
  LibraryClock clock(FakeGetDateTime, k20260331T10);
  YearPlacer placer(&clock, kyv_lister::Charset::kLatin1);
  for (std::size_t i : order) {
    SessionRecord r = Record("10.03 10:00:00");
    std::memset(r.Remote, 0xff, sizeof r.Remote);
    std::memcpy(r.Remote, cases[i].field.data(), cases[i].field.size());
    placer.Hold(r);
  }
  std::vector<std::string> listed, expected;
  for (std::size_t i : order) expected.push_back(cases[i].listed);
  LogYears years;
  placer.Place({AnchorKind::kToday, k20260331T10}, &years,
               [&](const Session &s) {
                 listed.emplace_back(s.remote_name());
                 return true;
               });
  EXPECT_EQ(listed, expected);

  // A word hashed inside its field, the bytes after it read and masked
  // off, is the word hashed alone.
  kyv_lister::RemoteTable<int> table;
  for (const auto &c : cases) {
    char field[100];
    std::memset(field, 0xff, sizeof field);
    std::memcpy(field, c.field.data(), c.field.size());
    const std::string_view word(field, c.listed.size());
    if (c.listed.find('\xc3') != std::string::npos) continue;
    const uint32_t alone = table.Number(word);
    EXPECT_EQ(table.Number(word, kyv_lister::RemoteTable<int>::HashIn(
                                     field, word.size(), sizeof field)),
              alone)
        << c.listed;
  }
  std::set<std::string> words;
  for (const auto &c : cases) {
    if (c.listed.find('\xc3') == std::string::npos) words.insert(c.listed);
  }
  EXPECT_EQ(table.size(), words.size());
}

// A session over New Year's midnight from a library that reads each stamp's
// year from today alone: in December its January end lies a year before
// its start. Placed, the end follows the start in any year and zone, held
// or followed; other durations, negative ones too, are the library's.
TEST_F(Years, APlacedEndFollowsItsPlacedStart) {
  const struct {
    const char *start, *end;
    int32_t want;  // 0: the library's own difference
  } cases[] = {
      {"31.12 23:59:00", "01.01 00:03:00", 240},
      {"30.12 12:00:00", "02.01 12:00:00", 3 * 86400},
      {"31.12 23:59:00", "31.12 23:58:00", 0},  // a clock set back
      {"15.03 10:00:00", "14.03 10:00:00", 0},
      {"30.11 23:59:00", "01.01 00:03:00", 0},
  };
  const int64_t december_2026 = 1798675200;  // 2026-12-31
  for (const int32_t month : {12, 6, 1}) {
    for (const kyv::ZoneState zone :
         {kyv::ZoneState{}, kyv::ZoneState{5 * 3600, true}}) {
      g_today = {2026, month};
      g_zone = zone;
      for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + c.end + ", month " +
                     std::to_string(month));
        const int32_t library = Stamp(c.end) - Stamp(c.start);
        const int32_t want = c.want != 0 ? c.want : library;
        for (const int64_t anchor :
             {int64_t{1798761600}, int64_t{1767225600}, int64_t{1640995200}}) {
          LibraryClock clock(FakeGetDateTime, december_2026);
          YearPlacer placer(&clock);
          placer.Hold(Record(c.start, library));
          LogYears years;
          std::vector<int32_t> durations;
          placer.Place({AnchorKind::kFileDate, anchor}, &years,
                       [&](const Session &s) {
                         durations.push_back(s.duration);
                         return true;
                       });
          durations.push_back(placer
                                  .Next(Record(c.start, library),
                                        {AnchorKind::kFileDate, anchor}, &years)
                                  .duration);
          EXPECT_EQ(durations, (std::vector<int32_t>{want, want})) << anchor;
        }
      }
    }
  }
}

// Three years of sessions, four a day at moving times of day, each with a
// duration and a remote of its own, now and then one without a start: run
// backs at each New Year, and 29.02 read as 01.03 by the library's common
// year.
std::vector<SessionRecord> ThreeYearsOfRecords() {
  std::vector<SessionRecord> records;
  const int64_t first = kyv_lister::DaysFromCivil(2023, 3, 1);
  const int64_t last = kyv_lister::DaysFromCivil(2026, 3, 20);
  for (int64_t n = 0; first + n / 4 <= last; ++n) {
    const kyv_lister::Date d = kyv_lister::DateOfDay(first + n / 4);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02u.%02u %02d:%02d:07", d.day, d.month,
                  int(n % 4 * 6 + n * 7 % 6), int(n * 11 % 60));
    SessionRecord r = Record(n % 13 == 5 ? "" : stamp, int32_t(60 + n % 300));
    std::snprintf(r.Remote, sizeof r.Remote, "2:5020/%d@fidonet ", int(n % 37));
    records.push_back(r);
  }
  return records;
}

// What a placer gave: each session, then the years it was placed in.
struct Placed {
  std::vector<std::string> sessions;
  std::string probes;
  std::string years;
  bool operator==(const Placed &) const = default;
};

std::string SessionText(const Session &s) {
  return kyv_lister::FormatReading(s.start) + "+" + std::to_string(s.offset) +
         " " + std::to_string(s.duration) + " " + std::string(s.remote_name());
}

void PrintTo(const Placed &placed, std::ostream *os) {
  *os << placed.probes << placed.years << ", " << placed.sessions.size()
      << " sessions from "
      << (placed.sessions.empty() ? "" : placed.sessions.front());
}

std::string Described(const LogYears &years) {
  std::string text = std::to_string(years.first_year) + "-" +
                     std::to_string(years.last_year) + " days " +
                     std::to_string(years.days) + " starts " +
                     std::to_string(years.first_start) + " " +
                     std::to_string(years.last_start);
  for (const kyv_lister::RunBack &back : years.run_backs) {
    text += " back " + std::to_string(back.session) + ":" +
            std::to_string(back.before) + ">" + std::to_string(back.after);
  }
  return text;
}

Placed Emitted(YearPlacer &placer, const Anchor &anchor) {
  Placed placed;
  LogYears years;
  placer.Arrange(anchor, &years);
  for (const YearPlacer::Probe &probe : placer.Probes()) {
    placed.probes += kyv_lister::FormatReading(probe.stamp) + " " +
                     probe.remote + " " + std::to_string(probe.end_first) +
                     "/" + std::to_string(probe.end_second) + "; ";
  }
  placer.Emit([&](const Session &s) {
    placed.sessions.push_back(SessionText(s));
    return true;
  });
  placed.years = Described(years);
  return placed;
}

// The held sessions kept in a temporary file in chunks of a few: a placer
// gives what one with all of them in memory gives, held one by one or
// appended in pieces as the ranged walk takes them, read on one thread or
// on several at once.
class HeldSessions : public ::testing::Test {
 protected:
  void SetUp() override {
    g_today = {2026, 3};
    g_zone = {};
    records_ = ThreeYearsOfRecords();
    kyv_lister::ResetHeldSpill();
    LibraryClock clock(FakeGetDateTime, k20260331T10);
    YearPlacer placer(&clock);
    for (const SessionRecord &r : records_) placer.Hold(r);
    EXPECT_FALSE(placer.spilled());
    EXPECT_TRUE(placer.Continues(kAnchor, kBefore));
    want_ = Emitted(placer, kAnchor);
  }
  void TearDown() override { kyv_lister::ResetHeldSpill(); }

  static constexpr Anchor kAnchor{AnchorKind::kFileDate, k20260331T10};
  // 2023-02-27T10:00:00, the stamp of a session before the first held.
  static constexpr int64_t kBefore = 1677492000;
  std::vector<SessionRecord> records_;
  Placed want_;
};

TEST_F(HeldSessions, ASpilledPlacerGivesWhatOneInMemoryGives) {
  const struct {
    unsigned chunk_shift;
    std::size_t in_memory;
  } cases[] = {{0, 0}, {1, 0}, {1, 7}, {3, 20}, {5, 100}, {11, 0}};
  for (const auto &c : cases) {
    kyv_lister::SetHeldSpillForTests(c.chunk_shift, c.in_memory);
    LibraryClock clock(FakeGetDateTime, k20260331T10);
    YearPlacer held(&clock);
    for (const SessionRecord &r : records_) held.Hold(r);
    // Another log's as many sessions, read just before on this thread.
    YearPlacer other(&clock);
    for (std::size_t i = records_.size(); i-- > 0;) other.Hold(records_[i]);
    EXPECT_NE(Emitted(other, kAnchor), want_);
    EXPECT_TRUE(held.spilled()) << c.chunk_shift;
    EXPECT_TRUE(held.Continues(kAnchor, kBefore)) << c.chunk_shift;
    EXPECT_FALSE(held.Continues(kAnchor, kBefore + 365 * 86400));
    EXPECT_EQ(Emitted(held, kAnchor), want_) << c.chunk_shift;
    EXPECT_EQ(held.held_error(), "");

    // In three overlapping pieces, each held on its own first.
    const std::size_t n = records_.size();
    const std::size_t cuts[] = {0, n / 3, 2 * n / 3, n};
    LibraryClock parts_clock(FakeGetDateTime, k20260331T10);
    YearPlacer appended(&parts_clock);
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t from = k == 0 ? 0 : cuts[k] - 5;
      YearPlacer part(nullptr);
      for (std::size_t i = from; i < cuts[k + 1]; ++i) part.Hold(records_[i]);
      appended.Append(part, cuts[k] - from, cuts[k + 1] - cuts[k]);
    }
    EXPECT_EQ(Emitted(appended, kAnchor), want_) << c.chunk_shift;
  }
}

TEST_F(HeldSessions, SeveralThreadsReadSpilledPlacersAtOnce) {
  kyv_lister::SetHeldSpillForTests(1, 0);
  constexpr std::size_t kThreads = 4;
  std::vector<std::unique_ptr<LibraryClock>> clocks;
  std::vector<std::unique_ptr<YearPlacer>> placers;
  for (std::size_t t = 0; t < kThreads; ++t) {
    clocks.push_back(
        std::make_unique<LibraryClock>(FakeGetDateTime, k20260331T10));
    placers.push_back(std::make_unique<YearPlacer>(clocks.back().get()));
    for (const SessionRecord &r : records_) placers.back()->Hold(r);
  }
  std::vector<Placed> got(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { got[t] = Emitted(*placers[t], kAnchor); });
  }
  for (std::thread &thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], want_) << t;

  // One placer's shares, arranged and made each on a thread of its own.
  YearPlacer placer(clocks[0].get());
  for (const SessionRecord &r : records_) placer.Hold(r);
  EXPECT_TRUE(placer.spilled());
  const std::vector<std::size_t> starts = placer.ShareStarts(kThreads);
  LogYears years;
  placer.Arrange(kAnchor, &years, starts);
  std::vector<std::vector<std::string>> shares(starts.size());
  threads.clear();
  for (std::size_t k = 0; k < starts.size(); ++k) {
    threads.emplace_back([&, k] {
      const std::size_t end =
          k + 1 < starts.size() ? starts[k + 1] : placer.held();
      placer.EmitShare(starts[k], end, [&](const Session &s) {
        shares[k].push_back(SessionText(s));
        return true;
      });
    });
  }
  for (std::thread &thread : threads) thread.join();
  std::vector<std::string> sessions;
  for (const auto &share : shares) {
    sessions.insert(sessions.end(), share.begin(), share.end());
  }
  EXPECT_EQ(sessions, want_.sessions);
  EXPECT_EQ(Described(years), want_.years);
}

// A generated log over years, read by the real library under whatever zone
// the machine has: every start placed reads, on the log's clock, as the
// stamp the generator wrote with its year.
TEST(YearsOfAGeneratedLog, EveryStartIsTheOneWritten) {
  const kyv_loggen::Date end{2025, 12, 31};
  const kyv_loggen::DatedLog log = kyv_loggen::GenerateDatedLog(
      kyv_loggen::LogKind::kRealistic, 18 << 20, 5, end);
  const std::vector<SessionRecord> records = kyv_test::RecordsOf(log.text);
  ASSERT_EQ(records.size(), log.session_starts.size());
  LibraryClock clock(kyv_test::Plugin().GetDateTime,
                     int64_t(std::time(nullptr)));
  YearPlacer placer(&clock);
  for (const SessionRecord &r : records) placer.Hold(r);
  LogYears years;
  std::size_t i = 0, wrong = 0;
  placer.Place(
      {AnchorKind::kEndDate, 1767225599},  // 2025-12-31T23:59:59
      &years, [&](const Session &s) {
        const kyv_loggen::DateTime &t = log.session_starts[i++];
        char want[32];
        std::snprintf(want, sizeof want, "%04d-%02d-%02dT%02d:%02d:%02d",
                      t.year, t.month, t.day, t.hour, t.minute, t.second);
        if (kyv_lister::FormatReading(s.start + s.offset) != want &&
            wrong++ < 5) {
          ADD_FAILURE() << "session " << i << ": "
                        << kyv_lister::FormatReading(s.start + s.offset)
                        << " for " << want;
        }
        return true;
      });
  EXPECT_EQ(i, records.size());
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(years.last_year, 2025);
  EXPECT_LE(years.first_year, 2023);  // 18 MiB spans years
  EXPECT_EQ(std::size_t(years.last_year - years.first_year),
            years.run_backs.size());
}

}  // namespace
