// Session extraction: the reference's two scanners, and the search of every
// variant that can run here (scan_variants.h) on small texts held in
// exact-size buffers, compared with hand-checked records and with the
// reference on those and on host-style walks over generated logs of every
// kind.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "loggen/log_generator.h"
#include "logreading/clock_platform.h"
#include "logreading/find_session.h"
#include "logreading/loaded_zone.h"
#include "logreading/log_line.h"
#include "logreading/reference_sessions.h"
#include "logreading/scan_variants.h"
#include "logreading/timestamps.h"
#include "logreading/today.h"
#include "logreading/variants.h"
#include "support/prefilled.h"
#include "support/test_support.h"

namespace {

using kyv::ScanVariant;
using kyv_reference::SessionKind;
using kyv_test::ExactText;
using kyv_test::Untouched;

// The table's times are read in June 2024, in UTC without daylight time:
// "14.03" is 14 March 2024, day 19796 since 1970, whose midnight is
// 1710374400.
kyv::Today June2024() { return {2024, 6}; }
const kyv::ZoneState kUtc{};
constexpr LogTime kMarch14 = 1710374400;
constexpr LogTime At(int hours, int minutes, int seconds) {
  return kMarch14 + hours * 3600 + minutes * 60 + seconds;
}

SessionRecord Prefilled() { return kyv_test::Prefilled<SessionRecord>(); }

constexpr char kEndMarker[] = "End EMSI session:";
constexpr std::size_t kEndMarkerLength = sizeof kEndMarker - 1;
constexpr int kNone = -1;

// Lines each ended by CR and line feed, as the mail program writes them.
std::string Crlf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto &line : lines) text += line + "\r\n";
  return text;
}

// Offset just after the n-th (from 0) end marker.
std::size_t AfterEndMarker(const std::string &text, int n) {
  std::size_t offset = text.find(kEndMarker);
  for (int i = 0; i < n; ++i) offset = text.find(kEndMarker, offset + 1);
  return offset + kEndMarkerLength;
}

// What a written record must leave alone: bytes 117 to 119 and the part of
// Remote after its terminator.
void ExpectOnlyFieldsWritten(const SessionRecord &record, const char *name) {
  EXPECT_TRUE(Untouched(record.Unused, sizeof record.Unused)) << name;
  const void *nul = std::memchr(record.Remote, '\0', sizeof record.Remote);
  ASSERT_NE(nul, nullptr) << name;
  const std::size_t used =
      std::size_t(static_cast<const char *>(nul) - record.Remote) + 1;
  EXPECT_TRUE(Untouched(record.Remote + used, sizeof record.Remote - used))
      << name;
}

// The worked example: two sessions, answers on lines of their own.
const std::string kExample = Crlf({
    "14.03 10:15:02 Dial: 555-0100 |",
    "CONNECT 300/ARQ",
    "14.03 10:15:20 Remote info",
    "14.03 10:15:20 NODE1 some text",
    "14.03 10:17:45 End EMSI session: 120/34",
    "14.03 11:00:00 Incoming call: ",
    "CONNECT 600",
    "14.03 11:00:05 Remote x",
    "14.03 11:00:05 NODE2 y",
    "14.03 11:01:00 End EMSI session: 5/6",
});

// The remote's part of a session: its "Remote " line and its word's line.
std::string RemoteLines(const std::string &word) {
  return Crlf({"14.03 10:15:20 Remote info", "14.03 10:15:20 " + word});
}

const std::string kLongWord(150, 'A');

struct SessionCase {
  const char *name;
  std::string text;
  int end_marker;  // which end marker the result stands after; kNone = null
  int32_t connect_speed;
  LogTime start_time;
  int32_t duration;
  char direction;
  std::string remote;
  int32_t end_first;
  int32_t end_second;
};

