// The filters keep exactly the sessions that a selection of the listing's
// lines keeps.
#include "lister/filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/options.h"
#include "records.h"

namespace {

using kyv_lister::SessionFilter;
using kyv_lister::WallSeconds;

TEST(Filter, ReadsDatesAndTimes) {
  const struct {
    const char *text;
    bool last_second;
    WallSeconds expected;
  } accepted[] = {
      {"2026-01-08", false, 1767830400},
      {"2026-01-08", true, 1767830400 + 86399},
      {"2026-01-08T08:00:02", true, 1767859202},
      {"2024-02-29T23:59:59", false, 1709251199},
      {"1970-01-01", false, 0},
      {"1901-12-13T20:45:52", false, -2147483648LL},
  };
  for (const auto &c : accepted) {
    WallSeconds wall = -1;
    EXPECT_TRUE(kyv_lister::ParseDate(c.text, c.last_second, &wall)) << c.text;
    EXPECT_EQ(wall, c.expected) << c.text;
  }
  const char *const rejected[] = {
      "",
      "2026-1-08",
      "2026-01-08T",
      "2026-13-01",
      "2026-00-10",
      "2026-02-29",
      "2026-04-31",
      "2026-01-08T24:00:00",
      "2026-01-08T08:60:00",
      "2026-01-08 08:00:00",
      "2026-01-08T08:00:02Z",
      "2026-01-08x",
  };
  for (const char *text : rejected) {
    WallSeconds wall = 0;
    EXPECT_FALSE(kyv_lister::ParseDate(text, false, &wall)) << text;
  }
}

// Keeps the records through a filtered report, as CSV lines.
std::vector<std::string> Kept(const SessionFilter &filter,
                              const std::vector<SessionRecord> &records) {
  class Collect : public kyv_lister::SessionSink {
   public:
    explicit Collect(std::vector<std::string> *lines) : lines_(lines) {}
    void Take(const kyv_lister::Session &r) override {
      lines_->push_back(kyv_test::CsvLine(r));
    }

   private:
    std::vector<std::string> *lines_;
  };
  std::vector<std::string> lines;
  auto report =
      kyv_lister::MakeFilter(filter, std::make_unique<Collect>(&lines));
  for (const SessionRecord &r : records) report->Take(kyv_lister::SessionOf(r));
  report->Finish();
  return lines;
}

TEST(Filter, KeepsWhatASelectionOfTheListingKeeps) {
  std::vector<SessionRecord> records = kyv_test::GeneratedRecords();
  ASSERT_GT(records.size(), 1000u);
  // One session without a start time: no date bound keeps it.
  records[3].StartTime = 0;
  const std::string first = kyv_test::FormatUtc(records[100].StartTime);
  const std::string last = kyv_test::FormatUtc(records[900].StartTime);
  const std::string remote = kyv_test::RemoteName(records[5]);
  const std::string since_day = first.substr(0, 10);
  const std::string until_time = last.substr(0, 19);

  SessionFilter since;
  ASSERT_TRUE(kyv_lister::ParseDate(since_day.c_str(), false, &since.since));
  since.has_since = true;
  SessionFilter range = since;
  ASSERT_TRUE(kyv_lister::ParseDate(until_time.c_str(), true, &range.until));
  range.has_until = true;
  SessionFilter out_to_remote;
  out_to_remote.direction = 'O';
  out_to_remote.has_remote = true;
  out_to_remote.remote = remote;
  SessionFilter all_in = range;
  all_in.direction = 'I';

  // The selection compares the CSV lines' own fields: ISO text sorts as
  // time does.
  const struct {
    const char *name;
    SessionFilter filter;
    bool (*keep)(const std::vector<std::string> &fields, const std::string &a,
                 const std::string &b);
    std::string a, b;
  } cases[] = {
      {"since a day", since,
       [](const auto &f, const auto &a, const auto &) {
         return !f[0].empty() && f[0] >= a;
       },
       since_day, ""},
      {"a day to a second", range,
       [](const auto &f, const auto &a, const auto &b) {
         return !f[0].empty() && f[0] >= a && f[0] <= b + "Z";
       },
       since_day, until_time},
      {"out to one remote", out_to_remote,
       [](const auto &f, const auto &a, const auto &) {
         return f[2] == "out" && f[4] == a;
       },
       remote, ""},
      {"incoming in a range", all_in,
       [](const auto &f, const auto &a, const auto &b) {
         return f[2] == "in" && !f[0].empty() && f[0] >= a && f[0] <= b + "Z";
       },
       since_day, until_time},
  };
  for (const auto &c : cases) {
    std::vector<std::string> selected;
    for (const SessionRecord &r : records) {
      const std::string line = kyv_test::CsvLine(r);
      std::vector<std::string> fields;
      std::size_t at = 0;
      for (std::size_t comma; (comma = line.find(',', at)) != line.npos;
           at = comma + 1) {
        fields.push_back(line.substr(at, comma - at));
      }
      fields.push_back(line.substr(at));
      if (c.keep(fields, c.a, c.b)) selected.push_back(line);
    }
    EXPECT_FALSE(selected.empty()) << c.name;
    EXPECT_LT(selected.size(), records.size()) << c.name;
    EXPECT_EQ(Kept(c.filter, records), selected) << c.name;
  }
  EXPECT_EQ(Kept(SessionFilter{}, records).size(), records.size());
}

}  // namespace
