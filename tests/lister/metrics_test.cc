// The metrics file: the run's totals in the OpenMetrics text format, label
// values escaped, and a report file replaced only when it is one.
#include "lister/reports/metrics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lister/reports/html_report.h"
#include "lister/reports/report_file.h"
#include "records.h"

namespace {

using kyv_lister::Session;

// Builds a session from the few fields the metrics depend on. A start of 0 means a session without
// a start, since has_start is derived from it; fields not set here keep the defaults of Session.
Session SessionAt(int64_t start, int32_t duration, char direction,
                  const char *remote) {
  Session s;
  s.has_start = start != 0;
  s.start = start;
  s.duration = duration;
  s.direction = direction;
  kyv_lister::SetRemote(remote, &s);
  return s;
}

// Checks which sessions enter which total. Inbound has three sessions but only 337 + 60 = 397
// seconds, and outbound has two but only 268, because a duration outside 0 to 24 hours still
// counts as a session and adds no time.
TEST(Metrics, WritesTheTotalsAsOpenMetrics) {
  std::string text;
  // The writer fills text through this pointer, so text has to outlive it, and it is compared only
  // after Finish.
  auto metrics = kyv_lister::MakeMetricsText(&text);
  metrics->Take(SessionAt(1767859202, 268, 'O', "2:5020/1@fidonet"));
  // This name holds a quote, a backslash and a two-byte UTF-8 letter. The label in the expected
  // text escapes the first two and keeps the letter's bytes.
  metrics->Take(SessionAt(1767861682, 337, 'I', "a\"b\\c\xc3\xa9"));
  // The negative duration adds nothing to the time, yet this start is the latest of all and
  // becomes both the overall and the remote's last timestamp.
  metrics->Take(SessionAt(1767950000, -5, 'O', "2:5020/1@fidonet"));
  // 90000 seconds is 25 hours, past the limit of 86400. The start is earlier than the one before
  // it, so the latest start has to be a maximum and not simply the last one taken.
  metrics->Take(SessionAt(1767850000, 90000, 'I', "2:5020/1@fidonet"));
  // Without a start the session still adds 1 and 60 seconds to the inbound totals, but remote "x"
  // gets no timestamp line.
  metrics->Take(SessionAt(0, 60, 'I', "x"));
  metrics->Finish();
  // Comparing the whole text also pins the order of the metric families, their metadata lines and
  // the closing EOF line.
  EXPECT_EQ(
      text,
      "# HELP quenrix_sessions Sessions that quenrix-sessions read, by "
      "direction.\n"
      "# TYPE quenrix_sessions gauge\n"
      "quenrix_sessions{direction=\"in\"} 3\n"
      "quenrix_sessions{direction=\"out\"} 2\n"
      "# TYPE quenrix_online_seconds gauge\n"
      "# UNIT quenrix_online_seconds seconds\n"
      "# HELP quenrix_online_seconds Time online in those sessions, by "
      "direction (each of 0 to 24 hours).\n"
      "quenrix_online_seconds{direction=\"in\"} 397\n"
      "quenrix_online_seconds{direction=\"out\"} 268\n"
      "# TYPE quenrix_last_session_timestamp_seconds gauge\n"
      "# UNIT quenrix_last_session_timestamp_seconds seconds\n"
      "# HELP quenrix_last_session_timestamp_seconds Start of the latest "
      "session, in seconds since 1970 (UTC).\n"
      "quenrix_last_session_timestamp_seconds 1767950000\n"
      "# TYPE quenrix_remote_last_session_timestamp_seconds gauge\n"
      "# UNIT quenrix_remote_last_session_timestamp_seconds seconds\n"
      "# HELP quenrix_remote_last_session_timestamp_seconds Start of each "
      "remote's latest session, in seconds since 1970 (UTC).\n"
      "quenrix_remote_last_session_timestamp_seconds"
      "{remote=\"2:5020/1@fidonet\"} 1767950000\n"
      "quenrix_remote_last_session_timestamp_seconds"
      "{remote=\"a\\\"b\\\\c\xc3\xa9\"} 1767861682\n"
      "# EOF\n");
}

// Quote, backslash and line feed are escaped, while tab, CR and valid UTF-8 pass unchanged. Each
// of the two invalid bytes becomes a replacement character of its own, three bytes long.
TEST(Metrics, EscapesLabelValues) {
  const struct {
    std::string text;
    const char *expected;
  } cases[] = {
      {"plain", "plain"},
      {"q\"uote", "q\\\"uote"},
      {"back\\slash", "back\\\\slash"},
      {"line\nfeed", "line\\nfeed"},
      {"\xc3\xa9\xd0\x96", "\xc3\xa9\xd0\x96"},
      // Bytes that are not UTF-8: the format's text must be.
      {"\xe9\xff", "\xef\xbf\xbd\xef\xbf\xbd"},
      {std::string("tab\tcr\r", 7), "tab\tcr\r"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(kyv_lister::EscapeForMetricLabel(c.text), c.expected);
  }
}

// A missing or empty file may be replaced, and so may one with the mark near its start or with the
// earlier report's head. Other content is refused, including a mark that only comes after 5000
// blanks.
TEST(ReportFile, ReplacesOnlyWhatIsAReportOfItsOwn) {
  const std::string dir = testing::TempDir();
  const std::string html_head = kyv_lister::kEarlierHtmlReportHead;
  const struct {
    const char *name;
    std::string content;  // "-": no file
    bool replaced;
    // The exact reason expected; it stays empty when replacing is allowed.
    const char *why;
  } cases[] = {
      {"missing", "-", true, ""},
      {"empty", "", true, ""},
      {"a report", html_head.substr(0, 40) + kyv_lister::kHtmlReportMark, true,
       ""},
      {"an earlier lister's report", html_head + "<body></body>", true, ""},
      {"the mark past its reach",
       std::string(5000, ' ') + kyv_lister::kHtmlReportMark, false,
       "is not a report of this lister"},
      {"a log", "08.01 08:00:02 Dial: 2:5020/1 |\r\n", false,
       "is not a report of this lister"},
      {"another page", "<!DOCTYPE html>\n<html>", false,
       "is not a report of this lister"},
  };
  for (const auto &c : cases) {
    const std::string path = dir + "report_file_test.html";
    // All cases share one path, so a file left by an aborted run must go first or "missing" would
    // find it.
    std::remove(path.c_str());
    if (c.content != "-") {
      // Binary mode keeps the line ends as given on Windows too.
      std::FILE *f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(c.content.data(), 1, c.content.size(), f);
      std::fclose(f);
    }
    // Declared afresh for each case, so that a refusal's text cannot carry over into a case that
    // expects none.
    std::string reason;
    EXPECT_EQ(kyv_lister::MayReplaceReport(path, kyv_lister::kHtmlReportMark,
                                           kyv_lister::kEarlierHtmlReportHead,
                                           &reason),
              c.replaced)
        << c.name;
    EXPECT_EQ(reason, c.why) << c.name;
    std::remove(path.c_str());
  }
  std::string reason;
  EXPECT_FALSE(
      kyv_lister::MayReplaceReport(dir, kyv_lister::kMetricsMark, "", &reason));
  EXPECT_EQ(reason, "is a directory");
}

// A log's name ends in ".log" in either case, optionally followed by a dot and digits alone, as
// rotated copies have.
TEST(ReportFile, KnowsALogsName) {
  for (const char *name : {"quenrix.log", "q.LOG", "dir/q.log.1",
                           "C:\\MAIL\\QUENRIX.LOG", "q.log.12"}) {
    EXPECT_TRUE(kyv_lister::LooksLikeLogName(name)) << name;
  }
  // The near misses: no dot before "log", more letters after it, a letter after the copy's number,
  // and ".log" in a directory's name, which does not count for the file inside.
  for (const char *name : {"report.html", "q.log.html", "log", "q.logs",
                           "q.log./x", "q.log.1a", ".log.1/x.html"}) {
    EXPECT_FALSE(kyv_lister::LooksLikeLogName(name)) << name;
  }
}

}  // namespace
