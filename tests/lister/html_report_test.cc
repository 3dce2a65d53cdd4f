// The HTML report's text: remotes escaped, nothing to load, one bar per day
// in order. The browser test (html_browser_test.sh) checks what renders.
#include "lister/html_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records.h"

namespace {

using kyv_lister::EscapeForHtml;

TEST(HtmlReport, EscapesTextFromTheLog) {
  const struct {
    const char *name;
    std::string text;
    const char *expected;
  } cases[] = {
      {"markup", "<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
      {"Latin-1 as UTF-8", "\xe9\xff", "\xc3\xa9\xc3\xbf"},
      {"controls as C escapes", std::string("a\x01\rb", 4), "a\\x01\\rb"},
  };
  for (const auto &c : cases) EXPECT_EQ(EscapeForHtml(c.text), c.expected);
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
                                             "scope <i>", &document);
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

}  // namespace
