// The listing's formatting of sessions.
#include "lister/reports/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lister/common/formatting.h"
#include "lister/common/session.h"
#include "lister/common/wall_clock.h"
#include "lister/reading/blocked_walk.h"
#include "loggen/log_generator.h"
#include "records.h"
#include "support/memory_source.h"
#include "support/test_support.h"

namespace {

using kyv_lister::Format;
using kyv_lister::FormatDuration;

TEST(Listing, FormatsTimesAsUtc) {
  // These are the ends of the 32-bit range, the seconds on both sides of the epoch, and the leap
  // day of 2000, a century year that has one because 400 divides it.
  const struct {
    LogTime time;
    const char *expected;
  } cases[] = {
      {1, "1970-01-01T00:00:01Z"},         {-1, "1969-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"}, {1767859202, "2026-01-08T08:00:02Z"},
      {INT32_MAX, "2038-01-19T03:14:07Z"}, {INT32_MIN, "1901-12-13T20:45:52Z"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(kyv_lister::FormatWall(c.time, 0, kyv_lister::TimeZone::kUtc),
              c.expected)
        << c.time;
}

TEST(Listing, FormatsStartsOnTheLogsClock) {
  // The offset is in seconds east of UTC and moves only the local form: -18000 turns 08:00:02 into
  // 03:00:02-05:00, while the UTC form stays the same in each case. 19800 checks an offset that is
  // not a whole hour, and 0 is written +00:00 in local time, not Z.
  const struct {
    int32_t offset;
    const char *utc;
    const char *local;
  } cases[] = {
      {0, "2026-01-08T08:00:02Z", "2026-01-08T08:00:02+00:00"},
      {-18000, "2026-01-08T08:00:02Z", "2026-01-08T03:00:02-05:00"},
      {7200, "2026-01-08T08:00:02Z", "2026-01-08T10:00:02+02:00"},
      {19800, "2026-01-08T08:00:02Z", "2026-01-08T13:30:02+05:30"},
      {-3600, "2026-01-08T08:00:02Z", "2026-01-08T07:00:02-01:00"},
  };
  for (const auto &c : cases) {
    kyv_lister::Session s;
    s.has_start = true;
    s.start = 1767859202;
    s.offset = c.offset;
    EXPECT_EQ(kyv_lister::FormatStart(s, kyv_lister::TimeZone::kUtc), c.utc);
    EXPECT_EQ(kyv_lister::FormatStart(s, kyv_lister::TimeZone::kLocal),
              c.local);
  }
}

TEST(Listing, FormatsDurations) {
  // Hours do not wrap into days: 90061 seconds are 25:01:01. The sign stands once, before the
  // hours. INT32_MIN is passed as 64 bits, where its negation fits: 2147483648 = 596523 * 3600 +
  // 848, and 848 seconds are 14:08.
  const struct {
    int64_t seconds;
    const char *expected;
  } cases[] = {
      {0, "0:00:00"},
      {268, "0:04:28"},
      {90061, "25:01:01"},
      {-5, "-0:00:05"},
      {INT32_MIN, "-596523:14:08"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FormatDuration(c.seconds), c.expected) << c.seconds;
  }
}

// Each count of digits, the powers of ten at their edges, and the ends of
// the range.
TEST(Listing, WritesIntegers) {
  const struct {
    int64_t value;
    const char *expected;
  } cases[] = {
      {0, "0"},
      {9, "9"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {1005, "1005"},
      {9999, "9999"},
      {10000, "10000"},
      {33600, "33600"},
      {100007, "100007"},
      {99999999, "99999999"},
      {100000000, "100000000"},
      {-1, "-1"},
      {-100000, "-100000"},
      {999999999999999999, "999999999999999999"},
      {1000000000000000000, "1000000000000000000"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto &c : cases) {
    // WriteInt returns the end of the digits and writes no terminator. The buffer is filled with #
    // first, so a # still at the end shows that the byte after the number was left alone; the room
    // beyond kIntTextMax keeps that byte inside the array for the longest number too.
    char text[kyv_lister::kIntTextMax + 2];
    std::memset(text, '#', sizeof text);
    char *const end = kyv_lister::WriteInt(c.value, text);
    EXPECT_EQ(std::string(text, end), c.expected) << c.value;
    EXPECT_EQ(*end, '#') << c.value;
  }
  // Here the buffer has exactly kIntTextMax bytes. UINT64_MAX takes 20 digits, as many characters
  // as INT64_MIN takes with its sign, so the constant must be at least 20.
  char text[kyv_lister::kIntTextMax];
  EXPECT_EQ(std::string(text, kyv_lister::WriteUnsigned(UINT64_MAX, text)),
            "18446744073709551615");
}

// The length counts the blank that ends the remote in the record, which the listing does not show:
// "NODE1 " is passed with 6 and comes out as NODE1. It is given apart from the text because the
// bytes are copied as they are, and it must not exceed the size of Remote. The other fields are
// fixed, so the cases can spell out whole rows: 268 seconds are 0:04:28.
SessionRecord Record(const char *remote, std::size_t length) {
  SessionRecord r{};
  r.StartTime = 1767859202;
  r.Duration = 268;
  r.Direction = 'O';
  r.ConnectSpeed = 33600;
  r.EndFirstNumber = 45;
  r.EndSecondNumber = 218;
  std::memcpy(r.Remote, remote, length);
  return r;
}

// What a report writes for one record, without the CSV header line.
std::string Written(
    Format format, const SessionRecord &record,
    kyv_lister::Charset charset = kyv_lister::Charset::kLatin1) {
  // The listing is a temporary that is gone at the end of its statement, before the file is
  // rewound and read. Finish is not called, so a text listing has its header and the row but no
  // summary.
  std::FILE *out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  kyv_lister::MakeListing(format, out)
      ->Take(kyv_lister::SessionOf(record, charset));
  std::rewind(out);
  std::string text;
  // A row longer than the chunk is put together from several reads.
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, out) != nullptr) text += chunk;
  std::fclose(out);
  // Only the CSV header is cut off here, up to the first line feed. JSON has no header, and the
  // text listing's header is left to the caller.
  return format == Format::kCsv ? text.substr(text.find('\n') + 1) : text;
}

TEST(Listing, WritesEachFormatSafely) {
  // A remote as long as its field leaves no place for a blank or a terminator, so reading it must
  // stop at the field's size and not run on into the next member.
  const std::string full(sizeof(SessionRecord::Remote), 'R');
  // The records are read as Latin-1, where each byte is the character of the same number, so 0x9b
  // is a C1 control; in CP866 it would be a letter. Padding counts the escaped form: x\ry\x01
  // takes 8 characters, so 12 blanks follow to make 20, and 2 more part the columns. In CSV the
  // apostrophe goes inside the quotes when a field needs both.
  const struct {
    const char *name;
    SessionRecord record;
    Format format;
    std::string expected;
  } cases[] = {
      {"json", Record("NODE1 ", 6), Format::kJson,
       "{\"start\":\"2026-01-08T08:00:02Z\",\"duration\":268,\"direction\":"
       "\"out\",\"speed\":33600,\"remote\":\"NODE1\",\"end_first\":45,"
       "\"end_second\":218}\n"},
      {"json escapes", Record("a\"b\\c\r\xe9 ", 8), Format::kJson,
       "{\"start\":\"2026-01-08T08:00:02Z\",\"duration\":268,\"direction\":"
       "\"out\",\"speed\":33600,\"remote\":\"a\\\"b\\\\c\\u000d\xc3\xa9\","
       "\"end_first\":45,\"end_second\":218}\n"},
      {"csv", Record("NODE1 ", 6), Format::kCsv,
       "2026-01-08T08:00:02Z,268,out,33600,NODE1,45,218\n"},
      {"csv quotes", Record("a,\"b ", 5), Format::kCsv,
       "2026-01-08T08:00:02Z,268,out,33600,\"a,\"\"b\",45,218\n"},
      {"text escapes controls", Record("x\ry\x01 ", 5), Format::kText,
       "2026-01-08T08:00:02Z   0:04:28  out   33600  x\\ry\\x01"
       "              45/218\n"},
      // ESC, BEL, DEL and the 8-bit CSI (Latin-1's C1 controls) would reach
      // the terminal; a byte from 0xa0 up is text, written as UTF-8.
      {"text escapes C0, DEL and C1 controls",
       Record("\x1b]0;t\x07\x7f\x9b\x9f\xa0 ", 11), Format::kText,
       "2026-01-08T08:00:02Z   0:04:28  out   33600  "
       "\\x1b]0;t\\x07\\x7f\\x9b\\x9f\xc2\xa0  45/218\n"},
      {"csv formula", Record("=HYPERLINK(1) ", 14), Format::kCsv,
       "2026-01-08T08:00:02Z,268,out,33600,'=HYPERLINK(1),45,218\n"},
      {"csv formula quoted", Record("@A1,\"x ", 7), Format::kCsv,
       "2026-01-08T08:00:02Z,268,out,33600,\"'@A1,\"\"x\",45,218\n"},
      {"csv formula after a CR", Record("\r1 ", 3), Format::kCsv,
       "2026-01-08T08:00:02Z,268,out,33600,\"'\r1\",45,218\n"},
      {"json keeps a formula as it is", Record("+SUM(1) ", 8), Format::kJson,
       "{\"start\":\"2026-01-08T08:00:02Z\",\"duration\":268,\"direction\":"
       "\"out\",\"speed\":33600,\"remote\":\"+SUM(1)\",\"end_first\":45,"
       "\"end_second\":218}\n"},
      {"remote filling its field has no terminator", Record(full.data(), 100),
       Format::kCsv,
       "2026-01-08T08:00:02Z,268,out,33600," + full + ",45,218\n"},
  };
  for (const auto &c : cases) {
    // No line feed from a remote reaches the text listing unescaped, so the first one found is the
    // end of the header.
    std::string written = Written(c.format, c.record);
    if (c.format == Format::kText)
      written = written.substr(written.find('\n') + 1);
    EXPECT_EQ(written, c.expected) << c.name;
  }
}

// A message escapes what the listing escapes, but keeps a file name's UTF-8
// characters whole; the C1 controls stay escaped in either form.
TEST(Listing, EscapesMessagesAsTheListingKeepingUtf8) {
  // A byte from 0x80 to 0x9f stays only as part of a whole, valid character that is not itself a
  // C1 control. So 0x82 stays within e2 82 ac, but is escaped in e2 82 followed by ESC. Bytes from
  // 0xa0 up stay even when they form no character, which is why a lone d0 or e9 passes and only
  // the last byte of the surrogate is escaped.
  const struct {
    const char *name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"C0, DEL, line ends", "a\x1b]0;t\x07\x7f\r\n\t",
       "a\\x1b]0;t\\x07\\x7f\\r\\n\\t"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
      {"UTF-8 kept", "\xd0\xb6\xd1\x83\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80",
       "\xd0\xb6\xd1\x83\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"8-bit CSI alone", "x\x9by", "x\\x9by"},
      {"CSI as UTF-8", "x\xc2\x9by", "x\xc2\\x9by"},
      {"Latin-1 letters", "\xe9t\xe9", "\xe9t\xe9"},
      {"cut character at the end", "a\xd0", "a\xd0"},
      {"cut character, then ESC", "\xe2\x82\x1b", "\xe2\\x82\\x1b"},
      {"overlong slash", "\xc0\xaf", "\xc0\xaf"},
      {"surrogate", "\xed\xa0\x80", "\xed\xa0\\x80"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(kyv_lister::EscapeForMessage(c.text), c.expected) << c.name;
  }
}

// Every output is UTF-8 made by one rule: how the charset reads the log's
// bytes from 128 up; the text listing pads the remote in characters.
TEST(Listing, ReadsTheLogsBytesByTheCharset) {
  using kyv_lister::Charset;
  // The invalid case has one U+FFFD for each bad byte, not one for each broken sequence: 80, d0,
  // c0 and af give four. The lengths again include the closing blank.
  const struct {
    const char *name;
    Charset charset;
    const char *remote;  // as the log has it, with the record's blank
    std::size_t length;
    const char *csv;   // the remote in CSV
    const char *json;  // and in JSON
  } cases[] = {
      {"cp866", Charset::kCp866, "\x86\xe3\xe0\xad\xa0\xab ", 7,
       "\xd0\x96\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb",
       "\"\xd0\x96\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb\""},
      {"cp866 box drawing", Charset::kCp866, "\xc9\xcd\xbb ", 4,
       "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97",
       "\"\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\""},
      {"cp437", Charset::kCp437, "M\x81ller ", 7, "M\xc3\xbcller",
       "\"M\xc3\xbcller\""},
      {"latin1", Charset::kLatin1, "M\xfcller ", 7, "M\xc3\xbcller",
       "\"M\xc3\xbcller\""},
      {"utf-8", Charset::kUtf8, "\xd0\x96x ", 4, "\xd0\x96x", "\"\xd0\x96x\""},
      // A byte that is not valid UTF-8 (a stray continuation, a lead
      // without its end, an overlong form) reads as U+FFFD each.
      {"invalid utf-8", Charset::kUtf8, "a\x80\xd0\xc0\xaf ", 6,
       "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd",
       "\"a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const auto &c : cases) {
    const SessionRecord record = Record(c.remote, c.length);
    EXPECT_EQ(Written(Format::kCsv, record, c.charset),
              std::string("2026-01-08T08:00:02Z,268,out,33600,") + c.csv +
                  ",45,218\n")
        << c.name;
    // Only the remote is looked for, with its quotes, so that a longer or shorter name does not
    // match.
    const std::string json = Written(Format::kJson, record, c.charset);
    EXPECT_NE(json.find(std::string("\"remote\":") + c.json), json.npos)
        << c.name << json;
  }
  // "Журнал": six characters, padded to 20.
  const std::string text = Written(
      Format::kText, Record("\x86\xe3\xe0\xad\xa0\xab ", 7), Charset::kCp866);
  // The name has 12 bytes but 6 characters, so 14 blanks fill the column of 20. Padding by bytes
  // would leave only 8 and move the end numbers to the left.
  EXPECT_NE(text.find("  \xd0\x96\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb" +
                      std::string(14, ' ') + "  45/218\n"),
            text.npos)
      << text;
  // The default reads CP866.
  EXPECT_EQ(
      Written(Format::kCsv, Record("\x8e ", 2), kyv_lister::kDefaultCharset),
      "2026-01-08T08:00:02Z,268,out,33600,\xd0\x9e,45,218\n");
}

// ---- The listing as it was written before it was formatted by hand ----
// Plain printf formatting, as the lister wrote its listing before; the
// only differences allowed are the two safety rules: C1 bytes escaped in
// text, and a formula's guard in CSV.

std::string OldDuration(int64_t seconds) {
  const bool negative = seconds < 0;
  // Widened to 64 bits, the negation also holds for a duration of INT32_MIN.
  const int64_t s = negative ? -seconds : seconds;
  char text[40];
  std::snprintf(text, sizeof text, "%s%" PRId64 ":%02u:%02u",
                negative ? "-" : "", s / 3600, unsigned(s / 60 % 60),
                unsigned(s % 60));
  return text;
}

// A C1 control in UTF-8: 0xc2, then 0x80 to 0x9f.
bool C1At(std::string_view s, std::size_t i) {
  // The size is checked before the second byte is read, so a text ending in 0xc2 is not read past
  // its end and does not count as a control.
  return static_cast<unsigned char>(s[i]) == 0xc2 && i + 1 < s.size() &&
         static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(s[i + 1]) < 0xa0;
}

std::string OldEscape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    const bool c1 = C1At(s, i);
    // Steps over the 0xc2, so the two bytes of a C1 control become a single escape with the
    // control's number: c2 9b gives \x9b.
    if (c1) c = static_cast<unsigned char>(s[++i]);
    // Other bytes from 0x80 up are parts of UTF-8 characters and are copied one by one.
    if (!c1 && !(c < 0x20 || c == 0x7f)) {
      out += s[i];
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", c);
    // CR, LF and tab have short names in the text listing; a C1 number is at least 0x80 and cannot
    // be taken for one of them.
    out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : escape;
  }
  return out;
}

// The text padded with blanks to width characters (UTF-8).
std::string OldPadded(const std::string &text, std::size_t width) {
  // Counts the bytes that do not continue a character (10xxxxxx), one for each character:
  // caf\xc3\xa9 has 5 bytes but counts as 4 and gets 16 blanks for a width of 20. A longer text is
  // returned whole, never cut.
  std::size_t shown = 0;
  for (const char c : text)
    shown += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return shown < width ? text + std::string(width - shown, ' ') : text;
}

std::string OldCsvQuote(std::string_view s) {
  // Before, a formula went out as it was.
  const bool formula =
      !s.empty() && std::string_view("=+-@\t\r").find(s[0]) != s.npos;
  std::string guarded;
  if (formula) guarded += '\'';
  guarded.append(s);
  // Tested after the guard is added, so that both can apply: a leading CR gets the apostrophe and
  // then the quotes. A tab asks for the guard but not for quotes.
  if (guarded.find_first_of(",\"\r\n") == std::string::npos) return guarded;
  std::string out = "\"";
  for (const char ch : guarded) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

std::string OldJsonQuote(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    const bool c1 = C1At(s, i);
    if (c1) c = static_cast<unsigned char>(s[++i]);
    if (!c1 && (s[i] == '"' || s[i] == '\\')) {
      out += '\\';
      out += s[i];
    } else if (c1 || c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += s[i];
    }
  }
  return out + "\"";
}

// The start is not formatted anew but taken from FormatStart, whose text the tests above check by
// hand. The comparison then shows that the listing writes the same start as FormatStart does, in
// either zone.
std::string OldStart(const kyv_lister::Session &r,
                     kyv_lister::TimeZone zone = kyv_lister::TimeZone::kUtc) {
  return kyv_lister::FormatStart(r, zone);
}

std::string OldCsv(const std::vector<kyv_lister::Session> &sessions,
                   kyv_lister::TimeZone zone = kyv_lister::TimeZone::kUtc) {
  std::string out =
      "start,duration,direction,speed,remote,end_first,end_second\n";
  for (const auto &r : sessions) {
    // A row must fit in 1023 bytes; snprintf would cut a longer one, and the comparison would
    // fail.
    char line[1024];
    std::snprintf(line, sizeof line,
                  "%s,%" PRId32 ",%s,%" PRId32 ",%s,%" PRId32 ",%" PRId32 "\n",
                  r.has_start ? OldStart(r, zone).c_str() : "", r.duration,
                  kyv_lister::DirectionName(r.direction), r.speed,
                  OldCsvQuote(r.remote_name()).c_str(), r.end_first,
                  r.end_second);
    out += line;
  }
  return out;
}

std::string OldJson(const std::vector<kyv_lister::Session> &sessions) {
  std::string out;
  // A missing start is null without quotes here, where CSV leaves the field empty and the text
  // listing has a dash.
  for (const auto &r : sessions) {
    out += "{\"start\":" + (r.has_start ? '"' + OldStart(r) + '"' : "null") +
           ",\"duration\":" + std::to_string(r.duration) + ",\"direction\":\"" +
           kyv_lister::DirectionName(r.direction) +
           "\",\"speed\":" + std::to_string(r.speed) +
           ",\"remote\":" + OldJsonQuote(r.remote_name()) +
           ",\"end_first\":" + std::to_string(r.end_first) +
           ",\"end_second\":" + std::to_string(r.end_second) + "}\n";
  }
  return out;
}

// The remotes with the most sessions, as the summary named them.
std::string OldTop(const char *title,
                   const std::map<std::string, std::size_t> &counts) {
  if (counts.empty()) return "";
  std::vector<std::pair<std::string, std::size_t>> top(counts.begin(),
                                                       counts.end());
  // The map gives the names in byte order and the stable sort keeps that order among equal counts,
  // so the result does not depend on the order of the sessions: a with 2, b with 5 and c with 2
  // come out as b (5), a (2), c (2). With a plain sort, ties could fall either way.
  std::stable_sort(top.begin(), top.end(), [](const auto &a, const auto &b) {
    return a.second > b.second;
  });
  std::string out = title;
  for (std::size_t i = 0; i < std::min<std::size_t>(3, top.size()); ++i) {
    out += std::string(i == 0 ? "" : ",") + " " + OldEscape(top[i].first) +
           " (" + std::to_string(top[i].second) + ")";
  }
  return out + "\n";
}

std::string OldText(const std::vector<kyv_lister::Session> &sessions) {
  char line[1024];
  // The star takes the width of the first column, 20, which is the length of a UTC start such as
  // 2026-01-08T08:00:02Z.
  std::snprintf(line, sizeof line, "%-*s  %8s  %-3s  %6s  %-20s  %s\n", 20,
                "Start (UTC)", "Duration", "Dir", "Speed", "Remote", "End");
  std::string out = line;
  std::size_t in = 0, out_count = 0, negative = 0, over_day = 0;
  int64_t online = 0;
  std::map<std::string, std::size_t> called, callers;
  for (const auto &r : sessions) {
    // The remote is escaped first and then padded by OldPadded, since a width in printf counts
    // bytes and would pad a name with UTF-8 characters too little.
    std::snprintf(
        line, sizeof line,
        "%-*s  %8s  %-3s  %6" PRId32 "  %s  %" PRId32 "/%" PRId32 "\n", 20,
        r.has_start ? OldStart(r).c_str() : "-",
        OldDuration(r.duration).c_str(), kyv_lister::DirectionName(r.direction),
        r.speed, OldPadded(OldEscape(r.remote_name()), 20).c_str(), r.end_first,
        r.end_second);
    out += line;
    ++(r.direction == 'I' ? in : out_count);
    // Each duration goes to one of three places. Exactly 86400 seconds still counts as time
    // online; 86401 is over a day and is only counted, as a negative one is.
    if (r.duration < 0) {
      ++negative;
    } else if (r.duration > 86400) {
      ++over_day;
    } else {
      online += r.duration;
    }
    // The counts are kept by the remote's name before escaping; OldTop escapes it when it writes
    // the line.
    ++(r.direction == 'I' ? callers : called)[std::string(r.remote_name())];
  }
  out += "\nSessions: " + std::to_string(in + out_count) + " (" +
         std::to_string(out_count) + " out, " + std::to_string(in) + " in)\n";
  out += "Time online: " + OldDuration(online);
  // The two notes on what was left out appear only when there is something to tell, as do the
  // lines of OldTop, which is empty for an empty map.
  if (negative != 0) {
    out +=
        " (" + std::to_string(negative) + " with a negative duration left out)";
  }
  out += "\n";
  if (over_day != 0) {
    out += "Sessions over 24 hours: " + std::to_string(over_day) +
           " (left out of the time online)\n";
  }
  out += OldTop("Remotes called most (calls made):", called);
  out += OldTop("Remotes calling most (calls received):", callers);
  return out;
}

std::string Listed(Format format,
                   const std::vector<kyv_lister::Session> &sessions,
                   kyv_lister::TimeZone zone = kyv_lister::TimeZone::kUtc) {
  kyv_test::Captured captured;
  auto listing = kyv_lister::MakeListing(format, captured.file(), zone);
  for (const auto &s : sessions) listing->Take(s);
  // Finish writes what follows the last row, in the text listing the summary. The listing is then
  // destroyed before the text is read, so nothing it might still hold can be missing from the
  // comparison.
  listing->Finish();
  listing.reset();
  return captured.Text();
}

// The sessions of a log, as the lister's walk gives them.
std::vector<kyv_lister::Session> WalkedSessions(const std::string &log) {
  kyv_lister::MemorySource source(log);
  std::vector<kyv_lister::Session> sessions;
  kyv_lister::WalkStats stats;
  // Each record becomes a Session within the callback, read with the default charset, and the
  // sessions keep the order of the walk. The walk needs somewhere to put its statistics, but they
  // are not looked at here.
  kyv_lister::WalkLog(
      source, kyv_test::Plugin().GetItem, nullptr, kyv_lister::WalkLimits{},
      [&](const SessionRecord &r) {
        sessions.push_back(kyv_lister::SessionOf(r));
      },
      &stats);
  return sessions;
}

TEST(Listing, WritesWhatPlainPrintfFormattingWrote) {
  using kyv_loggen::LogKind;
  const LogKind kinds[] = {LogKind::kRealistic,      LogKind::kNoRemote,
                           LogKind::kDialWithoutBar, LogKind::kEndWithoutSlash,
                           LogKind::kHugeLine,       LogKind::kNotALog,
                           LogKind::kEmptyLines,     LogKind::kOneCharLines};
  for (const LogKind kind : kinds) {
    std::vector<kyv_lister::Session> sessions =
        WalkedSessions(kyv_loggen::GenerateLog(kind, 1 << 20, 3));
    const char *name = kyv_loggen::KindName(kind);
    // A log that is not one may give no sessions, and then the comparison covers the header and
    // the empty summary. The other kinds must give more than 50, so that a walk that finds nothing
    // cannot let the test pass on empty listings.
    if (kind != LogKind::kNotALog) {
      EXPECT_GT(sessions.size(), 50u) << name;
    }
    // Remotes that the safety rules change, among the real ones; and
    // sessions without a start, durations at their ends.
    const std::string hostile[] = {"=1+1",
                                   "+SUM(1)",
                                   "-2",
                                   "@A1",
                                   "\tx",
                                   "\rcmd",
                                   "a,\"b",
                                   "x\x1b[2J",
                                   "\xc2\x9b"
                                   "1m",
                                   "\x7f",
                                   "caf\xc3\xa9",
                                   "a\r\nb"};
    // Every seventh session takes the next hostile name, starting over after the twelfth. As i is
    // a multiple of 7 here, the start is dropped at each multiple of 21, and the duration replaced
    // at each multiple of 35: INT32_MIN at 0 and 70, INT32_MAX at 35 and 105. The first is left
    // out of the time online as negative, the second as over a day.
    for (std::size_t i = 0; i < sessions.size(); i += 7) {
      kyv_lister::SetRemote(hostile[i / 7 % std::size(hostile)], &sessions[i]);
      if (i % 3 == 0) sessions[i].has_start = false;
      if (i % 5 == 0) sessions[i].duration = i % 2 == 0 ? INT32_MIN : INT32_MAX;
    }
    // Starts at the edges of the calendar, each between ordinary ones:
    // before 1970, a day's last second, a year of five digits.
    const int64_t starts[] = {INT32_MIN,    -1,           86399,       86400,
                              253402300799, 253402300800, -62167219201};
    // Runs after the loop above and sets has_start again, so a session picked by both, such as
    // number 168, does have its start. Steps of 11 leave ordinary sessions between the odd ones,
    // so a date kept over from the row before would show. 253402300799 is the last second of the
    // year 9999, and the next value begins the year 10000.
    for (std::size_t i = 3, k = 0; i < sessions.size(); i += 11, ++k) {
      sessions[i].has_start = true;
      sessions[i].start = starts[k % std::size(starts)];
    }
    EXPECT_EQ(Listed(Format::kCsv, sessions), OldCsv(sessions)) << name;
    EXPECT_EQ(Listed(Format::kText, sessions), OldText(sessions)) << name;
    EXPECT_EQ(Listed(Format::kJson, sessions), OldJson(sessions)) << name;
    // The local times with the offsets the library applied, east and west.
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      // Offsets change from one session to the next (+1 hour, -5 hours, then two at zero), so each
      // row must use its own. They are set only after the UTC comparisons, and the local form is
      // compared in CSV.
      sessions[i].offset = int32_t(i % 4 == 0 ? 3600 : i % 4 == 1 ? -18000 : 0);
    }
    EXPECT_EQ(Listed(Format::kCsv, sessions, kyv_lister::TimeZone::kLocal),
              OldCsv(sessions, kyv_lister::TimeZone::kLocal))
        << name;
  }
}

}  // namespace
