// The alerts: each condition against the sessions and the moment of the
// run, the lines that fire in their fixed form, and the conditions the
// command line takes.
#include "lister/reports/alerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records.h"

namespace {

using kyv_lister::AlertCondition;
using kyv_lister::AlertKind;
using kyv_lister::Session;
using kyv_lister::TimeZone;

constexpr int64_t kDay = 86400;
// 2026-12-31T12:00:00Z, a Thursday of ISO week 53.
constexpr int64_t kNow = 1798718400;

// Times are in seconds: start since the epoch in UTC, offset east of UTC. Fields not set here keep
// the defaults of Session.
Session SessionAt(int64_t start, int32_t duration, const char *remote,
                  int32_t offset = 0) {
  Session s;
  s.has_start = true;
  s.start = start;
  s.offset = offset;
  s.duration = duration;
  s.direction = 'O';
  kyv_lister::SetRemote(remote, &s);
  return s;
}

// A condition that does not parse fails the test but does not end it; the text is printed to tell
// which one it was.
AlertCondition Condition(const char *text) {
  AlertCondition c;
  EXPECT_TRUE(kyv_lister::ParseAlertCondition(text, &c)) << text;
  return c;
}

// The lines that fire, and their count.
std::string Fired(const std::vector<const char *> &conditions,
                  const std::vector<Session> &sessions,
                  TimeZone zone = TimeZone::kUtc) {
  // The conditions are parsed in the order given, which is also the order expected of the alerts.
  std::vector<AlertCondition> parsed;
  for (const char *text : conditions) parsed.push_back(Condition(text));
  kyv_test::Captured out;
  std::size_t fired = 0;
  // The moment of the run is kNow and not the clock's, so the spans and dates in the expected
  // lines stay fixed.
  auto check =
      kyv_lister::MakeAlertCheck(parsed, zone, kNow, out.file(), &fired);
  // The check sees all the sessions before Finish, and both the output and the count are read only
  // after it.
  for (const Session &s : sessions) check->Take(s);
  check->Finish();
  std::string text = out.Text();
  std::size_t lines = 0;
  // An alert is one line, so the line feeds written must equal the count reported. Every case
  // checks this, also those that expect no alert.
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(fired, lines) << text;
  return text;
}

// A hub that called an hour ago, a point silent since 30 September, a day
// of 4h30m online today and 2 hours yesterday (the same week, not the same
// day), and one over 24 hours that counts nowhere.
std::vector<Session> Log() {
  // Today's sum is 9000 + 7200 = 16200 seconds, or 4h30m; yesterday's 7200 make it 6h30m for the
  // week and the month. The 90000 seconds are 25 hours and are left out. The last session would
  // end an hour after kNow, yet its whole duration counts.
  return {
      SessionAt(kNow - 92 * kDay - 3600, 300, "2:5020/52@fidonet"),
      SessionAt(kNow - kDay, 7200, "2:5020/1@fidonet"),
      SessionAt(kNow - 11 * 3600, 9000, "2:5020/1@fidonet"),
      SessionAt(kNow - 6 * 3600, 90000, "2:5020/1@fidonet"),
      SessionAt(kNow - 3600, 7200, "2:5020/1@fidonet"),
  };
}

// A limit must be exceeded, not just reached: the last session began exactly an hour ago, so
// no-session:1h stays quiet while 30m fires, and 4h30m online does not fire at a limit of 4h30m.
// Silence is counted from a session's start: 92d1h for the oldest one, although it lasted five
// minutes. The alert names the remote as the condition wrote it, or, for a condition without a
// remote, as the log has it.
TEST(Alerts, FireEachConditionThatHolds) {
  const struct {
    const char *name;
    std::vector<const char *> conditions;
    const char *expected;
  } cases[] = {
      {"a remote silent too long, by its address alone",
       {"silent:30d:2:5020/52"},
       "ALERT silent remote=2:5020/52 last=2026-09-30T11:00:00Z for=92d1h "
       "limit=30d\n"},
      {"its domain in any case",
       {"silent:30d:2:5020/52@FIDONET"},
       "ALERT silent remote=2:5020/52@FIDONET last=2026-09-30T11:00:00Z "
       "for=92d1h limit=30d\n"},
      {"a remote that called within the span", {"silent:2h:2:5020/1"}, ""},
      {"a remote never seen",
       {"silent:1d:2:463/68"},
       "ALERT silent remote=2:463/68 last=never limit=1d\n"},
      {"every remote silent too long",
       {"silent:1d"},
       "ALERT silent remote=2:5020/52@fidonet last=2026-09-30T11:00:00Z "
       "for=92d1h limit=1d\n"},
      {"no session for too long",
       {"no-session:30m"},
       "ALERT no-session last=2026-12-31T11:00:00Z for=1h limit=30m\n"},
      {"a session within the span", {"no-session:1h"}, ""},
      {"today over its limit",
       {"online-day:4h"},
       "ALERT online-day period=2026-12-31 online=4h30m limit=4h\n"},
      {"today at its limit", {"online-day:4h30m"}, ""},
      {"the week holds yesterday too",
       {"online-week:6h"},
       "ALERT online-week period=2026-W53 online=6h30m limit=6h\n"},
      {"the month",
       {"online-month:6h30m", "online-month:6h"},
       "ALERT online-month period=2026-12 online=6h30m limit=6h\n"},
      {"in the order given",
       {"online-day:1h", "no-session:1m", "silent:10d:2:5020/52"},
       "ALERT online-day period=2026-12-31 online=4h30m limit=1h\n"
       "ALERT no-session last=2026-12-31T11:00:00Z for=1h limit=1m\n"
       "ALERT silent remote=2:5020/52 last=2026-09-30T11:00:00Z for=92d1h "
       "limit=10d\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Fired(c.conditions, Log()), c.expected) << c.name;
  }
}

// With no sessions, a condition on a named remote fires with last=never and no "for" span. The
// plain silent:1d has no remote to report, and a sum of zero is not over even one second.
TEST(Alerts, FireOverARunWithoutSessions) {
  EXPECT_EQ(
      Fired({"no-session:1d", "silent:1d:a", "silent:1d", "online-day:1s"}, {}),
      "ALERT no-session last=never limit=1d\n"
      "ALERT silent remote=a last=never limit=1d\n");
}

// On the log's own clock the day is the log's: 23:30 UTC on the 30th is
// already the 31st two hours east.
TEST(Alerts, CountTheDayOnTheLogsOwnClock) {
  // The first session starts at 23:30 UTC on the 30th, which is 01:30 on the 31st at offset 7200.
  // On the log's clock the day holds 3600 + 600 seconds, or 1h10m; in UTC only the 600 seconds of
  // the second session fall on the 31st, which is under the hour.
  const std::vector<Session> sessions = {
      SessionAt(kNow - 12 * 3600 - 1800, 3600, "a", 7200),
      SessionAt(kNow - 3600, 600, "a", 7200),
  };
  EXPECT_EQ(Fired({"online-day:1h"}, sessions, TimeZone::kLocal),
            "ALERT online-day period=2026-12-31 online=1h10m limit=1h\n");
  EXPECT_EQ(Fired({"online-day:1h"}, sessions, TimeZone::kUtc), "");
}

// Only the first two colons separate parts, since an address such as 2:5020/1 has one of its own.
// A span may join units: 2d12h is 48 + 12 = 60 hours.
TEST(Alerts, ReadConditions) {
  const struct {
    const char *text;
    AlertKind kind;
    int64_t seconds;
    const char *remote;
  } accepted[] = {
      {"silent:30d", AlertKind::kRemoteSilent, 30 * kDay, ""},
      {"silent:2d:2:5020/1@fidonet", AlertKind::kRemoteSilent, 2 * kDay,
       "2:5020/1@fidonet"},
      {"no-session:12h", AlertKind::kNoSession, 12 * 3600, ""},
      {"online-day:4h", AlertKind::kOnlineDay, 4 * 3600, ""},
      {"online-week:1d", AlertKind::kOnlineWeek, kDay, ""},
      {"online-month:2d12h", AlertKind::kOnlineMonth, 60 * 3600, ""},
  };
  for (const auto &c : accepted) {
    AlertCondition condition;
    // Stops at a condition that is not accepted, as its fields would have nothing to say.
    ASSERT_TRUE(kyv_lister::ParseAlertCondition(c.text, &condition)) << c.text;
    EXPECT_EQ(condition.kind, c.kind) << c.text;
    EXPECT_EQ(condition.seconds, c.seconds) << c.text;
    EXPECT_EQ(condition.remote, c.remote) << c.text;
  }
  // Among the refused are a number without a unit, a remote left empty after its colon, a remote
  // on a condition that takes none, a span of zero, unknown kinds and a kind in capitals.
  for (const char *text :
       {"", "silent", "silent:", "silent:30", "silent:30d:", "quiet:1d",
        "no-session:1d:x", "online-day:0s", "online-year:1d", "SILENT:1d"}) {
    AlertCondition condition;
    EXPECT_FALSE(kyv_lister::ParseAlertCondition(text, &condition)) << text;
  }
}

}  // namespace
