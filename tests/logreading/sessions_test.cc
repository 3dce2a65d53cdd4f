// Session extraction: the two scanners and GetItem, on small texts held in
// exact-size buffers, and a host-style walk over a long generated log.
#include "logreading/sessions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "logreading/timestamps.h"
#include "support/prefilled.h"
#include "support/test_support.h"

namespace {

using kyv::SessionKind;
using kyv_test::ExactText;
using kyv_test::Untouched;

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

// Offset of the first character of line number `line` (from 0).
std::size_t LineStart(const std::string &text, int line) {
  std::size_t offset = 0;
  for (int i = 0; i < line; ++i) offset = text.find('\n', offset) + 1;
  return offset;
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
  int endMarker;  // which end marker the result stands after; kNone = null
  int32_t connectSpeed;
  int startLine;  // the line whose stamp gives StartTime; kNone = 0
  int32_t duration;
  char direction;
  std::string remote;
  int32_t endFirst;
  int32_t endSecond;
};

const SessionCase kCases[] = {
    {"worked example", kExample, 0, 300, 0, 163, 'O', "NODE1 ", 120, 34},
    {"dial answered on the start line",
     Crlf({"14.03 10:15:02 Dial: 555 |abcCONNECT 2400/ARQ"}) +
         RemoteLines("NODE1 x") +
         Crlf({"14.03 10:16:00 End EMSI session: 1/2"}),
     0, 2400, 0, 58, 'O', "NODE1 ", 1, 2},
    {"dial answered on the next line after CR LF",
     Crlf({"14.03 10:15:02 Dial: 555 |abc", "CONNECT 2400/ARQ"}) +
         RemoteLines("NODE1 x") +
         Crlf({"14.03 10:16:00 End EMSI session: 1/2"}),
     0, 2400, 0, 58, 'O', "NODE1 ", 1, 2},
    {"incoming answered on the start line",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:00:30 End EMSI session: 3/4"}),
     0, 9600, 0, 30, 'I', "NODE2 ", 3, 4},
    {"incoming answer after a bare line feed",
     "14.03 11:00:00 Incoming call: \nCONNECT 600\n"
     "14.03 11:00:05 Remote x\n14.03 11:00:05 NODE2 y\n"
     "14.03 11:01:00 End EMSI session: 5/6\n",
     kNone, 0, kNone, 0, 0, "", 0, 0},
    {"incoming prefix without its blank on the first line",
     Crlf({"14.03 11:00:00 Incoming call:CONNECT 600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:01:00 End EMSI session: 5/6"}),
     kNone, 0, kNone, 0, 0, "", 0, 0},
    {"failed dial, then an answered one",
     Crlf({"14.03 10:15:02 Dial: 1 |", "NO CARRIER", "14.03 10:15:40 Dial: 2 |",
           "CONNECT 1200"}) +
         RemoteLines("NODE3 z") +
         Crlf({"14.03 10:16:00 End EMSI session: 7/8"}),
     0, 1200, 2, 20, 'O', "NODE3 ", 7, 8},
    {"session without its end line, then a complete one",
     Crlf({"14.03 10:00:00 Incoming call: CONNECT 300"}) +
         RemoteLines("LOST a") +
         Crlf({"14.03 10:05:00 Dial: 2 |abcCONNECT 1200"}) +
         RemoteLines("NODE4 b") +
         Crlf({"14.03 10:06:40 End EMSI session: 9/10"}),
     0, 1200, 3, 100, 'O', "NODE4 ", 9, 10},
    {"blanks around the end numbers",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:00:30 End EMSI session: 77 / 88"}),
     0, 9600, 0, 30, 'I', "NODE2 ", 77, 88},

    // The remote comes only from the session's own lines. Taken from the
    // next "Remote " line anywhere, the first case would give "NODE2 ", the
    // second "NODE1\r\n14.03 ", the third 150 letters and more.
    {"no Remote line of its own: empty, not the next session's",
     Crlf({"14.03 10:00:00 Incoming call: CONNECT 300",
           "14.03 10:01:00 End EMSI session: 1/2",
           "14.03 11:00:00 Incoming call: CONNECT 600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:01:00 End EMSI session: 5/6"}),
     0, 300, 0, 60, 'I', "", 1, 2},
    {"remote word ended by the line end",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600"}) +
         RemoteLines("NODE1") + Crlf({"14.03 11:00:30 End EMSI session: 3/4"}),
     0, 9600, 0, 30, 'I', "NODE1", 3, 4},
    {"remote word cut at 99 characters",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600"}) +
         RemoteLines(kLongWord + " x") +
         Crlf({"14.03 11:00:30 End EMSI session: 3/4"}),
     0, 9600, 0, 30, 'I', std::string(99, 'A'), 3, 4},
    {"Remote line last: its next line, the end line, is read",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600",
           "14.03 11:00:20 Remote info",
           "14.03 11:00:30 End EMSI session: 3/4"}),
     0, 9600, 0, 30, 'I', "End ", 3, 4},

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
     0, 600, 1, 60, 'I', "NODE2 ", 5, 6},
    {"after a dial without bar the next line is a first test",
     Crlf({"14.03 10:59:00 Dial: 555",
           "14.03 11:00:00 Incoming call:\tCONNECT 600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:01:00 End EMSI session: 5/6"}),
     0, 600, 1, 60, 'I', "NODE2 ", 5, 6},

    // With the "/" looked for past the end line, this would read 77.
    {"end line without slash",
     Crlf({"14.03 10:15:02 Dial: 555 |abcCONNECT 2400"}) +
         RemoteLines("NODE1 x") +
         Crlf({"14.03 10:16:00 End EMSI session: 120",
               "14.03 10:18:00 Dial: 2:5020/77 |", "NO CARRIER"}),
     0, 2400, 0, 58, 'O', "NODE1 ", 120, 0},

    // A missing time gives no duration. As a difference these would be minus
    // the start time and the end time itself.
    {"end line without a stamp",
     Crlf({"14.03 11:00:00 Incoming call: CONNECT 9600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"-------------- End EMSI session: 3/4"}),
     0, 9600, 0, 0, 'I', "NODE2 ", 3, 4},
    {"start line without a stamp",
     Crlf({"-------------- Incoming call: CONNECT 9600"}) +
         RemoteLines("NODE2 y") +
         Crlf({"14.03 11:00:30 End EMSI session: 3/4"}),
     0, 9600, kNone, 0, 'I', "NODE2 ", 3, 4},

    // The answer position on a line feed: the walk back finds that line feed
    // and takes the answer's own line, not the line before it (09:00:00).
    {"answer position on the line feed",
     "14.03 09:00:00 Modem ready\n"
     "14.03 11:00:00 Incoming call: CONNECT \n"
     "modem: ARQ\n"
     "14.03 11:00:05 Remote x\n14.03 11:00:05 NODE2 y\n"
     "14.03 11:01:00 End EMSI session: 5/6\n",
     0, 0, 1, 60, 'I', "NODE2 ", 5, 6},
};

void ExpectSession(const SessionCase &c, const ExactText &text,
                   const char *found, const SessionRecord &record) {
  if (c.endMarker == kNone) {
    EXPECT_EQ(found, nullptr) << c.name;
    EXPECT_TRUE(Untouched(&record, sizeof record)) << c.name;
    return;
  }
  ASSERT_EQ(found, text.get() + AfterEndMarker(c.text, c.endMarker)) << c.name;
  const LogTime start =
      c.startLine == kNone
          ? 0
          : kyv::GetDateTime(text.get() + LineStart(c.text, c.startLine),
                             text.get());
  if (c.startLine != kNone) {
    EXPECT_NE(start, 0) << c.name;
  }
  EXPECT_EQ(record.ConnectSpeed, c.connectSpeed) << c.name;
  EXPECT_EQ(record.StartTime, start) << c.name;
  EXPECT_EQ(record.Duration, c.duration) << c.name;
  EXPECT_EQ(record.Direction, c.direction) << c.name;
  EXPECT_STREQ(record.Remote, c.remote.c_str()) << c.name;
  EXPECT_EQ(record.EndFirstNumber, c.endFirst) << c.name;
  EXPECT_EQ(record.EndSecondNumber, c.endSecond) << c.name;
  ExpectOnlyFieldsWritten(record, c.name);
}

TEST(FindSession, FillsRecordFromTheSessionsOwnLines) {
  for (const auto &c : kCases) {
    const ExactText text(c.text);
    SessionRecord record = Prefilled();
    const char *found = kyv::FindSession(text.get(), &record);
    ExpectSession(c, text, found, record);
  }
}

// Every prefix of every case, searched from every position: whatever the
// text's end cuts off (the 15 characters after "Incoming call:", the three
// after "|", the CR's line feed, the 16 after the "Remote " line), nothing
// is read past the terminator, and a null result writes nothing.
TEST(FindSession, StaysInsideTextsCutAnywhere) {
  for (const auto &c : kCases) {
    for (std::size_t length = 0; length <= c.text.size(); ++length) {
      const ExactText text(c.text.substr(0, length));
      for (const char *from = text.get(); from <= text.end(); ++from) {
        SessionRecord record = Prefilled();
        const char *found = kyv::FindSession(from, &record);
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

  const struct {
    int startLine;
    int32_t speed, duration;
    char direction;
    const char *remote;
    int32_t endFirst, endSecond;
  } expected[] = {{0, 300, 163, 'O', "NODE1 ", 120, 34},
                  {5, 600, 60, 'I', "NODE2 ", 5, 6}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto &e = expected[i];
    const SessionRecord &r = records[i];
    const LogTime start =
        plugin.GetDateTime(text.get() + LineStart(kExample, e.startLine));
    EXPECT_NE(start, 0) << i;
    EXPECT_EQ(r.StartTime, start) << i;
    EXPECT_EQ(r.ConnectSpeed, e.speed) << i;
    EXPECT_EQ(r.Duration, e.duration) << i;
    EXPECT_EQ(r.Direction, e.direction) << i;
    EXPECT_STREQ(r.Remote, e.remote) << i;
    EXPECT_EQ(r.EndFirstNumber, e.endFirst) << i;
    EXPECT_EQ(r.EndSecondNumber, e.endSecond) << i;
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
    const char *found = kyv::FindSessionStart(text.get() + c.from, &kind);
    if (c.answer == kNone) {
      EXPECT_EQ(found, nullptr) << c.name;
    } else {
      EXPECT_EQ(found, text.get() + c.answer) << c.name;
    }
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

TEST(FindSessionStart, GivesUpOnlyBeyondTheBound) {
  const ExactText text("x\n14.03 10:15:02 Dial: 5 |abcCONNECT 1");
  SessionKind kind;
  // A start line beginning before the bound is still found.
  EXPECT_EQ(kyv::FindSessionStart(text.get(), &kind, text.get() + 3),
            text.get() + 37);
  EXPECT_EQ(kind, SessionKind::kOutgoing);
  // One beginning at the bound has its answer beyond it: no need to look.
  EXPECT_EQ(kyv::FindSessionStart(text.get(), &kind, text.get() + 2), nullptr);
  EXPECT_EQ(kind, SessionKind::kNone);
}

TEST(FindMessageLine, LooksAtLinesAfterLineFeedsBeforeTheLimit) {
  const std::string text =
      "14.03 10:17:45 End EMSI session: 1/2\n"
      "14.03 10:17:46 End EMSI session: 3/4\n";
  const ExactText exact(text);
  const char *second = exact.get() + text.find('\n');
  const char *expected = exact.get() + AfterEndMarker(text, 1);
  // The line at the position itself is not looked at: no line feed before.
  EXPECT_EQ(kyv::FindMessageLine(exact.get(), kEndMarker), expected);
  // A line feed before the limit counts, though the line reaches beyond it.
  EXPECT_EQ(kyv::FindMessageLine(exact.get(), kEndMarker, second + 1),
            expected);
  EXPECT_EQ(kyv::FindMessageLine(exact.get(), kEndMarker, second), nullptr);
  EXPECT_EQ(kyv::FindMessageLine(second, kEndMarker), expected);
  EXPECT_EQ(kyv::FindMessageLine(second + 1, kEndMarker), nullptr);
  // A line that ends before the stamp does: not found, nothing read past.
  const ExactText cut("x\n14.03 10:17:45 End EMSI");
  EXPECT_EQ(kyv::FindMessageLine(cut.get(), kEndMarker), nullptr);
}

// A log of many sessions in the forms the mail program writes, with failed
// dials, dial lines without "|", sessions cut off before their end line and
// stray slashes between them. Each complete session numbers itself.
constexpr int kWalkSessions = 100000;

struct Generated {
  std::string log;
  std::vector<std::size_t> ends;  // offset after each complete end marker
};

Generated MakeLog() {
  Generated g;
  g.log.reserve(std::size_t(kWalkSessions) * 220);
  char stamp[32];
  for (int i = 0; i < kWalkSessions; ++i) {
    std::snprintf(stamp, sizeof stamp, "%02d.%02d %02d:%02d:", 1 + i % 28,
                  1 + (i / 28) % 12, i % 24, (i / 24) % 60);
    const std::string at = stamp;
    const std::string n = std::to_string(i);
    if (i % 5 == 0) g.log += at + "00 Dial: 555-" + n + " |\r\nNO CARRIER\r\n";
    if (i % 7 == 0) g.log += at + "00 Dial: 555-" + n + " busy\r\n";
    if (i % 11 == 0) {
      g.log += at + "00 Incoming call: CONNECT 300\r\n" + at +
               "01 Remote lost\r\n" + at + "01 LOST 2:50/1\r\n";
    }
    switch (i % 3) {
      case 0:
        g.log += at + "00 Dial: 555-" + n + " |\r\nCONNECT " + n + "/ARQ\r\n";
        break;
      case 1:
        g.log += at + "00 Incoming call: CONNECT " + n + "\r\n";
        break;
      default:
        g.log += at + "00 Incoming call: \r\nCONNECT " + n + "\r\n";
        break;
    }
    if (i % 4 != 0) {
      g.log +=
          at + "10 Remote info\r\n" + at + "10 N" + n + " 2:5020/" + n + "\r\n";
    }
    g.log += at + "45 " + kEndMarker + " " + n + "/" + std::to_string(i % 97);
    g.ends.push_back(g.log.size() - std::to_string(i % 97).size() - n.size() -
                     2);
    g.log += "\r\n";
  }
  return g;
}

TEST(GetItem, HostWalkFindsEverySessionOnceInOrder) {
  const Generated g = MakeLog();
  const ExactText text(g.log);
  std::vector<SessionRecord> records;
  const std::vector<std::size_t> offsets =
      WalkOffsets(kyv_test::Plugin(), text, &records);
  ASSERT_EQ(offsets.size(), g.ends.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    ASSERT_EQ(offsets[i], g.ends[i]) << "session " << i;
    const SessionRecord &r = records[i];
    const int32_t n = int32_t(i);
    ASSERT_EQ(r.ConnectSpeed, n) << "session " << i;
    ASSERT_EQ(r.EndFirstNumber, n) << "session " << i;
    ASSERT_EQ(r.EndSecondNumber, n % 97) << "session " << i;
    ASSERT_EQ(r.Direction, i % 3 == 0 ? 'O' : 'I') << "session " << i;
    const std::string remote =
        i % 4 != 0 ? std::string("N") + std::to_string(i) + " " : "";
    ASSERT_STREQ(r.Remote, remote.c_str()) << "session " << i;
    ASSERT_EQ(r.Duration, 45) << "session " << i;
  }
}

}  // namespace