const SessionCase kCases[] = {
    {"worked example", kExample, 0, 300, At(10, 15, 2), 163, 'O', "NODE1 ", 120,
     34},
    {"dial answered on the start line",
     Crlf({"14.03 10:15:02 Dial: 555 |abcCONNECT 2400/ARQ"}) +
         RemoteLines("NODE1 x") +
         Crlf({"14.03 10:16:00 End EMSI session: 1/2"}),
     0, 2400, At(10, 15, 2), 58, 'O', "NODE1 ", 1, 2},
    {"dial answered on the next line after CR LF",
     Crlf({"14.03 10:15:02 Dial: 555 |abc", "CONNECT 2400/ARQ"}) +
         RemoteLines("NODE1 x") +
         Crlf({"14.03 10:16:00 End EMSI session: 1/2"}),
     0, 2400, At(10, 15, 2), 58, 'O', "NODE1 ", 1, 2},
    {"incoming answered on the start line",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:00:30 End EMSI session: 3/4"}),
     0, 9600, At(11, 0, 0), 30, 'I', "NODE2 ", 3, 4},
    {"incoming answer after a bare line feed",
     "14.03 11:00:00 Incoming call: \nCONNECT 600\n"
     "14.03 11:00:05 Remote x\n14.03 11:00:05 NODE2 y\n"
     "14.03 11:01:00 End EMSI session: 5/6\n",
     kNone, 0, 0, 0, 0, "", 0, 0},
    {"incoming prefix without its blank on the first line",
     Crlf({"14.03 11:00:00 Incoming call:CONNECT 600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:01:00 End EMSI session: 5/6"}),
     kNone, 0, 0, 0, 0, "", 0, 0},
    {"failed dial, then an answered one",
     Crlf({"14.03 10:15:02 Dial: 1 |", "NO CARRIER", "14.03 10:15:40 Dial: 2 |",
           "CONNECT 1200"}) +
         RemoteLines("NODE3 z") +
         Crlf({"14.03 10:16:00 End EMSI session: 7/8"}),
     0, 1200, At(10, 15, 40), 20, 'O', "NODE3 ", 7, 8},
    {"session without its end line, then a complete one",
     Crlf({"14.03 10:00:00 Incoming call: CONNECT 300"}) +
         RemoteLines("LOST a") +
         Crlf({"14.03 10:05:00 Dial: 2 |abcCONNECT 1200"}) +
         RemoteLines("NODE4 b") +
         Crlf({"14.03 10:06:40 End EMSI session: 9/10"}),
     0, 1200, At(10, 5, 0), 100, 'O', "NODE4 ", 9, 10},
    {"blanks around the end numbers",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:00:30 End EMSI session: 77 / 88"}),
     0, 9600, At(11, 0, 0), 30, 'I', "NODE2 ", 77, 88},

    // The remote comes only from the session's own lines. Taken from the
    // next "Remote " line anywhere, the first case would give "NODE2 ", the
    // second "NODE1\r\n14.03 ", the third 150 letters and more.
    {"no Remote line of its own: empty, not the next session's",
     Crlf({"14.03 10:00:00 Incoming call: CONNECT 300",
           "14.03 10:01:00 End EMSI session: 1/2",
           "14.03 11:00:00 Incoming call: CONNECT 600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:01:00 End EMSI session: 5/6"}),
     0, 300, At(10, 0, 0), 60, 'I', "", 1, 2},
    {"remote word ended by the line end",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600"}) +
         RemoteLines("NODE1") + Crlf({"14.03 11:00:30 End EMSI session: 3/4"}),
     0, 9600, At(11, 0, 0), 30, 'I', "NODE1", 3, 4},
    {"remote word cut at 99 characters",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600"}) +
         RemoteLines(kLongWord + " x") +
         Crlf({"14.03 11:00:30 End EMSI session: 3/4"}),
     0, 9600, At(11, 0, 0), 30, 'I', std::string(99, 'A'), 3, 4},
    {"Remote line last: its next line, the end line, is read",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600",
           "14.03 11:00:20 Remote info",
           "14.03 11:00:30 End EMSI session: 3/4"}),
     0, 9600, At(11, 0, 0), 30, 'I', "End ", 3, 4},

    // A dial line without "|" is dropped alone. With the "|" looked for in
    // the rest of the text, the first case would jump to the last dial's
    // answer (4/5); the second would not find the tab line's session.
    {"dial without bar does not hide the next session",
     Crlf({"14.03 10:59:00 Dial: 555",
           "14.03 11:00:00 Incoming call: ", "CONNECT 600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:01:00 End EMSI session: 5/6",
               "14.03 12:00:00 Dial: 777 |abcCONNECT 1200"}) +
         RemoteLines("NODE5 w") +
         Crlf({"14.03 12:01:00 End EMSI session: 4/5"}),
     0, 600, At(11, 0, 0), 60, 'I', "NODE2 ", 5, 6},
    {"after a dial without bar the next line is a first test",
     Crlf({"14.03 10:59:00 Dial: 555",
           "14.03 11:00:00 Incoming call:\tCONNECT 600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:01:00 End EMSI session: 5/6"}),
     0, 600, At(11, 0, 0), 60, 'I', "NODE2 ", 5, 6},

    // With the "/" looked for past the end line, this would read 77.
    {"end line without slash",
     Crlf({"14.03 10:15:02 Dial: 555 |abcCONNECT 2400"}) +
         RemoteLines("NODE1 x") +
         Crlf({"14.03 10:16:00 End EMSI session: 120",
               "14.03 10:18:00 Dial: 2:5020/77 |", "NO CARRIER"}),
     0, 2400, At(10, 15, 2), 58, 'O', "NODE1 ", 120, 0},

    // A missing time gives no duration. As a difference these would be minus
    // the start time and the end time itself.
    {"end line without a stamp",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"-------------- End EMSI session: 3/4"}),
     0, 9600, At(11, 0, 0), 0, 'I', "NODE2 ", 3, 4},
    {"start line without a stamp",
     Crlf({"-------------- Incoming call: CONNECT 9600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:00:30 End EMSI session: 3/4"}),
     0, 9600, 0, 0, 'I', "NODE2 ", 3, 4},

    // The answer position on a line feed: the walk back finds that line feed
    // and takes the answer's own line, not the line before it (09:00:00).
    {"answer position on the line feed",
     "14.03 09:00:00 Modem ready\n"
     "14.03 11:00:00 Incoming call: CONNECT \n"
     "modem: ARQ\n"
     "14.03 11:00:05 Remote x\n14.03 11:00:05 NODE2 y\n"
     "14.03 11:01:00 End EMSI session: 5/6\n",
     0, 0, At(11, 0, 0), 60, 'I', "NODE2 ", 5, 6},
};

