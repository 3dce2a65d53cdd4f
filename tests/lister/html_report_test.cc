// The HTML report's text: remotes escaped and cut whole, nothing to load,
// one bar per day in order, the weeks and months of a long span, bounded
// tables with their rows of all, and what the report was made from. The
// browser test (html_browser_test.sh) checks what renders.
#include "lister/reports/html_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lister/reports/html_text.h"
#include "records.h"

namespace {

using kyv_lister::CutForHtml;
using kyv_lister::EscapeForHtml;
using kyv_lister::Session;

TEST(HtmlReport, EscapesTextFromTheLog) {
  const struct {
    const char *name;
    std::string text;
    const char *expected;
  } cases[] = {
      {"markup", "<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
      {"UTF-8 as it is", "\xc3\xa9\xd0\x96", "\xc3\xa9\xd0\x96"},
      // A file name of bytes that are not UTF-8, never re-read as Latin-1.
      {"not UTF-8 as C escapes", "\xe9\xff", "\\xe9\\xff"},
      {"a C1 control as a C escape", "\xc2\x9b", "\\x9b"},
      {"controls as C escapes", std::string("a\x01\rb", 4), "a\\x01\\rb"},
  };
  for (const auto &c : cases) EXPECT_EQ(EscapeForHtml(c.text), c.expected);
}

TEST(HtmlReport, CutsLabelsBetweenEscapes) {
  const std::string ellipsis = "\xe2\x80\xa6";
  const struct {
    const char *name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"short", "2:5020/1@fidonet", "2:5020/1@fidonet"},
      {"exactly 20", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
      {"21", "abcdefghijklmnopqrstu", "abcdefghijklmnopqrs" + ellipsis},
      // 17 characters, then a 4-character escape that does not fit.
      {"an escape at the cut", "abcdefghijklmnopq\x01",
       "abcdefghijklmnopq" + ellipsis},
      {"escapes only", std::string(10, '\x01'),
       "\\x01\\x01\\x01\\x01" + ellipsis},
      {"references count one", std::string(25, '&'),
       [] {
         std::string s;
         for (int i = 0; i < 19; ++i) s += "&amp;";
         return s;
       }() +
           ellipsis},
      {"a UTF-8 character counts one",
       [] {
         std::string s;
         for (int i = 0; i < 25; ++i) s += "\xd0\x96";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 19; ++i) s += "\xd0\x96";
         return s;
       }() +
           ellipsis},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CutForHtml(c.text, 20), c.expected) << c.name;
  }
}

std::size_t CountOf(const std::string &text, const std::string &part) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != text.npos; ++at) ++n;
  return n;
}

TEST(HtmlReport, HoldsEveryDayAndLoadsNothing) {
  std::vector<SessionRecord> records = kyv_test::SampleRecords();
  ASSERT_EQ(records.size(), 29u);
  const char hostile[] = "<script>alert(1)</script> ";
  std::memcpy(records[0].Remote, hostile, sizeof hostile);
  std::string document;
  auto report = kyv_lister::MakeHtmlDocument(kyv_lister::TimeZone::kUtc,
                                             "scope <i>", nullptr, &document);
  for (const SessionRecord &r : records) report->Take(kyv_lister::SessionOf(r));
  report->Finish();
  EXPECT_EQ(CountOf(document, "<script"), 0u);
  // In the remotes chart (key, title, label) and in the table.
  EXPECT_EQ(CountOf(document, "&lt;script&gt;"), 4u);
  EXPECT_EQ(CountOf(document, "scope &lt;i&gt;"), 1u);
  for (const char *loads :
       {"http:", "https:", "src=", "href=", "url(", "@import", "<link"}) {
    EXPECT_EQ(CountOf(document, loads), 0u) << loads;
  }
  // Five days, five bars in the chart of sessions per day, each with its
  // day's figure.
  const std::size_t from = document.find("<section id=\"sessions-per-day\"");
  ASSERT_NE(from, document.npos);
  const std::string chart =
      document.substr(from, document.find("</section>", from) - from);
  EXPECT_EQ(CountOf(chart, "<g class=\"bar\""), 5u);
  const std::string year =
      kyv_test::FormatUtc(records[0].StartTime).substr(0, 4);
  const struct {
    const char *day;
    int sessions;
  } per_day[] = {{"-01-08", 7},
                 {"-01-09", 7},
                 {"-01-10", 5},
                 {"-01-11", 6},
                 {"-01-12", 4}};
  for (const auto &d : per_day) {
    EXPECT_EQ(CountOf(chart, "data-key=\"" + year + d.day + "\" data-value=\"" +
                                 std::to_string(d.sessions) + "\""),
              1u)
        << d.day;
  }
}

