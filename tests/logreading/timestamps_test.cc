// Stamps turned into LogTime: the line that holds a position, the
// conversion, the year of a stamp and the fixed daylight rule.
#include "logreading/timestamps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "logreading/log_line.h"
#include "support/test_support.h"

namespace {

using kyv_test::ExactText;

// Checks the path from a stamp's characters to a LogTime from the inside out. Calendar arithmetic
// and the daylight rule are tested first with plain numbers, through Convert. Stamp parsing and
// the choice of year follow, and their expected values are built with Convert too, so they rest on
// the earlier tests. After that come the session reader, compared with GetDateTime, the search for
// the line that holds a position, and the plugin's export. Zone and today are passed in everywhere
// except for the export, whose results are therefore compared mostly as differences.
constexpr kyv::ZoneState kUtc{0, false};
// Same offset as kUtc, so converting one local time with both leaves the daylight hour as the only
// possible difference.
constexpr kyv::ZoneState kUtcWithDaylight{0, true};
constexpr int32_t kHour = 3600;
// 64 bits wide, so that day times seconds is computed without overflow before the result becomes a
// time_t.
constexpr int64_t kSecondsPerDay = 86400;

// A local date and time as the stamp's fields give it, before they are
// narrowed to the 8-bit values that ToLogTime takes.
struct Local {
  int32_t year;
  // Plain int, so a table can name values such as day 0, month -5 or hour 255, and a failure
  // message prints them as numbers; a stream would print the 8-bit types as characters.
  int month, day, hour, minute, second;
};

std::ostream &operator<<(std::ostream &out, const Local &t) {
  return out << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':'
             << t.minute << ':' << t.second;
}

// Month and day are narrowed as signed values, the time of day as unsigned ones. Hour 255
// therefore passes unchanged, while a month or day in a table must stay within -128 to 127, as
// month 127 and day 125 do.
LogTime Convert(const Local &t, const kyv::ZoneState &zone) {
  return kyv::ToLogTime(
      t.year, static_cast<int8_t>(t.month), static_cast<int8_t>(t.day),
      static_cast<uint8_t>(t.hour), static_cast<uint8_t>(t.minute),
      static_cast<uint8_t>(t.second), zone);
}

TEST(ToLogTime, MatchesTheCLibraryUtcOnEveryDayFrom1970To2037) {
  constexpr int64_t kDaysTo2038 = 24837;  // 1970-01-01 to 2038-01-01
  // The time of day moves on by 7919 seconds a day, modulo a day: day 0 is tested at 00:00:00, day
  // 1 at 02:11:59 and day 11 at 00:11:49. As 7919 shares no factor with 86400, no time of day
  // repeats within the loop. The last day is 31 December 2037, before 32-bit time runs out.
  for (int64_t day = 0; day < kDaysTo2038; ++day) {
    // A different time of day on each day, so that every field varies.
    const auto t = static_cast<std::time_t>(day * kSecondsPerDay +
                                            (day * 7919) % kSecondsPerDay);
    const std::tm *utc = std::gmtime(&t);
    ASSERT_NE(utc, nullptr) << t;
    // The C library counts years from 1900 and months from 0; ToLogTime takes the calendar year
    // and months from 1.
    const Local local{utc->tm_year + 1900, utc->tm_mon + 1, utc->tm_mday,
                      utc->tm_hour,        utc->tm_min,     utc->tm_sec};
    const LogTime got = Convert(local, kUtc);
    // The first wrong day ends the test, since one error in the calendar would otherwise be
    // reported for thousands of days.
    if (got != t) {
      ADD_FAILURE() << local << " gave " << got << ", the C library " << t;
      return;
    }
  }
}

TEST(ToLogTime, AddsTheZoneAndWrapsIn32Bits) {
  // The offset is the number of seconds to add to local time to reach UTC, so it is negative east
  // of Greenwich. The sum wraps as a signed 32-bit value: 1 January 2040 is 2208988800, less
  // 4294967296 gives -2085978496. The moment 2038-01-19 03:14:07 is INT32_MAX itself, so an offset
  // of one second turns it into INT32_MIN.
  const struct {
    const char *name;
    Local local;
    kyv::ZoneState zone;
    LogTime expected;
  } cases[] = {
      {"an hour east of UTC",
       {2026, 6, 1, 0, 0, 0},
       {-kHour, false},
       1780272000 - kHour},
      {"five hours west",
       {2026, 6, 1, 0, 0, 0},
       {5 * kHour, false},
       1780272000 + 5 * kHour},
      {"the last second of 32 bits",
       {2038, 1, 19, 3, 14, 6},
       {1, false},
       INT32_MAX},
      {"the zone pushes past 2038",
       {2038, 1, 19, 3, 14, 7},
       {1, false},
       INT32_MIN},
      {"2040 wraps", {2040, 1, 1, 0, 0, 0}, kUtc, -2085978496},
      {"the year before 1970", {1969, 12, 31, 23, 59, 59}, kUtc, -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Convert(c.local, c.zone), c.expected) << c.name;
  }
}

// Fields outside the calendar add up; months outside 1 to 12 stay inside the
// table of month lengths.
TEST(ToLogTime, FieldsOutsideTheCalendarAddUp) {
  // Each row gives two spellings of one moment. Minute 99 and second 75 after 12:00 make 13:39:00
  // plus 75 seconds, which is 13:40:15. For 2100, 29 February plus 24 hours must equal 1 March,
  // which holds only if that year is given a 29 February.
  const struct {
    const char *name;
    Local local;
    Local same;
  } cases[] = {
      {"29 February of a common year is 1 March",
       {2025, 2, 29, 12, 0, 0},
       {2025, 3, 1, 12, 0, 0}},
      {"29 February of 2100 is its own day",
       {2100, 3, 1, 0, 0, 0},
       {2100, 2, 29, 24, 0, 0}},
      {"day 0 of January is 31 December",
       {2023, 1, 0, 8, 0, 0},
       {2022, 12, 31, 8, 0, 0}},
      {"day 45 of January is 14 February",
       {2023, 1, 45, 0, 0, 0},
       {2023, 2, 14, 0, 0, 0}},
      {"hour 30 is the next morning",
       {2023, 5, 1, 30, 0, 0},
       {2023, 5, 2, 6, 0, 0}},
      {"minute 99 and second 75",
       {2023, 5, 1, 12, 99, 75},
       {2023, 5, 1, 13, 40, 15}},
      {"month 0 adds no month", {2023, 0, 10, 0, 0, 0}, {2023, 1, 10, 0, 0, 0}},
      {"a negative month adds no month",
       {2023, -5, 10, 0, 0, 0},
       {2023, 1, 10, 0, 0, 0}},
      {"month 13 adds the whole year",
       {2023, 13, 1, 0, 0, 0},
       {2024, 1, 1, 0, 0, 0}},
      {"month 13 of a leap year",
       {2024, 13, 1, 0, 0, 0},
       {2025, 1, 1, 0, 0, 0}},
      {"months above 13 add the whole year too",
       {2023, 127, 1, 0, 0, 0},
       {2024, 1, 1, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    // Both sides go through Convert, so this compares spellings only; that the times themselves
    // are right is shown by the test against the C library.
    EXPECT_EQ(Convert(c.local, kUtc), Convert(c.same, kUtc)) << c.name;
  }
}

// The hour the rule takes off, seen as the difference to the same local time
// without the rule.
TEST(ToLogTime, FixedDaylightRule) {
  // The rows sit on both sides of each limit. The hour is taken off from 02:00 local time on the
  // April Sunday until 02:00 on the October Sunday, so 01:59:59 in October still counts as
  // daylight time. Month 0 adds no days, so day 105 of 2023 is 105 less the 90 days of January to
  // March, 15 April. Month 13 with day 125 lands in May 2024 but past the table of 2023, so no
  // hour comes off.
  const struct {
    const char *name;
    Local local;
    bool daylight;
  } cases[] = {
      // From 1987: first Sunday of April to last Sunday of October.
      {"1987 first Sunday of April 01:59:59", {1987, 4, 5, 1, 59, 59}, false},
      {"1987 first Sunday of April 02:00:00", {1987, 4, 5, 2, 0, 0}, true},
      {"1987 the Saturday before", {1987, 4, 4, 23, 59, 59}, false},
      {"1987 the Monday after", {1987, 4, 6, 0, 0, 0}, true},
      {"1987 31 March", {1987, 3, 31, 12, 0, 0}, false},
      {"1987 1 May", {1987, 5, 1, 0, 0, 0}, true},
      {"1987 15 July noon", {1987, 7, 15, 12, 0, 0}, true},
      {"1987 30 September", {1987, 9, 30, 23, 59, 59}, true},
      {"1987 last Sunday of October 00:00:00", {1987, 10, 25, 0, 0, 0}, true},
      {"1987 last Sunday of October 01:59:59", {1987, 10, 25, 1, 59, 59}, true},
      {"1987 last Sunday of October 02:00:00", {1987, 10, 25, 2, 0, 0}, false},
      {"1987 the Saturday before that", {1987, 10, 24, 23, 0, 0}, true},
      {"1987 the Monday after that", {1987, 10, 26, 0, 0, 0}, false},
      {"1987 31 October", {1987, 10, 31, 12, 0, 0}, false},
      {"1987 1 November", {1987, 11, 1, 0, 0, 0}, false},
      {"1987 1 January", {1987, 1, 1, 12, 0, 0}, false},
      // Up to 1986: last Sunday of April.
      {"1986 Sunday 6 April", {1986, 4, 6, 12, 0, 0}, false},
      {"1986 last Sunday of April 01:59:59", {1986, 4, 27, 1, 59, 59}, false},
      {"1986 last Sunday of April 02:00:00", {1986, 4, 27, 2, 0, 0}, true},
      {"1986 last Sunday of October 01:00:00", {1986, 10, 26, 1, 0, 0}, true},
      {"1986 last Sunday of October 02:00:00", {1986, 10, 26, 2, 0, 0}, false},
      {"1978 Sunday 30 April, the latest switch", {1978, 4, 30, 2, 0, 0}, true},
      {"1978 the Saturday before", {1978, 4, 29, 12, 0, 0}, false},
      {"1980 Sunday 6 April", {1980, 4, 6, 12, 0, 0}, false},
      {"1972 leap year, Sunday 30 April", {1972, 4, 30, 2, 0, 0}, true},
      {"1972 the Saturday before", {1972, 4, 29, 23, 0, 0}, false},
      // Leap years shift the limit days by one.
      {"1988 first Sunday of April 01:59:59", {1988, 4, 3, 1, 59, 59}, false},
      {"1988 first Sunday of April 02:00:00", {1988, 4, 3, 2, 0, 0}, true},
      {"1988 last Sunday of October 01:00:00", {1988, 10, 30, 1, 0, 0}, true},
      {"1988 last Sunday of October 02:00:00", {1988, 10, 30, 2, 0, 0}, false},
      {"1988 29 February", {1988, 2, 29, 12, 0, 0}, false},
      {"1996 Sunday 7 April, the latest switch", {1996, 4, 7, 2, 0, 0}, true},
      {"1996 the Saturday before", {1996, 4, 6, 12, 0, 0}, false},
      {"1993 Sunday 31 October 01:59:59", {1993, 10, 31, 1, 59, 59}, true},
      {"1993 Sunday 31 October 02:00:00", {1993, 10, 31, 2, 0, 0}, false},
      {"1976 leap year, Sunday 31 October 01:00",
       {1976, 10, 31, 1, 0, 0},
       true},
      {"1976 leap year, Sunday 31 October 02:00",
       {1976, 10, 31, 2, 0, 0},
       false},
      // Never the dates in use today.
      {"2024 last Sunday of March", {2024, 3, 31, 12, 0, 0}, false},
      {"2024 Saturday 6 April", {2024, 4, 6, 12, 0, 0}, false},
      {"2024 Sunday 7 April 02:00", {2024, 4, 7, 2, 0, 0}, true},
      {"2024 first Sunday of November", {2024, 11, 3, 0, 0, 0}, false},
      // Days outside the year's table are never daylight time.
      {"day 0 of January", {2023, 1, 0, 12, 0, 0}, false},
      {"day 40 of December", {2023, 12, 40, 12, 0, 0}, false},
      {"month 13, a day of next year's May", {2023, 13, 125, 12, 0, 0}, false},
      {"month 0 counts from 1 January: day 105 is 15 April",
       {2023, 0, 105, 12, 0, 0},
       true},
  };
  for (const auto &c : cases) {
    const LogTime plain = Convert(c.local, kUtc);
    const LogTime ruled = Convert(c.local, kUtcWithDaylight);
    // Daylight time is ahead of standard time, so the rule makes the result smaller, and plain
    // less ruled is plus 3600.
    EXPECT_EQ(plain - ruled, c.daylight ? kHour : 0) << c.name;
  }
}

TEST(GetDateTime, YearFromTodayAndFieldsAs8BitValues) {
  // A stamp has no year: it gets today's, or the year before if its month number is greater than
  // today's. Month 13 read in December 2026 thus starts from 2025 and adds that whole year, giving
  // 1 January 2026. Month -1 stays negative, is not later than January and keeps 2026. Hour -1
  // becomes 255 as an unsigned byte, which is 10 days and 15 hours.
  const struct {
    const char *name;
    kyv::Today today;
    const char *stamp;
    Local expected;
  } cases[] = {
      {"5 January: December is last year's",
       {2027, 1},
       "31.12 23:59:59 x",
       {2026, 12, 31, 23, 59, 59}},
      {"5 January: 28 January is this year's",
       {2027, 1},
       "28.01 10:00:00 x",
       {2027, 1, 28, 10, 0, 0}},
      {"this month stays this year, even after today",
       {2026, 6},
       "30.06 08:00:00 x",
       {2026, 6, 30, 8, 0, 0}},
      {"next month is last year's",
       {2026, 6},
       "01.07 08:00:00 x",
       {2025, 7, 1, 8, 0, 0}},
      {"December in December",
       {2026, 12},
       "01.12 00:00:00 x",
       {2026, 12, 1, 0, 0, 0}},
      {"29 February in a common year",
       {2025, 3},
       "29.02 12:00:00 x",
       {2025, 3, 1, 12, 0, 0}},
      {"29 February in a leap year",
       {2024, 3},
       "29.02 12:00:00 x",
       {2024, 2, 29, 12, 0, 0}},
      {"month 13 is later than December",
       {2026, 12},
       "01.13 00:00:00 x",
       {2026, 1, 1, 0, 0, 0}},
      {"a negative month is signed",
       {2026, 1},
       "05.-1 00:00:00 x",
       {2026, 1, 5, 0, 0, 0}},
      {"hour -1 is 255 hours",
       {2026, 3},
       "01.01 -1:00:00 x",
       {2026, 1, 1, 255, 0, 0}},
      {"minute and second -1 are 255",
       {2026, 3},
       "01.01 00:-1:-1 x",
       {2026, 1, 1, 0, 255, 255}},
      {"other characters end a field",
       {2026, 3},
       "1x.2y 3a:4b:5c x",
       {2026, 2, 1, 3, 4, 5}},
  };
  for (const auto &c : cases) {
    ExactText text(c.stamp);
    // The stamp opens the text, so the position and the start of the text are the same pointer.
    EXPECT_EQ(kyv::GetDateTime(text.get(), text.get(), c.today, kUtc),
              Convert(c.expected, kUtc))
        << c.name;
  }
}

TEST(GetDateTime, UsesTheZoneGiven) {
  ExactText text("15.07 12:00:00 x");
  const kyv::Today today{2026, 8};
  const LogTime utc = kyv::GetDateTime(text.get(), text.get(), today, kUtc);
  // Zero is the answer when no stamped line is found, so it is ruled out before the second call is
  // measured against this one.
  ASSERT_NE(utc, 0);
  // Noon on 15 July falls in daylight time: five hours are added for the zone and one is taken
  // off, four hours later than UTC in total.
  EXPECT_EQ(kyv::GetDateTime(text.get(), text.get(), today, {5 * kHour, true}),
            utc + 5 * kHour - kHour);
}

// The stamps of a session read one after another: each time is the one
// GetDateTime gives, whether its day is read anew or kept from the stamp
// before, with or without the daylight rule.
TEST(SessionStamps, EachTimeIsTheStampsOwn) {
  // The order matters, because each stamp is read with the day left by the one before. The two
  // stamps of 06.04 share a day but not the daylight hour: under the rule, 02:00:00 comes out 3599
  // seconds earlier than 01:59:59. "14.0x" differs from "14.03" only in its last date character,
  // so a kept day must not be reused for it.
  const char *const stamps[] = {
      "14.03 10:15:02 ", "14.03 23:59:59 ",  // the same day kept
      "15.03 00:00:01 ", "14.03 00:00:00 ",  // another day, and back
      "06.04 01:59:59 ", "06.04 02:00:00 ",  // the April switch, 2031
      "26.10 01:59:59 ", "26.10 02:00:00 ",  // the October switch
      "1x.2y 3a:4b:5c ", "14.03 10:15:02 ",  // fields that are not digits
      "14.03 -1:00:00 ", "14.0x 10:15:02 ",  // the same date characters
      "14.03 10:15:02 ",
  };
  // December is the latest month, so no stamp here falls back to the year before and the switch
  // days are those of 2031.
  const kyv::Today today{2031, 12};
  for (const kyv::ZoneState zone :
       {kUtc, kUtcWithDaylight, kyv::ZoneState{-3600, true}}) {
    // One session reads the whole list, as a new one for each stamp would have no earlier day to
    // keep.
    kyv::SessionStamps session(today, zone);
    // A null stamp gives 0, and since it comes first, the stamps after it also show that it leaves
    // the session usable.
    EXPECT_EQ(session.TimeOf(nullptr), 0);
    for (const char *stamp : stamps) {
      const ExactText text(stamp);
      EXPECT_EQ(session.TimeOf(text.get()),
                kyv::GetDateTime(text.get(), text.get(), today, zone))
          << stamp << " daylight " << zone.daylight_flag;
    }
  }
}

// A stamp of January read after one of December is in the year after that
// one's, read whole or field by field, whatever month today is; any other
// pair keeps the year rule.
TEST(SessionStamps, JanuaryAfterDecemberIsTheNextYear) {
  const struct {
    const char *first, *second;
    int32_t apart;  // seconds, or 0 for each stamp's own time
  } cases[] = {
      {"31.12 23:59:00 ", "01.01 00:03:00 ", 240},
      {"31.12 23:59:00 ", "1 .01 00:03:00 ", 240},
      {"3 .12 23:59:00 ", "01.01 00:03:00 ", 28 * 86400 + 240},
      {"01.01 00:03:00 ", "31.12 23:59:00 ", 0},
      {"30.11 23:59:00 ", "01.01 00:03:00 ", 0},
      {"31.12 23:59:00 ", "31.12 23:59:30 ", 0},
  };
  for (int32_t month = 1; month <= 12; ++month) {
    const kyv::Today today{2026, month};
    for (const auto &c : cases) {
      const ExactText first(c.first), second(c.second);
      const LogTime a = kyv::GetDateTime(first.get(), first.get(), today, kUtc);
      const LogTime own =
          kyv::GetDateTime(second.get(), second.get(), today, kUtc);
      const LogTime expected = c.apart != 0 ? a + c.apart : own;
      kyv::SessionStamps session(today, kUtc);
      EXPECT_EQ(session.TimeOf(first.get()), a);
      EXPECT_EQ(session.TimeOf(second.get()), expected)
          << c.first << " then " << c.second << ", month " << month;
      // The same when the two are read as whole stamps, where they are.
      kyv::SessionStamps whole(today, kUtc);
      if (whole.TimeOfWholeStamp(first.get()) == 0) continue;
      const LogTime whole_second = whole.TimeOfWholeStamp(second.get());
      if (whole_second != 0) {
        EXPECT_EQ(whole_second, expected)
            << c.first << " then " << c.second << ", month " << month;
      }
    }
  }
}

// A whole stamp's time is the one TimeOf reads; a character other than a
// digit or a mark in any of its 15 columns, a line feed included, leaves
// none.
TEST(SessionStamps, WholeStampTimeIsTheStampsOrNone) {
  const kyv::Today today{2031, 12};
  kyv::SessionStamps session(today, kUtcWithDaylight);
  for (const char *stamp : {"14.03 10:15:02 x", "06.04 02:00:00 x"}) {
    const ExactText text(stamp);
    // Reading the stamp here first means the session has already seen this day when the broken
    // copies follow, so a kept day must not lend them a time.
    const LogTime expected = session.TimeOf(text.get());
    EXPECT_EQ(session.TimeOfWholeStamp(text.get()), expected) << stamp;
    // Column 14 is the space after the seconds and belongs to the stamp; the x in column 15 lies
    // beyond it.
    for (std::size_t column = 0; column < kyv::kStampLength; ++column) {
      for (const char other : {'x', '\n'}) {
        // Each round starts from the intact stamp, so exactly one column is wrong at a time.
        std::string changed(stamp);
        changed[column] = other;
        const ExactText broken(changed);
        EXPECT_EQ(session.TimeOfWholeStamp(broken.get()), 0)
            << changed << " column " << column;
      }
    }
  }
}

// Lines: a stamped dial, its unstamped answer, two stamped lines, a last line
// without a line feed.
const std::string kLog =
    "14.03 10:15:02 Dial: 555-0100 |\r\n"    // 0
    "CONNECT 300/ARQ\r\n"                    // 33
    "14.03 10:15:20 Remote info\n"           // 50
    "15.03 00:00:01 End EMSI session: 1/2";  // 77
// Offsets into kLog, to be changed along with its text. The first line has 15 stamp characters, 16
// of text and CR LF, which puts the answer at 33.
constexpr std::size_t kDialLine = 0, kAnswerLine = 33, kRemoteLine = 50,
                      kEndLine = 77;

// The line begins after the nearest line feed at or before the position, so a line feed counts
// with the line that follows it, while a CR still belongs to its own line. If that one line has no
// stamp the result is null; the search does not go on to a stamped neighbour.
TEST(FindStampedLine, TriesTheOneLineThatHoldsThePosition) {
  constexpr std::ptrdiff_t kNone = -1;
  const struct {
    const char *name;
    std::size_t position;
    std::ptrdiff_t expected;
  } cases[] = {
      {"first character of the text", kDialLine, kDialLine},
      {"inside the stamp", kDialLine + 3, kDialLine},
      {"middle of a stamped line", kDialLine + 20, kDialLine},
      {"on the CR that ends a line", kAnswerLine - 2, kDialLine},
      {"on a line feed: the unstamped line after it", kAnswerLine - 1, kNone},
      {"unstamped line after a stamped one", kAnswerLine + 4, kNone},
      {"on a line feed: the stamped line after it", kRemoteLine - 1,
       kRemoteLine},
      {"middle of a line ended by a bare line feed", kEndLine - 5, kRemoteLine},
      {"last line", kEndLine + 30, kEndLine},
      {"on the terminator", kLog.size(), kEndLine},
  };
  ExactText text(kLog);
  for (const auto &c : cases) {
    const char *found =
        kyv::FindStampedLine(text.get() + c.position, text.get());
    // Offsets are compared instead of pointers, so a failure shows where the search ended; -1
    // cannot be a real offset.
    const std::ptrdiff_t at = found == nullptr ? kNone : found - text.get();
    EXPECT_EQ(at, c.expected) << c.name;
  }
}

// The walk back ends at the text's start; the sanitizer sees a read before it.
TEST(FindStampedLine, StopsAtTheStartOfTheText) {
  // With no line feed before the position, the line begins at the start of the text. A line feed
  // at offset 0 still counts, so the line begins at 1, even when the position is that line feed. A
  // stamped second line does not help an unstamped first one.
  const struct {
    const char *name;
    const char *text;
    std::size_t position;
    std::ptrdiff_t expected;
  } cases[] = {
      {"unstamped first line", "Dial: x\n14.03 10:15:02 y", 4, -1},
      {"stamped first line", "14.03 10:15:02 y", 10, 0},
      {"a line feed at the start counts", "\n14.03 10:15:02 y", 0, 1},
      {"a line feed at the start, position after it", "\n14.03 10:15:02 y", 9,
       1},
      {"only a line feed", "\n", 0, -1},
      {"empty text", "", 0, -1},
  };
  for (const auto &c : cases) {
    ExactText text(c.text);
    const char *found =
        kyv::FindStampedLine(text.get() + c.position, text.get());
    const std::ptrdiff_t at = found == nullptr ? -1 : found - text.get();
    EXPECT_EQ(at, c.expected) << c.name;
  }
}

TEST(GetDateTime, ZeroWithoutAStampedLine) {
  ExactText text(kLog);
  const kyv::Today today{2026, 3};
  // The stamped dial line just above does not lend its time to the answer.
  EXPECT_EQ(
      kyv::GetDateTime(text.get() + kAnswerLine + 4, text.get(), today, kUtc),
      0);
  // A position well past the stamp still yields the time at the head of its line, 10:15:20.
  EXPECT_EQ(
      kyv::GetDateTime(text.get() + kRemoteLine + 20, text.get(), today, kUtc),
      Convert({2026, 3, 14, 10, 15, 20}, kUtc));
}

// The export, which knows no start of text, on positions that have a line
// feed before them or begin a stamped line.
TEST(ExportedGetDateTime, FindsTheLineOfThePosition) {
  const auto &plugin = kyv_test::Plugin();
  ExactText text(kLog);
  const char *t = text.get();
  // The dial line has no line feed before it, so only its very first character may be passed to
  // the export, which would otherwise walk back past the start of the text.
  const LogTime dial = plugin.GetDateTime(t + kDialLine);
  const LogTime remote = plugin.GetDateTime(t + kRemoteLine);
  const LogTime end = plugin.GetDateTime(t + kEndLine);
  ASSERT_NE(dial, 0);
  // The test does not choose the export's zone or today, so only differences are certain. The
  // three stamps lie in mid-March, where the daylight rule takes nothing off, and share one month
  // and so one year.
  EXPECT_EQ(remote - dial, 18);
  // From 10:15:20 to midnight is 13:44:40, and one more second reaches 00:00:01.
  EXPECT_EQ(end - remote, 13 * kHour + 44 * 60 + 41);
  EXPECT_EQ(plugin.GetDateTime(t + kRemoteLine + 20), remote);
  EXPECT_EQ(plugin.GetDateTime(t + kRemoteLine - 1), remote);
  EXPECT_EQ(plugin.GetDateTime(t + kAnswerLine - 1), 0);
  EXPECT_EQ(plugin.GetDateTime(t + kAnswerLine + 4), 0);
  // The last line has no line feed, so the terminator still belongs to it.
  EXPECT_EQ(plugin.GetDateTime(t + kLog.size()), end);
  EXPECT_EQ(plugin.GetDateTime(nullptr), 0);
}

}  // namespace