void ExpectSession(const SessionCase &c, const ExactText &text,
                   const char *found, const SessionRecord &record) {
  if (c.end_marker == kNone) {
    EXPECT_EQ(found, nullptr) << c.name;
    EXPECT_TRUE(Untouched(&record, sizeof record)) << c.name;
    return;
  }
  ASSERT_EQ(found, text.get() + AfterEndMarker(c.text, c.end_marker)) << c.name;
  EXPECT_EQ(record.ConnectSpeed, c.connect_speed) << c.name;
  EXPECT_EQ(record.StartTime, c.start_time) << c.name;
  EXPECT_EQ(record.Duration, c.duration) << c.name;
  EXPECT_EQ(record.Direction, c.direction) << c.name;
  EXPECT_STREQ(record.Remote, c.remote.c_str()) << c.name;
  EXPECT_EQ(record.EndFirstNumber, c.end_first) << c.name;
  EXPECT_EQ(record.EndSecondNumber, c.end_second) << c.name;
  ExpectOnlyFieldsWritten(record, c.name);
}

// The search of one variant; GetItem runs the loaded one.
class FindSession : public ::testing::TestWithParam<ScanVariant> {
 protected:
  // The search in June 2024, in UTC.
  const char *Find(const char *text, SessionRecord *record) const {
    return GetParam().find_session(text, record, June2024, kUtc);
  }
  // The search as GetItem makes it, with today's date and the loaded zone.
  const char *FindToday(const char *text, SessionRecord *record) const {
    return GetParam().find_session(text, record, kyv::ReadToday,
                                   kyv::LoadedZone());
  }
};

TEST_P(FindSession, FillsRecordFromTheSessionsOwnLines) {
  for (const auto &c : kCases) {
    const ExactText text(c.text);
    SessionRecord record = Prefilled();
    const char *found = Find(text.get(), &record);
    ExpectSession(c, text, found, record);
  }
}

