// The terminal view's screen: log text escaped and cut whole, every row of
// any window of 80x24 or more exactly as wide as the window and printable,
// a smaller window told so, today's totals by direction, the busiest
// remotes, and the links that went quiet for their usual pace.
#include "lister/live/top_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/common/calendar.h"
#include "records.h"

namespace {

using kyv_lister::ScreenText;
using kyv_lister::Session;
using kyv_lister::TimeZone;
using kyv_lister::TopScreen;

// 2026-12-31T12:00:00Z
constexpr int64_t kNoon = 1798718400;

Session Call(const std::string &remote, int64_t start, char direction = 'O',
             int32_t duration = 300) {
  Session s;
  s.has_start = true;
  s.start = start;
  s.duration = duration;
  s.direction = direction;
  s.speed = 33600;
  s.end_first = 12;
  s.end_second = 345;
  kyv_lister::SetRemote(remote, &s);
  return s;
}

// The row of the screen that holds text, or -1.
int RowWith(const std::vector<std::string> &rows, const std::string &text) {
  // The topmost match wins: text that also stands further down the screen gives the upper row.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].find(text) != std::string::npos) return int(i);
  }
  return -1;
}

// The limit counts characters as shown, the mark ~ included: seven letters in a room of six keep
// five. ESC takes four, so "abc" and ESC would need seven and lose the escape whole, while "ab",
// ESC and the mark fill seven exactly.
TEST(TopScreen, EscapesAndCutsTextWhole) {
  const struct {
    const char *name;
    std::string text;
    std::size_t max;
    const char *expected;
  } cases[] = {
      {"plain", "2:5020/1@fidonet", 20, "2:5020/1@fidonet"},
      {"exactly the room", "abcdef", 6, "abcdef"},
      {"one over", "abcdefg", 6, "abcde~"},
      {"ESC and BEL as the listing shows them", "a\x1b]0;x\x07", 20,
       "a\\x1b]0;x\\x07"},
      {"CR, LF and tab", "a\r\n\tb", 20, "a\\r\\n\\tb"},
      {"8-bit controls",
       "\x9b"
       "2J",
       20, "\\x9b2J"},
      {"Latin-1 letters too, the terminal's set being unknown", "\xe9t\xe9", 20,
       "\\xe9t\\xe9"},
      {"an escape never split", "abc\x1b", 6, "abc~"},
      {"an escape that fits before the mark", "ab\x1bxyz", 7, "ab\\x1b~"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ScreenText(c.text, c.max), c.expected) << c.name;
  }
}

// Two units at most, the rest dropped and not rounded: 3599 is still 59m, 11100 is 3 hours and 300
// seconds, 1051200 is 12 days and 14400 seconds. A negative span shows as 0s.
TEST(TopScreen, ShortSpans) {
  const struct {
    int64_t seconds;
    const char *expected;
  } cases[] = {{-5, "0s"},       {59, "59s"},        {60, "1m"},
               {3599, "59m"},    {3600, "1h00m"},    {11100, "3h05m"},
               {86400, "1d00h"}, {1051200, "12d04h"}};
  for (const auto &c : cases) {
    EXPECT_EQ(kyv_lister::ShortSpan(c.seconds), c.expected) << c.seconds;
  }
}

TEST(TopScreen, FillsEveryWindowWithPrintableRowsOfItsWidth) {
  TopScreen screen(TimeZone::kUtc, "q.log");
  for (const SessionRecord &r : kyv_test::GeneratedRecords()) {
    screen.Take(kyv_lister::SessionOf(r));
  }
  // Escaped, this remote is 51 characters long: 40 letters, four for ESC, three as they are and
  // four for the last byte. Taken last and starting at the time drawn, it has to head the list.
  screen.Take(Call(std::string(40, 'x') + "\x1b[2J\xff", kNoon));
  const struct {
    int width, height;
  } windows[] = {{80, 24}, {81, 25}, {100, 30}, {132, 50}, {300, 80}};
  for (const auto &w : windows) {
    const std::vector<std::string> rows = screen.Draw(w.width, w.height, kNoon);
    ASSERT_EQ(rows.size(), std::size_t(w.height)) << w.width;
    for (const std::string &row : rows) {
      ASSERT_EQ(row.size(), std::size_t(w.width)) << row;
      for (const char c : row) {
        // Holds whether char is signed or not: a byte from 0x80 up is negative in one case and
        // above 0x7e in the other, and fails either way.
        ASSERT_TRUE(c >= 0x20 && c < 0x7f)
            << w.width << "x" << w.height << ": " << row;
      }
    }
    EXPECT_EQ(RowWith(rows, "Last sessions"), 3);
    EXPECT_NE(RowWith(rows, "Busiest remotes"), -1);
    EXPECT_EQ(RowWith(rows, "q or Ctrl-C ends the view"), w.height - 1);
    // The newest session first, its remote escaped.
    EXPECT_EQ(RowWith(rows, "xxxx"), 5);
  }
}