// The part of document from the section with the id to its end.
std::string SectionOf(const std::string &document, const std::string &id) {
  const std::size_t from = document.find("<section id=\"" + id + "\"");
  if (from == document.npos) return "";
  return document.substr(from, document.find("</section>", from) - from);
}

Session SessionAt(int64_t start, int32_t duration, std::string_view remote) {
  Session s;
  s.has_start = true;
  s.start = start;
  s.duration = duration;
  s.direction = 'O';
  s.speed = 28800;
  kyv_lister::SetRemote(remote, &s);
  return s;
}

std::string Document(const std::vector<Session> &sessions,
                     const kyv_lister::ReportContext *context = nullptr) {
  std::string document;
  auto report = kyv_lister::MakeHtmlDocument(kyv_lister::TimeZone::kUtc, "",
                                             context, &document);
  for (const Session &s : sessions) report->Take(s);
  report->Finish();
  return document;
}

// Two years: months and weeks charted over the whole span, every period
// filled, the days of the last 92 only; a session over a day counted
// apart; each table closed by its row of all.
TEST(HtmlReport, ChartsTheWeeksAndMonthsOfALongSpan) {
  const std::string document = Document({
      SessionAt(1705312800, 100, "a"),    // 2024-01-15 (Monday of W03)
      SessionAt(1758276000, 200, "b"),    // 2025-09-19, just too early
      SessionAt(1758362400, 86400, "b"),  // 2025-09-20: 24 hours count
      SessionAt(1766138400, 90000, "a"),  // 2025-12-19: 25 hours do not
      SessionAt(1766224800, 300, "a"),    // 2025-12-20 (Saturday of W51)
  });
  const struct {
    const char *id;
    std::size_t bars;
    const char *first, *last;
  } charts[] = {
      {"sessions-per-month", 24, "2024-01", "2025-12"},
      {"online-per-month", 24, "2024-01", "2025-12"},
      // 2024 has 52 weeks: W03 to W52, then 2025-W01 to W51.
      {"sessions-per-week", 50 + 51, "2024-W03", "2025-W51"},
      {"online-per-week", 50 + 51, "2024-W03", "2025-W51"},
      {"sessions-per-day", 92, "2025-09-20", "2025-12-20"},
      {"online-per-day", 92, "2025-09-20", "2025-12-20"},
  };
  for (const auto &c : charts) {
    const std::string chart = SectionOf(document, c.id);
    EXPECT_EQ(CountOf(chart, "<g class=\"bar\""), c.bars) << c.id;
    const std::size_t first = chart.find("data-key=\"");
    ASSERT_NE(first, chart.npos) << c.id;
    EXPECT_EQ(chart.compare(first + 10, std::strlen(c.first), c.first), 0)
        << c.id;
    EXPECT_EQ(CountOf(chart, std::string("data-key=\"") + c.last + "\""), 1u)
        << c.id;
  }
  EXPECT_EQ(CountOf(SectionOf(document, "online-per-day"),
                    "data-key=\"2025-12-19\" data-value=\"0\""),
            1u);
  // 100 + 200 + 86400 + 300 seconds online; the 25 hours apart.
  const std::string summary = SectionOf(document, "summary");
  EXPECT_NE(summary.find("<dt>Time online</dt><dd>24:10:00</dd>"), summary.npos)
      << summary;
  EXPECT_NE(summary.find("<dt>Sessions over 24 hours</dt><dd>1 (left out of "
                         "the time online)</dd>"),
            summary.npos);
  // Years, months, weeks, days, hours and remotes each end in the row of
  // all.
  EXPECT_EQ(CountOf(document,
                    "<tfoot>\n<tr><td>All</td><td>5</td><td>0</td>"
                    "<td>5</td><td>24:10:00</td>"),
            6u);
  const std::string tables = SectionOf(document, "tables");
  const std::size_t days = tables.find("<caption>By day, the last 92 days");
  ASSERT_NE(days, tables.npos);
  const std::string day_table =
      tables.substr(days, tables.find("</table>", days) - days);
  EXPECT_EQ(CountOf(day_table, "<tr><td>2025-"), 3u);  // 09-20, 12-19, 12-20
  EXPECT_EQ(CountOf(day_table, "<tr><td>Earlier days (2)</td><td>2</td>"), 1u);
}