// Today in each month of 2026 (and of the leap year 2024), as read_today.
template <int32_t Year, int32_t Month>
kyv::Today InMonth() {
  return {Year, Month};
}
template <int32_t Year, int32_t... Months>
constexpr auto MonthsOf(std::integer_sequence<int32_t, Months...>) {
  return std::array<kyv::Today (*)(), sizeof...(Months)>{
      InMonth<Year, Months + 1>...};
}
constexpr auto kMonths2026 =
    MonthsOf<2026>(std::make_integer_sequence<int32_t, 12>());
constexpr auto kMonths2024 =
    MonthsOf<2024>(std::make_integer_sequence<int32_t, 12>());

// A session over New Year's midnight lasts as long as it did in whichever
// month the search runs, its end in the year after its start's; the same
// as the reference, and the start where the year rule puts it. Sessions
// within one year keep their year rule, and one of 30.11 into 01.01 (no
// session of the log) is not moved.
TEST_P(FindSession, ASessionOverNewYearLastsAsLongWhateverTheMonth) {
  const auto session = [](const char *start, const char *end) {
    return Crlf({std::string(start) + " Dial: 555 |abcCONNECT 2400/ARQ"}) +
           RemoteLines("NODE1 x") +
           Crlf({std::string(end) + " End EMSI session: 1/2"});
  };
  const struct {
    const char *name;
    std::string text;
    bool moved;        // the end's year follows the start's
    int32_t duration;  // when moved
  } cases[] = {
      {"31.12 to 01.01", session("31.12 23:59:00", "01.01 00:03:00"), true,
       240},
      {"answer line of its own",
       Crlf({"31.12 23:59:58 Dial: 555 |abc", "CONNECT 2400/ARQ"}) +
           RemoteLines("NODE1 x") +
           Crlf({"01.01 00:00:30 End EMSI session: 1/2"}),
       true, 32},
      {"a field of one digit", session("31.12 23:59:00", "1 .01 00:03:00"),
       true, 240},
      {"30.12 to 02.01", session("30.12 12:00:00", "02.01 12:00:00"), true,
       3 * 86400},
      {"within December", session("31.12 23:00:00", "31.12 23:59:00"), false,
       0},
      {"within January", session("01.01 00:00:00", "01.01 00:03:00"), false, 0},
      {"30.11 to 01.01", session("30.11 23:59:00", "01.01 00:03:00"), false, 0},
      {"01.01 back to 31.12", session("01.01 00:03:00", "31.12 23:59:00"),
       false, 0},
  };
  for (const auto *months : {&kMonths2026, &kMonths2024}) {
    for (kyv::Today (*today)() : *months) {
      for (const auto &c : cases) {
        const ExactText text(c.text);
        for (const kyv::ZoneState &zone :
             {kUtc, kyv::ZoneState{5 * 3600, true}}) {
          SCOPED_TRACE(::testing::Message()
                       << c.name << ", today " << today().year << "-"
                       << today().month << ", daylight " << zone.daylight_flag);
          SessionRecord record = Prefilled();
          ASSERT_NE(GetParam().find_session(text.get(), &record, today, zone),
                    nullptr);
          SessionRecord reference = Prefilled();
          kyv_reference::GetItem(text.get(), &reference, today(), zone);
          EXPECT_EQ(std::memcmp(&record, &reference, sizeof record), 0);
          const char *start_line = text.get();
          EXPECT_EQ(record.StartTime,
                    kyv::GetDateTime(start_line, start_line, today(), zone));
          const char *end_line =
              kyv::LineStartOf(std::strstr(start_line, "End EMSI"), start_line);
          const int32_t unmoved =
              kyv::GetDateTime(end_line, start_line, today(), zone) -
              record.StartTime;
          EXPECT_EQ(record.Duration, c.moved ? c.duration : unmoved);
        }
      }
    }
  }
}