// The first two windows are one short on a single side, 79 columns or 23 rows, so each limit is
// tried alone.
TEST(TopScreen, TellsAWindowTooSmall) {
  TopScreen screen(TimeZone::kUtc, "q.log");
  screen.Take(Call("2:5020/1@fidonet", kNoon));
  const struct {
    int width, height;
  } windows[] = {{79, 24}, {80, 23}, {40, 10}, {1, 1}};
  for (const auto &w : windows) {
    const std::vector<std::string> rows = screen.Draw(w.width, w.height, kNoon);
    ASSERT_EQ(rows.size(), std::size_t(w.height));
    // One letter is sought because the 1x1 window has room for no more of the note than its W, on
    // row 1 / 2 = 0.
    const int note = RowWith(rows, "W");
    EXPECT_EQ(note, w.height / 2) << w.width << "x" << w.height;
    for (const std::string &row : rows) {
      EXPECT_EQ(row.size(), std::size_t(w.width));
    }
  }
  EXPECT_EQ(screen.Draw(79, 24, kNoon)[12].substr(0, 45),
            "Window 79x24: the view needs 80x24 or more; q");
}

// Today is the UTC day of the time given to Draw, not of the machine's clock, so the same screen
// drawn for a day later counts none. The calls made add up to 100 + 200 seconds, 0:05:00.
TEST(TopScreen, CountsTodayByDirection) {
  TopScreen screen(TimeZone::kUtc, "q.log");
  screen.Take(Call("a", kNoon - kyv_lister::kSecondsPerDay, 'O'));  // yesterday
  screen.Take(Call("a", kNoon - 3600, 'O', 100));
  screen.Take(Call("b", kNoon - 1800, 'O', 200));
  screen.Take(Call("c", kNoon - 600, 'I', 60));
  const std::string today =
      "Today, 2026-12-31 (UTC): 3 sessions, 2 made (0:05:00 online), 1 "
      "received (0:01:00 online)";
  const std::vector<std::string> rows = screen.Draw(120, 30, kNoon);
  EXPECT_EQ(rows[1], today + std::string(120 - today.size(), ' '));
  // Tomorrow has none yet.
  EXPECT_NE(screen.Draw(120, 30, kNoon + kyv_lister::kSecondsPerDay)[1].find(
                "Today, 2027-01-01 (UTC): no session yet"),
            std::string::npos);
}

// Each call lasts the default 300 seconds, so ranking by number of calls or by time online gives
// the same order: 5, 4, 3 and 2 calls.
TEST(TopScreen, RanksTheBusiestAndFindsTheLinksGoneQuiet) {
  TopScreen screen(TimeZone::kUtc, "q.log");
  const int64_t hour = 3600;
  // Calls every hour up to 3 hours ago: silent for three of its gaps.
  for (int i = 0; i < 5; ++i)
    screen.Take(Call("hourly", kNoon - (7 - i) * hour));
  // Calls every 2 hours up to an hour ago: within its pace.
  for (int i = 0; i < 4; ++i)
    screen.Take(Call("steady", kNoon - (7 - 2 * i) * hour));
  // Twice only: too few calls for a pace.
  screen.Take(Call("rare", kNoon - 90 * hour));
  screen.Take(Call("rare", kNoon - 80 * hour));
  // Calls every 10 minutes up to 40 minutes ago: overdue, but under an hour.
  for (int i = 0; i < 3; ++i)
    screen.Take(Call("chatty", kNoon - (60 - 10 * i) * 60));
  const std::vector<std::string> rows = screen.Draw(80, 24, kNoon);
  // Remote names can stand among the sessions above too, so the rows are found from this title;
  // the entries start two rows below it.
  const int title = RowWith(rows, "Busiest remotes");
  // A missing title, -1, would index far outside the rows once cast to size_t, so the test stops
  // here.
  ASSERT_GT(title, 0);
  // The row is two halves of 39 columns with two between them: 0 to 38 and 41 to 79.
  EXPECT_EQ(rows[std::size_t(title)].substr(41, 20), "Links gone quiet (1)");
  EXPECT_EQ(rows[std::size_t(title) + 2].substr(0, 39),
            "hourly                    5     5     0");
  EXPECT_EQ(rows[std::size_t(title) + 3].substr(0, 6), "steady");
  EXPECT_EQ(rows[std::size_t(title) + 4].substr(0, 6), "chatty");
  EXPECT_EQ(rows[std::size_t(title) + 5].substr(0, 4), "rare");
  EXPECT_EQ(rows[std::size_t(title) + 2].substr(41),
            "hourly                   3h00m    1h00m");
  // A blank right half here means that none of the other three remotes is listed as quiet.
  EXPECT_EQ(rows[std::size_t(title) + 3].substr(41), std::string(39, ' '));
}

}  // namespace