// Past two years of weeks the weeks go; past 106 months the months give
// way to the years, and past 106 years only the last 106 are charted. No
// chart has more bars, no period table more than 100 rows and the one of
// the rest, and the page stays far under 2 MiB: even for stamps that run
// back 11,000 times, placed over 11,000 years.
TEST(HtmlReport, MovesToLongerPeriodsAsTheSpanGrows) {
  const struct {
    const char *name;
    int64_t years;     // a session on 1 July of each, up to 2026
    const char *kept;  // the period charted over the span
    std::size_t bars;
    const char *last;  // its last bar's key
    const char *gone;  // a chart that is not there
  } cases[] = {
      {"three years", 4, "sessions-per-month", 37, "2026-07",
       "sessions-per-year"},
      {"93 years", 93, "sessions-per-year", 93, "2026", "sessions-per-month"},
      {"11,000 years", 11000, "sessions-per-year", 106, "2026",
       "sessions-per-month"},
  };
  for (const auto &c : cases) {
    std::vector<Session> sessions;
    for (int64_t y = 2026 - c.years + 1; y <= 2026; ++y) {
      sessions.push_back(SessionAt(
          kyv_lister::DaysFromCivil(y, 7, 1) * 86400 + 3600, 60, "a"));
    }
    const std::string document = Document(sessions);
    EXPECT_LT(document.size(), 256u * 1024) << c.name << document.size();
    const std::string chart = SectionOf(document, c.kept);
    EXPECT_EQ(CountOf(chart, "<g class=\"bar\""), c.bars) << c.name;
    EXPECT_EQ(CountOf(chart, std::string("data-key=\"") + c.last + "\""), 1u)
        << c.name;
    EXPECT_TRUE(SectionOf(document, c.gone).empty()) << c.name;
    EXPECT_TRUE(SectionOf(document, "sessions-per-week").empty()) << c.name;
    EXPECT_EQ(
        CountOf(SectionOf(document, "sessions-per-day"), "<g class=\"bar\""),
        92u)
        << c.name;
    const std::string tables = SectionOf(document, "tables");
    EXPECT_LE(CountOf(tables, "<tr><td>"),
              6 * 102u)  // each table's rows, the rest's and the row of all
        << c.name;
    if (c.years > 100) {
      EXPECT_EQ(CountOf(tables, "<caption>By year, the latest 100"), 1u);
      EXPECT_EQ(CountOf(tables, "<tr><td>Earlier years (" +
                                    std::to_string(c.years - 100) + ")"),
                1u);
    }
  }
}

TEST(HtmlReport, ChartsDaysAloneOverAShortSpan) {
  const std::string document = Document({
      SessionAt(1758362400, 60, "a"),  // 2025-09-20
      SessionAt(1766224800, 60, "a"),  // 2025-12-20: 91 days later
  });
  EXPECT_EQ(
      CountOf(SectionOf(document, "sessions-per-day"), "<g class=\"bar\""),
      92u);
  for (const char *id : {"sessions-per-month", "sessions-per-week"}) {
    EXPECT_EQ(SectionOf(document, id), "") << id;
  }
  EXPECT_EQ(CountOf(document, "Earlier days"), 0u);
}

// A remote of its own per session: the table names the 50 busiest and
// one row for the rest; the page stays small.
TEST(HtmlReport, StaysSmallWithManyRemotes) {
  std::vector<Session> sessions;
  constexpr int kRemotes = 100000;
  for (int i = 0; i < kRemotes; ++i) {
    // Remote 0 has three sessions and remote 1 two: they lead the table.
    const int remote = i < 3 ? 0 : i < 5 ? 1 : i;
    sessions.push_back(
        SessionAt(1767859200 + i, 60, "2:5020/" + std::to_string(remote)));
  }
  const std::string document = Document(sessions);
  EXPECT_LT(document.size(), 64u * 1024) << document.size();
  const std::string tables = SectionOf(document, "tables");
  EXPECT_EQ(CountOf(tables, "<tr><td>2:5020/"), 50u);
  EXPECT_NE(tables.find("<caption>By remote, the 50 busiest</caption>"),
            tables.npos);
  EXPECT_NE(tables.find("<tr><td>2:5020/0</td><td>3</td>"), tables.npos);
  // 99,997 remotes, of which 50 are listed.
  EXPECT_NE(tables.find("<tr><td>Other remotes (99947)</td><td>" +
                        std::to_string(kRemotes - 3 - 2 - 48) + "</td>"),
            tables.npos);
  EXPECT_NE(tables.find("<tr><td>All</td><td>100000</td>"), tables.npos);
  EXPECT_NE(
      SectionOf(document, "summary").find("<dt>Remotes</dt><dd>99997</dd>"),
      std::string::npos);
}