// Every prefix of every case, searched from every position: whatever the
// text's end cuts off (the 15 characters after "Incoming call:", the three
// after "|", the CR's line feed, the 16 after the "Remote " line), nothing
// is read past the terminator, and a null result writes nothing.
TEST_P(FindSession, StaysInsideTextsCutAnywhere) {
  for (const auto &c : kCases) {
    for (std::size_t length = 0; length <= c.text.size(); ++length) {
      const ExactText text(c.text.substr(0, length));
      for (const char *from = text.get(); from <= text.end(); ++from) {
        SessionRecord record = Prefilled();
        const char *found = Find(from, &record);
        if (found == nullptr) {
          ASSERT_TRUE(Untouched(&record, sizeof record))
              << c.name << " cut at " << length;
          continue;
        }
        ASSERT_GT(found, from) << c.name << " cut at " << length;
        ASSERT_LE(found, text.end()) << c.name << " cut at " << length;
        ASSERT_EQ(
            std::memcmp(found - kEndMarkerLength, kEndMarker, kEndMarkerLength),
            0)
            << c.name << " cut at " << length;
        ASSERT_TRUE(Untouched(record.Unused, sizeof record.Unused))
            << c.name << " cut at " << length;
      }
    }
  }
}

// The host walks a log by calling again from each returned position.
std::vector<std::size_t> WalkOffsets(const kyv_host::PluginApi &plugin,
                                     const ExactText &text,
                                     std::vector<SessionRecord> *records) {
  std::vector<std::size_t> offsets;
  const char *position = text.get();
  for (;;) {
    SessionRecord record = Prefilled();
    const char *found = plugin.GetItem(position, &record);
    if (found == nullptr) {
      EXPECT_TRUE(Untouched(&record, sizeof record));
      return offsets;
    }
    offsets.push_back(std::size_t(found - text.get()));
    if (records != nullptr) records->push_back(record);
    position = found;
  }
}

TEST(GetItem, WalksTheWorkedExample) {
  const auto &plugin = kyv_test::Plugin();
  const ExactText text(kExample);
  std::vector<SessionRecord> records;
  const std::vector<std::size_t> offsets = WalkOffsets(plugin, text, &records);
  ASSERT_EQ(offsets, (std::vector<std::size_t>{AfterEndMarker(kExample, 0),
                                               AfterEndMarker(kExample, 1)}));

  // The two start lines are 44 minutes 58 seconds apart, whatever today's
  // date and the zone.
  const struct {
    int32_t speed, duration;
    char direction;
    const char *remote;
    int32_t end_first, end_second;
  } expected[] = {{300, 163, 'O', "NODE1 ", 120, 34},
                  {600, 60, 'I', "NODE2 ", 5, 6}};
  EXPECT_NE(records[0].StartTime, 0);
  EXPECT_EQ(records[1].StartTime - records[0].StartTime, 44 * 60 + 58);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto &e = expected[i];
    const SessionRecord &r = records[i];
    EXPECT_EQ(r.ConnectSpeed, e.speed) << i;
    EXPECT_EQ(r.Duration, e.duration) << i;
    EXPECT_EQ(r.Direction, e.direction) << i;
    EXPECT_STREQ(r.Remote, e.remote) << i;
    EXPECT_EQ(r.EndFirstNumber, e.end_first) << i;
    EXPECT_EQ(r.EndSecondNumber, e.end_second) << i;
    ExpectOnlyFieldsWritten(r, "worked example");
  }

  // A walk begun at any returned position goes on with the sessions after.
  const char *second = text.get() + offsets[0];
  SessionRecord record = Prefilled();
  EXPECT_EQ(plugin.GetItem(second, &record), text.get() + offsets[1]);
  EXPECT_EQ(record.EndFirstNumber, 5);
  record = Prefilled();
  EXPECT_EQ(plugin.GetItem(text.get() + offsets[1], &record), nullptr);
  EXPECT_TRUE(Untouched(&record, sizeof record));
}

