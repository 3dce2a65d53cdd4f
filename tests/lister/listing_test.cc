// The listing's formatting of sessions.
#include "lister/listing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lister/formatting.h"
#include "lister/wall_clock.h"

namespace {

using kyv_lister::Format;
using kyv_lister::FormatDuration;

TEST(Listing, FormatsTimesAsUtc) {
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
std::string Written(Format format, const SessionRecord &record) {
  std::FILE *out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  kyv_lister::MakeListing(format, out)->Take(kyv_lister::SessionOf(record));
  std::rewind(out);
  std::string text;
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, out) != nullptr) text += chunk;
  std::fclose(out);
  return format == Format::kCsv ? text.substr(text.find('\n') + 1) : text;
}

TEST(Listing, WritesEachFormatSafely) {
  const std::string full(sizeof(SessionRecord::Remote), 'R');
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
       "\"out\",\"speed\":33600,\"remote\":\"a\\\"b\\\\c\\u000d\\u00e9\","
       "\"end_first\":45,\"end_second\":218}\n"},
      {"csv", Record("NODE1 ", 6), Format::kCsv,
       "2026-01-08T08:00:02Z,268,out,33600,NODE1,45,218\n"},
      {"csv quotes", Record("a,\"b ", 5), Format::kCsv,
       "2026-01-08T08:00:02Z,268,out,33600,\"a,\"\"b\",45,218\n"},
      {"text escapes controls", Record("x\ry\x01 ", 5), Format::kText,
       "2026-01-08T08:00:02Z   0:04:28  out   33600  x\\ry\\x01"
       "              45/218\n"},
      {"remote filling its field has no terminator", Record(full.data(), 100),
       Format::kCsv,
       "2026-01-08T08:00:02Z,268,out,33600," + full + ",45,218\n"},
  };
  for (const auto &c : cases) {
    std::string written = Written(c.format, c.record);
    if (c.format == Format::kText)
      written = written.substr(written.find('\n') + 1);
    EXPECT_EQ(written, c.expected) << c.name;
  }
}

}  // namespace