// When, from what and in which zone: every word from outside escaped.
TEST(HtmlReport, SaysWhatItWasMadeFrom) {
  kyv_lister::ReportContext context;
  context.has_made_at = true;
  context.made_at = 1767859200;  // 2026-01-08T08:00:00Z
  context.zone = "local time (TZ=<b>)";
  context.sources = {{"q.log.1", "last line on 2026-01-07, from its date"},
                     {"<i>q&.log", ""}};
  const std::string document =
      Document({SessionAt(1767859200, 60, "a")}, &context);
  EXPECT_EQ(CountOf(document,
                    "<p class=\"scope\">Times in local time "
                    "(TZ=&lt;b&gt;). All sessions.</p>"),
            0u);  // the scope of this test is empty
  EXPECT_EQ(CountOf(document, "Times in local time (TZ=&lt;b&gt;). </p>"), 1u);
  EXPECT_EQ(CountOf(document,
                    "<p class=\"scope\" id=\"made\">Made "
                    "2026-01-08T08:00:00Z from q.log.1 (last line on "
                    "2026-01-07, from its date), &lt;i&gt;q&amp;.log.</p>"),
            1u)
      << document.substr(0, 3000);
}

// A report of a history names it, the logs added after it; at most 20
// logs are named, the rest counted.
TEST(HtmlReport, NamesTheHistoryAndAtMostTwentyLogs) {
  kyv_lister::ReportContext context;
  context.history = "h<.db";
  for (int i = 0; i < 25; ++i) {
    // (appended: GCC 12 sees a false overlap in "q" + ...)
    std::string name = "q";
    name += std::to_string(i);
    name += ".log";
    context.sources.push_back({name, ""});
  }
  const std::string document =
      Document({SessionAt(1767859200, 60, "a")}, &context);
  EXPECT_EQ(
      CountOf(document, "From the history h&lt;.db, q0.log, q1.log, q2.log, "),
      1u);
  EXPECT_EQ(CountOf(document, "q19.log and 5 more logs added.</p>"), 1u)
      << document.substr(0, 3000);
  EXPECT_EQ(CountOf(document, "q20.log"), 0u);
}

}  // namespace

namespace {

// The remotes table says when each remote was last seen, and the "gone
// quiet" list names those silent for longer than the run's span (30 days
// by default) before the report was made, the latest to go quiet first; a
// remote whose name is markup is escaped there too.
TEST(HtmlReport, ShowsWhenEachRemoteWasLastSeen) {
  constexpr int64_t kNow = 1798718400;  // 2026-12-31T12:00:00Z
  constexpr int64_t kDay = 86400;
  const std::vector<Session> sessions = {
      SessionAt(kNow - 100 * kDay, 60, "<old>"),
      SessionAt(kNow - 40 * kDay, 60, "point"),
      SessionAt(kNow - 50 * kDay, 60, "point"),
      SessionAt(kNow - 3600, 60, "hub"),
  };
  kyv_lister::ReportContext context;
  context.has_made_at = true;
  context.made_at = kNow;
  const std::string document = Document(sessions, &context);
  EXPECT_EQ(CountOf(document, kyv_lister::kHtmlReportMark), 1u);
  // Years, months, weeks, days, hours, remotes.
  EXPECT_EQ(CountOf(document, "<th>KB sent</th><th>KB received</th>"), 6u);
  const std::string tables = SectionOf(document, "tables");
  EXPECT_EQ(CountOf(tables, "<th>Last seen</th>"), 1u);
  EXPECT_EQ(CountOf(tables, "<td>point</td>"), 1u);
  EXPECT_EQ(CountOf(tables, "<td>2026-11-21T12:00:00Z</td></tr>"), 1u)
      << tables;
  EXPECT_EQ(CountOf(tables, "<td>2026-12-31T11:00:00Z</td></tr>"), 1u);
  const std::string quiet = SectionOf(document, "gone-quiet");
  EXPECT_NE(quiet.find("<li>point: last seen 2026-11-21T12:00:00Z, 40 days "
                       "ago</li>\n<li>&lt;old&gt;: last seen "
                       "2026-09-22T12:00:00Z, 100 days ago</li>"),
            quiet.npos)
      << quiet;
  EXPECT_EQ(CountOf(quiet, "hub"), 0u);
  context.silent_for = 60 * kDay;
  const std::string longer =
      SectionOf(Document(sessions, &context), "gone-quiet");
  EXPECT_EQ(CountOf(longer, "<li>"), 1u) << longer;
  EXPECT_EQ(CountOf(longer, "more than 60d before the report was made"), 1u);
  context.silent_for = 200 * kDay;
  EXPECT_EQ(SectionOf(Document(sessions, &context), "gone-quiet"), "");
}

}  // namespace