TEST(FindSessionStart, FindsAnsweredStartLines) {
  const struct {
    const char *name;
    std::string text;
    std::size_t from;
    int answer;  // offset just after "CONNECT ", or kNone
    SessionKind kind;
  } cases[] = {
      {"incoming, same line", "14.03 11:00:00 Incoming call: CONNECT 9600", 0,
       38, SessionKind::kIncoming},
      {"dial, three characters after the bar",
       "14.03 10:15:02 Dial: 5 |abcCONNECT 1", 0, 35, SessionKind::kOutgoing},
      {"dial, answer after CR LF", "14.03 10:15:02 Dial: 5 |\r\nCONNECT 1", 0,
       34, SessionKind::kOutgoing},
      {"dial, bar and three characters, then CR LF",
       "14.03 10:15:02 Dial: 5 |abc\r\nCONNECT 1", 0, 37,
       SessionKind::kOutgoing},
      {"later line", "x\n14.03 10:15:02 Dial: 5 |abcCONNECT 1", 0, 37,
       SessionKind::kOutgoing},
      // The first test, wherever it is made, takes the prefix without its
      // blank; the 15 characters stepped over then reach the answer.
      {"first test in the middle of a line",
       "abc14.03 11:00:00 Incoming call:-CONNECT 9600", 3, 41,
       SessionKind::kIncoming},
      {"later line needs the blank",
       "x\n14.03 11:00:00 Incoming call:-CONNECT 9600", 0, kNone,
       SessionKind::kNone},
      {"lowercase answer", "14.03 11:00:00 Incoming call: connect 9600", 0,
       kNone, SessionKind::kNone},
      {"answer too short", "14.03 11:00:00 Incoming call: CONNECT", 0, kNone,
       SessionKind::kNone},
      {"dial without bar, nothing after", "14.03 10:15:02 Dial: 5 abcCONNECT 1",
       0, kNone, SessionKind::kNone},
      {"bar on a later line is not the dial's",
       "14.03 10:15:02 Dial: 5\r\nx |abcCONNECT 1", 0, kNone,
       SessionKind::kNone},
      {"empty", "", 0, kNone, SessionKind::kNone},
  };
  for (const auto &c : cases) {
    const ExactText text(c.text);
    SessionKind kind = SessionKind::kIncoming;
    const char *found =
        kyv_reference::FindSessionStart(text.get() + c.from, &kind);
    if (c.answer == kNone) {
      EXPECT_EQ(found, nullptr) << c.name;
    } else {
      EXPECT_EQ(found, text.get() + c.answer) << c.name;
    }
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

TEST(FindMessageLine, LooksAtLinesAfterLineFeedsBeforeTheLimit) {
  const std::string text =
      "14.03 10:17:45 End EMSI session: 1/2\n"
      "14.03 10:17:46 End EMSI session: 3/4\n";
  const ExactText exact(text);
  const char *second = exact.get() + text.find('\n');
  const char *expected = exact.get() + AfterEndMarker(text, 1);
  // The line at the position itself is not looked at: no line feed before.
  EXPECT_EQ(kyv_reference::FindMessageLine(exact.get(), kEndMarker), expected);
  // A line feed before the limit counts, though the line reaches beyond it.
  EXPECT_EQ(kyv_reference::FindMessageLine(exact.get(), kEndMarker, second + 1),
            expected);
  EXPECT_EQ(kyv_reference::FindMessageLine(exact.get(), kEndMarker, second),
            nullptr);
  EXPECT_EQ(kyv_reference::FindMessageLine(second, kEndMarker), expected);
  EXPECT_EQ(kyv_reference::FindMessageLine(second + 1, kEndMarker), nullptr);
  // A line that ends before the stamp does: not found, nothing read past.
  const ExactText cut("x\n14.03 10:17:45 End EMSI");
  EXPECT_EQ(kyv_reference::FindMessageLine(cut.get(), kEndMarker), nullptr);
}

TEST(StartsWithAt, FalseWhenTextEndsBeforeOffset) {
  ExactText short_line("14.03 10:15");
  EXPECT_FALSE(
      kyv_reference::StartsWithAt(short_line.get(), kyv::kStampLength, ""));
  ExactText line("14.03 10:15:02 Remote x");
  EXPECT_TRUE(
      kyv_reference::StartsWithAt(line.get(), kyv::kStampLength, "Remote "));
  EXPECT_TRUE(kyv_reference::StartsWithAt(line.get(), line.size(), ""));
}

// A search and the reference from one position, with today's date and the
// loaded zone: the same result, and the same bytes in records prefilled
// alike.
template <typename Search>
::testing::AssertionResult SameAsReference(Search find, const char *from) {
  const kyv::Today today = kyv::ReadToday();
  SessionRecord tuned = Prefilled();
  SessionRecord reference = Prefilled();
  const char *found = find(from, &tuned);
  const char *expected =
      kyv_reference::GetItem(from, &reference, today, kyv::LoadedZone());
  if (found != expected) {
    return ::testing::AssertionFailure()
           << "returned " << (found ? found - from : -1) << ", reference "
           << (expected ? expected - from : -1);
  }
  if (std::memcmp(&tuned, &reference, sizeof tuned) != 0) {
    return ::testing::AssertionFailure()
           << "records differ; remote \"" << tuned.Remote << "\" against \""
           << reference.Remote << '"';
  }
  return ::testing::AssertionSuccess();
}

// Texts at the edges of the tuned scans: the next start around the end
// line, the first tests in the middle of the answer line, line feeds inside
// stamps, runs of short lines, answers at the text's end.
const char *const kEdgeTexts[] = {
    // A start line before the end line whose answer comes after it.
    "14.03 10:00:00 Incoming call: CONNECT 300\r\n"
    "14.03 10:00:05 Dial: 1 |\r\n"
    "14.03 10:01:00 End EMSI session: 1/2\r\nCONNECT 9\r\n",
    // A start answered before the end line: the first session is skipped.
    "14.03 10:00:00 Incoming call: CONNECT 300\r\n"
    "14.03 10:00:05 Dial: 1 |abcCONNECT 600\r\n"
    "14.03 10:01:00 End EMSI session: 1/2\r\n",
    // The next start's first test, in the middle of the answer line.
    "14.03 10:00:00 Incoming call: CONNECT 1xxxxxxxxxxxxxxxDial: 2 |abc"
    "CONNECT 2\n14.03 10:01:00 End EMSI session: 3/4\n",
    "14.03 10:00:00 Incoming call: CONNECT 1xxxxxxxxxxxxxxIncoming call:"
    "CONNECT 2\n14.03 10:01:00 End EMSI session: 3/4\n",
    // The "Remote " test in the middle of the answer line.
    "14.03 10:00:00 Incoming call: CONNECT 1xxxxxxxxxxxxxRemote z\n"
    "14.03 10:00:01 WORD y\n14.03 10:01:00 End EMSI session: 3/4\n",
    // The answer on a line feed, and a short answer line whose next line's
    // stamp columns hold the tests.
    "14.03 10:00:00 Incoming call: CONNECT \nRemote q\n"
    "14.03 10:00:01 W y\n14.03 10:01:00 End EMSI session: 3/4\n",
    "\n14.03 10:00:00 Dial: 1 |\r\nCONNECT 5\n\n\n\n"
    "14.03 10:01:00 End EMSI session: 3/4\n",
    // Line feeds inside the end line's and the start line's stamps.
    "14.03 10:00:00 Incoming call: CONNECT 1\n"
    "1\n.03 10:01:00 End EMSI session: 3/4\n",
    "1\n.03 10:00:00 Incoming call: CONNECT 1\n"
    "14.03 10:01:00 End EMSI session: 3/4\n",
    // The answer inside the end line's stamp columns.
    "14.03 10:00:00 Incoming call: CONNECT 1\n"
    "14.03 10:00:30 Dial: 7 |\n"
    "abCONNECT 12345End EMSI session: 1/2\n"
    "14.03 10:02:00 End EMSI session: 5/6\n",
    // A dropped dial followed by a start right after its answer columns.
    "14.03 10:00:00 Dial: 1 |\nxx14.03 10:00:01 Incoming call:CONNECT 7\n"
    "14.03 10:01:00 End EMSI session: 3/4\n",
    // Runs of empty and one-character lines between the lines.
    "14.03 10:00:00 Incoming call: CONNECT "
    "1\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
    "\n\n\n14.03 10:00:01 Remote i\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\n"
    "14.03 10:01:00 End EMSI session: 3/4\n",
    // The marker last on its line: the end time is the next line's.
    "14.03 10:00:00 Incoming call: CONNECT 1\n"
    "14.03 10:01:00 End EMSI session:\n14.03 10:05:00 x\n",
    // Texts that end inside the tests.
    "14.03 10:00:00 Incoming call: CONNECT 1\n14.03 10:01:00 End EMSI sess",
    "14.03 10:00:00 Dial: 1 |a",
    "14.03 10:00:00 Incoming call: CONNECT ",
    // Line feeds after the compared message, before the one right before
    // "CONNECT ": the line before the answer's line is not the start line.
    "14.03 10:00:00 Dial: 1 |a\nx\r\nCONNECT 5\n"
    "14.03 10:01:00 End EMSI session: 3/4\n",
    "14.03 10:00:00 Incoming call:\n\r\nCONNECT 1\n"
    "14.03 10:01:00 End EMSI session: 3/4\n",
};

TEST_P(FindSession, MatchesTheReferenceOnTextsCutAnywhere) {
  const auto find = [this](const char *text, SessionRecord *record) {
    return FindToday(text, record);
  };
  std::vector<std::string> texts(std::begin(kEdgeTexts), std::end(kEdgeTexts));
  for (const auto &c : kCases) texts.push_back(c.text);
  for (const std::string &whole : texts) {
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      const ExactText text(whole.substr(0, length));
      for (const char *from = text.get(); from <= text.end(); ++from) {
        ASSERT_TRUE(SameAsReference(find, from))
            << '"' << whole << "\" cut at " << length << ", from "
            << from - text.get();
      }
    }
  }
}

// A session after lines of every length class, so that its lines, and the
// text's end, fall at every place of the measure's aligned blocks, of the
// chunks and of the windows; searched from the text's start and from inside
// the lines before.
TEST_P(FindSession, MatchesTheReferenceWhereverBlocksAndWindowsEnd) {
  const auto find = [this](const char *text, SessionRecord *record) {
    return FindToday(text, record);
  };
  const std::string session =
      Crlf({"14.03 10:15:02 Dial: 555-0100 |", "CONNECT 300/ARQ",
            "14.03 10:15:20 Remote info", "14.03 10:15:20 NODE1 some text",
            "14.03 10:17:45 End EMSI session: 120/34"});
  for (const std::size_t line :
       {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 200, 511, 512, 513, 2000}) {
    const std::string lines = std::string(line, 'x') + "\n";
    std::string before;
    for (std::size_t length = 0; length <= 1100; ++length) {
      while (before.size() < length) before += lines;
      std::string whole = before.substr(0, length);
      if (length > 0) whole.back() = '\n';
      const ExactText text(whole + session);
      for (const std::size_t from : {std::size_t{0}, length % 17}) {
        ASSERT_TRUE(SameAsReference(find, text.get() + from))
            << "lines of " << line << " for " << length << ", from " << from;
      }
    }
  }
}

// The host walks a generated log of each kind; the search and the reference
// agree on every call, and at the positions after a call.
template <typename Search>
void ExpectWalksMatchTheReference(Search find) {
  using kyv_loggen::LogKind;
  const LogKind kinds[] = {LogKind::kRealistic,      LogKind::kNoRemote,
                           LogKind::kDialWithoutBar, LogKind::kEndWithoutSlash,
                           LogKind::kHugeLine,       LogKind::kNotALog,
                           LogKind::kEmptyLines,     LogKind::kOneCharLines};
  for (const LogKind kind : kinds) {
    const ExactText text(kyv_loggen::GenerateLog(kind, 256 * 1024));
    std::size_t sessions = 0;
    for (const char *position = text.get();;) {
      ASSERT_TRUE(SameAsReference(find, position))
          << kyv_loggen::KindName(kind) << " session " << sessions;
      SessionRecord record = Prefilled();
      const char *found = find(position, &record);
      if (found == nullptr) break;
      // A host may also call from just after a returned position.
      ASSERT_TRUE(SameAsReference(find, found + 1))
          << kyv_loggen::KindName(kind);
      position = found;
      ++sessions;
    }
    if (kind != LogKind::kNotALog) {
      EXPECT_GT(sessions, 20u) << kyv_loggen::KindName(kind);
    }
  }
}

TEST_P(FindSession, HostWalkMatchesTheReferenceOnEveryKindOfLog) {
  ExpectWalksMatchTheReference([this](const char *text, SessionRecord *record) {
    return FindToday(text, record);
  });
}

INSTANTIATE_TEST_SUITE_P(Variants, FindSession, kyv_test::RunnableVariants(),
                         kyv_test::VariantName);

// The same walks through the loaded library, as a host makes them.
TEST(GetItem, HostWalkMatchesTheReferenceOnEveryKindOfLog) {
  const auto &plugin = kyv_test::Plugin();
  ExpectWalksMatchTheReference(
      [&plugin](const char *text, SessionRecord *record) {
        return plugin.GetItem(text, record);
      });
}

}  // namespace
