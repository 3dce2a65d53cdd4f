// The links: each remote's first and last session and the days since, the
// longest silent first, in each format; --silent-for's selection; and the
// spans the command line gives.
#include "lister/reports/links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/common/spans.h"
#include "records.h"

namespace {

using kyv_lister::Format;
using kyv_lister::Session;
using kyv_lister::TimeZone;

constexpr int64_t kDay = 86400;
// 2026-12-31T12:00:00Z, the moment the links are counted to.
constexpr int64_t kNow = 1798718400;

// A start of 0 stands for a session without a start time. The speed follows from the direction, so
// a mean shows the mix of calls: one incoming and one outgoing give (28800 + 33600) / 2 = 31200,
// one incoming and two outgoing give 96000 / 3 = 32000.
Session SessionAt(int64_t start, int32_t duration, char direction,
                  const char *remote, int32_t offset = 0) {
  Session s;
  s.has_start = start != 0;
  s.start = start;
  s.offset = offset;
  s.duration = duration;
  s.direction = direction;
  s.speed = direction == 'I' ? 28800 : 33600;
  kyv_lister::SetRemote(remote, &s);
  return s;
}

// A hub that calls daily, a point gone quiet 92 days ago, a node seen once
// without a start time, and a name a spreadsheet would compute.
std::vector<Session> Links() {
  // The sessions are not in order of time, so first and last seen must come from comparing starts.
  // The durations -5 and 90000 (over a day) count as sessions but add nothing to the time online:
  // 2:5020/1@fidonet gets 600 + 60 = 660 seconds, 0:11:00, and =cmd gets 0:00:00.
  return {
      SessionAt(kNow - 100 * kDay, 600, 'O', "2:5020/1@fidonet"),
      SessionAt(kNow - 92 * kDay - 3600, 300, 'I', "2:5020/52@fidonet"),
      SessionAt(kNow - 95 * kDay, 100, 'O', "2:5020/52@fidonet"),
      SessionAt(kNow - 3600, 60, 'I', "2:5020/1@fidonet"),
      SessionAt(kNow - 2 * kDay, -5, 'O', "2:5020/1@fidonet"),
      SessionAt(0, 60, 'I', "2:463/68@fidonet"),
      SessionAt(kNow - 10 * kDay, 90000, 'I', "=cmd"),
  };
}

std::string Written(Format format, int64_t silent_for,
                    TimeZone zone = TimeZone::kUtc) {
  kyv_test::Captured out;
  // Declared after the capture, the report is destroyed before the file it writes to. The text is
  // read only after Finish, since the order by silence is known once the last session is taken.
  auto report =
      kyv_lister::MakeLinksReport(format, zone, kNow, silent_for, out.file());
  for (const Session &s : Links()) report->Take(s);
  report->Finish();
  return out.Text();
}

TEST(Links, WritesEachFormatTheLongestSilentFirst) {
  // The silence must be longer than silent_for, not equal to it: =cmd was last seen exactly 864000
  // seconds ago, so 863999 lists it and 864000 does not. With 0 nothing is selected away, and the
  // remote without a start comes last, with dashes. Days are whole ones: 92 days and an hour give
  // 92.
  const struct {
    const char *name;
    Format format;
    int64_t silent_for;
    std::string expected;
  } cases[] = {
      {"table", Format::kText, 0,
       "Remote             First seen            Last seen             "
       "Days since  Sessions      In     Out      Online  Mean speed\n"
       "2:5020/52@fidonet  2026-09-27T12:00:00Z  2026-09-30T11:00:00Z  "
       "        92         2       1       1     0:06:40       31200\n"
       "=cmd               2026-12-21T12:00:00Z  2026-12-21T12:00:00Z  "
       "        10         1       1       0     0:00:00       28800\n"
       "2:5020/1@fidonet   2026-09-22T12:00:00Z  2026-12-31T11:00:00Z  "
       "         0         3       1       2     0:11:00       32000\n"
       "2:463/68@fidonet   -                     -                     "
       "         -         1       1       0     0:01:00       28800\n"},
      {"csv, silent for over 10 days", Format::kCsv, 10 * kDay - 1,
       "remote,first_seen,last_seen,days_since_last,sessions,incoming,"
       "outgoing,online_seconds,mean_speed\n"
       "2:5020/52@fidonet,2026-09-27T12:00:00Z,2026-09-30T11:00:00Z,92,2,1,1,"
       "400,31200\n"
       "'=cmd,2026-12-21T12:00:00Z,2026-12-21T12:00:00Z,10,1,1,0,0,28800\n"},
      {"json, silent for 10 days exactly is not over", Format::kJson, 10 * kDay,
       "{\"remote\":\"2:5020/52@fidonet\",\"first_seen\":"
       "\"2026-09-27T12:00:00Z\",\"last_seen\":\"2026-09-30T11:00:00Z\","
       "\"days_since_last\":92,\"sessions\":2,\"incoming\":1,\"outgoing\":1,"
       "\"online_seconds\":400,\"mean_speed\":31200}\n"},
      {"table of the silent", Format::kText, 30 * kDay,
       "Remote             First seen            Last seen             "
       "Days since  Sessions      In     Out      Online  Mean speed\n"
       "2:5020/52@fidonet  2026-09-27T12:00:00Z  2026-09-30T11:00:00Z  "
       "        92         2       1       1     0:06:40       31200\n"
       "(1 of 4 remotes silent for more than 30d)\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Written(c.format, c.silent_for), c.expected) << c.name;
  }
}

TEST(Links, ShowsTheLogsOwnClock) {
  kyv_test::Captured out;
  auto report = kyv_lister::MakeLinksReport(Format::kCsv, TimeZone::kLocal,
                                            kNow, 0, out.file());
  // The later session is taken first, and both read 12:00:00 on their own clocks. Only the
  // instants tell them apart: 10:00Z at +02:00 is the first seen, 11:00Z at +01:00 the last, each
  // shown with its own session's offset.
  report->Take(SessionAt(kNow - 3600, 60, 'I', "a", 3600));
  report->Take(SessionAt(kNow - 7200, 60, 'I', "a", 7200));
  report->Finish();
  EXPECT_EQ(out.Text(),
            "remote,first_seen,last_seen,days_since_last,sessions,incoming,"
            "outgoing,online_seconds,mean_speed\n"
            "a,2026-12-31T12:00:00+02:00,2026-12-31T12:00:00+01:00,0,2,2,0,"
            "120,28800\n");
}

TEST(Spans, ReadsAndWritesTheCommandLinesSpans) {
  const struct {
    const char *text;
    int64_t seconds;
    const char *written;
  } accepted[] = {
      {"30d", 30 * kDay, "30d"},     {"12h", 12 * 3600, "12h"},
      {"1d12h", 36 * 3600, "1d12h"}, {"2w", 14 * kDay, "14d"},
      {"90m", 5400, "1h30m"},        {"1s", 1, "1s"},
      {"1h1h", 7200, "2h"},
  };
  // Parts add up, even with a repeated unit (1h1h is 7200), and the way back is normalized: no
  // weeks are written, so 2w returns as 14d.
  for (const auto &c : accepted) {
    int64_t seconds = 0;
    EXPECT_TRUE(kyv_lister::ParseSpan(c.text, &seconds)) << c.text;
    EXPECT_EQ(seconds, c.seconds) << c.text;
    EXPECT_EQ(kyv_lister::FormatSpan(seconds), c.written) << c.text;
  }
  // Refused are a number without a unit, a unit without a number, a zero span, a sign, a blank,
  // and spans too large: 40000d is 3456000000 seconds, which int64_t could hold, so the limit lies
  // below the type's.
  for (const char *text : {"", "30", "d", "0d", "3x", "1d2", "-1d", " 1d",
                           "99999999999999999999d", "40000d"}) {
    int64_t seconds = 0;
    EXPECT_FALSE(kyv_lister::ParseSpan(text, &seconds)) << text;
  }
  EXPECT_EQ(kyv_lister::FormatSpan(0), "0s");
  EXPECT_EQ(kyv_lister::FormatSpan(-90061), "-1d1h1m1s");
}

}  // namespace
