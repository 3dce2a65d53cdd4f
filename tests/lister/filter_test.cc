// The filters keep exactly the sessions that a selection of the listing's
// lines keeps.
#include "lister/reports/filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/command/options.h"
#include "records.h"

namespace {

using kyv_lister::SessionFilter;
using kyv_lister::WallSeconds;

// Each text goes through ParseDate with a flag that picks which end of the named span to return. A
// day, month or minute covers many seconds, so its two ends differ; a text that names a full
// second gives the same value either way.
TEST(Filter, ReadsDatesAndTimes) {
  const struct {
    const char *text;
    // True asks for the last second of what the text names: "2026-01-08" then gives midnight plus
    // 86399, and "2026-01-08T08:00" gives 1767859200 + 59 = 1767859259.
    bool last_second;
    int64_t seconds;
    // True when the text carries a zone ("Z" or an offset) and so fixes a moment. 09:00:02+01:00,
    // 03:00:02-05:00 and 13:45:02+05:45 all come to 08:00:02 UTC, 1767859202.
    bool instant;
  } accepted[] = {
      {"2026-01-08", false, 1767830400, false},
      {"2026-01-08", true, 1767830400 + 86399, false},
      {"2026-01-08T08:00:02", true, 1767859202, false},
      {"2024-02-29T23:59:59", false, 1709251199, false},
      {"1970-01-01", false, 0, false},
      {"1901-12-13T20:45:52", false, -2147483648LL, false},
      // A month, from its first second to its last.
      {"2026-01", false, 1767225600, false},
      {"2026-01", true, 1769903999, false},
      {"2024-02", true, 1709251199, false},
      // A minute, likewise.
      {"2026-01-08T08:00", false, 1767859200, false},
      {"2026-01-08T08:00", true, 1767859259, false},
      // The listing's own times: moments.
      {"2026-01-08T08:00:02Z", false, 1767859202, true},
      {"2026-01-08T09:00:02+01:00", true, 1767859202, true},
      {"2026-01-08T03:00:02-05:00", false, 1767859202, true},
      {"2026-01-08T13:45:02+05:45", false, 1767859202, true},
      {"2026-01-08T08:00Z", true, 1767859259, true},
  };
  for (const auto &c : accepted) {
    // The bound starts with -1 and the opposite of the expected flag, so a member that ParseDate
    // failed to set would show up, even where the right answer is 0, as for 1970-01-01.
    kyv_lister::DateBound bound{-1, !c.instant};
    EXPECT_TRUE(kyv_lister::ParseDate(c.text, c.last_second, &bound)) << c.text;
    EXPECT_EQ(bound.seconds, c.seconds) << c.text;
    EXPECT_EQ(bound.instant, c.instant) << c.text;
  }
  // These hold the grammar tight: fixed digit counts, real calendar days (2026 has no 29
  // February), hours up to 23, minutes and seconds up to 59, a capital "T" between date and time.
  // A zone may follow a time but not a bare day or month, an offset needs the form +hh:mm, and
  // nothing may trail the text.
  const char *const rejected[] = {
      "",
      "2026",
      "2026-1",
      "2026-1-08",
      "2026-01-08T",
      "2026-13-01",
      "2026-13",
      "2026-00-10",
      "2026-02-29",
      "2026-04-31",
      "2026-01-08T24:00:00",
      "2026-01-08T08:60:00",
      "2026-01-08T08:00:60",
      "2026-01-08 08:00:00",
      "2026-01-08T08",
      "2026-01-08T08:00:",
      "2026-01-08Z",
      "2026-01Z",
      "2026-01-08T08:00:02z",
      "2026-01-08T08:00:02 Z",
      "2026-01-08T08:00:02ZZ",
      "2026-01-08T08:00:02+01",
      "2026-01-08T08:00:02+1:00",
      "2026-01-08T08:00:02+24:00",
      "2026-01-08T08:00:02+01:60",
      "2026-01-08T08:00:02+01:00x",
      "2026-01-08x",
  };
  for (const char *text : rejected) {
    kyv_lister::DateBound bound;
    EXPECT_FALSE(kyv_lister::ParseDate(text, false, &bound)) << text;
  }
}

// A named date is read in two steps. ParseDate needs no clock and just marks the bound as
// relative; ResolveDateBound then works out its seconds from now. The table gives both ends for
// each text, and the offsets such as "-6h" name a single second, so their two ends are equal.
TEST(Filter, ReadsDatesNamedFromNow) {
  // now: the run's start on the listing's clock. 2026-03-18 is a Wednesday.
  const struct {
    // A clock reading without a zone, as is every expected value, so the arithmetic runs on the
    // clock's own days and months. "-9999h" is 416 days and 15 hours, which takes 2026-03-18T15:30
    // back to 2025-01-26T00:30.
    const char *now;
    const char *text;
    const char *since;  // the bound as --since reads it
    const char *until;  // and as --until does
  } cases[] = {
      {"2026-03-18T15:30:00", "today", "2026-03-18T00:00:00",
       "2026-03-18T23:59:59"},
      {"2026-03-18T15:30:00", "yesterday", "2026-03-17T00:00:00",
       "2026-03-17T23:59:59"},
      {"2026-03-01T00:00:00", "yesterday", "2026-02-28T00:00:00",
       "2026-02-28T23:59:59"},
      {"2026-03-18T15:30:00", "-6h", "2026-03-18T09:30:00",
       "2026-03-18T09:30:00"},
      {"2026-03-18T15:30:00", "-0h", "2026-03-18T15:30:00",
       "2026-03-18T15:30:00"},
      {"2026-03-18T15:30:00", "-2d", "2026-03-16T15:30:00",
       "2026-03-16T15:30:00"},
      {"2026-03-18T15:30:00", "-1w", "2026-03-11T15:30:00",
       "2026-03-11T15:30:00"},
      {"2026-03-18T15:30:00", "-1m", "2026-02-18T15:30:00",
       "2026-02-18T15:30:00"},
      // A month back from a day the month before lacks: its last day.
      {"2026-03-31T10:00:00", "-1m", "2026-02-28T10:00:00",
       "2026-02-28T10:00:00"},
      {"2024-03-31T10:00:00", "-1m", "2024-02-29T10:00:00",
       "2024-02-29T10:00:00"},
      {"2026-01-31T10:00:00", "-13m", "2024-12-31T10:00:00",
       "2024-12-31T10:00:00"},
      {"2026-03-18T15:30:00", "-9999h", "2025-01-26T00:30:00",
       "2025-01-26T00:30:00"},
      // ISO weeks, Monday to Sunday.
      {"2026-03-18T15:30:00", "this-week", "2026-03-16T00:00:00",
       "2026-03-22T23:59:59"},
      {"2026-03-22T23:59:59", "this-week", "2026-03-16T00:00:00",
       "2026-03-22T23:59:59"},
      {"2026-03-16T00:00:00", "last-week", "2026-03-09T00:00:00",
       "2026-03-15T23:59:59"},
      {"2027-01-01T12:00:00", "last-week", "2026-12-21T00:00:00",
       "2026-12-27T23:59:59"},
      {"2026-03-18T15:30:00", "this-month", "2026-03-01T00:00:00",
       "2026-03-31T23:59:59"},
      {"2026-03-18T15:30:00", "last-month", "2026-02-01T00:00:00",
       "2026-02-28T23:59:59"},
      {"2026-01-15T08:00:00", "last-month", "2025-12-01T00:00:00",
       "2025-12-31T23:59:59"},
      {"2026-03-18T15:30:00", "this-year", "2026-01-01T00:00:00",
       "2026-12-31T23:59:59"},
      {"2026-03-18T15:30:00", "last-year", "2025-01-01T00:00:00",
       "2025-12-31T23:59:59"},
  };
  for (const auto &c : cases) {
    WallSeconds now = 0;
    // An assertion that stops the test, since every expected value of the row depends on this
    // moment.
    ASSERT_TRUE(kyv_lister::ParseReading(c.now, false, &now)) << c.now;
    // The same text is parsed afresh for each end, because resolving changes the bound in place.
    for (const bool until : {false, true}) {
      kyv_lister::DateBound bound;
      ASSERT_TRUE(kyv_lister::ParseDate(c.text, until, &bound)) << c.text;
      // Until it is resolved the bound must say that it is relative, or a caller could take its
      // seconds for a finished date.
      EXPECT_NE(bound.relative, kyv_lister::RelativeDate::kNone) << c.text;
      kyv_lister::ResolveDateBound(now, &bound);
      // Comparing readings as text makes a failure show the two dates instead of two counts of
      // seconds.
      EXPECT_EQ(kyv_lister::FormatReading(bound.seconds),
                until ? c.until : c.since)
          << c.text << " at " << c.now << (until ? " (until)" : " (since)");
      // Now was a clock reading, so the result is one too and not a moment.
      EXPECT_FALSE(bound.instant) << c.text;
      // Resolving clears the mark, which leaves the bound looking like one read from a given date.
      EXPECT_EQ(bound.relative, kyv_lister::RelativeDate::kNone) << c.text;
    }
  }
  // An offset needs a minus, one to four digits and a known lower-case unit: "-9999h" passes above
  // and "-12345d" fails here. Names must match whole and in their own case, so neither "last" nor
  // "this-weeks" will do.
  for (const char *text : {"-h", "-1", "-1x", "-12345d", "1d", "--1d", "-1D",
                           "Today", "-1 d", "this-weeks", "last", "-+1d"}) {
    kyv_lister::DateBound bound;
    EXPECT_FALSE(kyv_lister::ParseDate(text, false, &bound)) << text;
  }
  // Resolving a bound of a given date changes nothing.
  kyv_lister::DateBound bound;
  ASSERT_TRUE(kyv_lister::ParseDate("2026-01-08T08:00:02Z", false, &bound));
  // Now is 0 here, so any arithmetic done from it would move the seconds far from 1767859202.
  kyv_lister::ResolveDateBound(0, &bound);
  EXPECT_EQ(bound.seconds, 1767859202);
  EXPECT_TRUE(bound.instant);
}

// A wanted remote without a domain matches its address under any domain or none; one with a domain
// needs that domain whole. The address must be equal and not just a prefix, or node 1 would also
// keep node 10 and the point 1.5.
TEST(Filter, RemoteWithoutItsDomain) {
  const struct {
    const char *wanted;
    const char *remote;
    bool matches;
  } cases[] = {
      {"2:5020/1@fidonet", "2:5020/1@fidonet", true},
      {"2:5020/1", "2:5020/1@fidonet", true},
      {"2:5020/1", "2:5020/1", true},
      {"2:5020/1", "2:5020/10@fidonet", false},
      {"2:5020/1", "2:5020/1.5@fidonet", false},
      {"2:5020/1@fido", "2:5020/1@fidonet", false},
      {"2:5020/1@fidonet", "2:5020/1", false},
      {"2:5020/1", "2:5020/", false},
      // The domain is a name in any case; the address is as it is.
      {"2:5020/1@FIDONET", "2:5020/1@fidonet", true},
      {"2:5020/1@FidoNet", "2:5020/1@FIDONET", true},
      {"2:5020/1@FIDONET", "2:5020/10@fidonet", false},
      {"2:5020/1@FIDO", "2:5020/1@fidonet", false},
      {"node1@fidonet", "NODE1@fidonet", false},
  };
  for (const auto &c : cases) {
    // The order of the arguments matters: "2:5020/1" matches "2:5020/1@fidonet", but the other way
    // round it does not.
    EXPECT_EQ(kyv_lister::RemoteMatches(c.wanted, c.remote), c.matches)
        << c.wanted << " for " << c.remote;
  }
}

// Keeps the records through a filtered report, as CSV lines.
std::vector<std::string> Kept(const SessionFilter &filter,
                              const std::vector<SessionRecord> &records) {
  // Stands at the end of the filter and records whatever gets through, as the same CSV lines that
  // the test's own selection is made of.
  class Collect : public kyv_lister::SessionSink {
   public:
    explicit Collect(std::vector<std::string> *lines) : lines_(lines) {}
    void Take(const kyv_lister::Session &r) override {
      lines_->push_back(kyv_test::CsvLine(r));
    }

   private:
    // Not owned. The report owns this sink, so the lines live outside it, in a vector declared
    // before the report and destroyed after it.
    std::vector<std::string> *lines_;
  };
  std::vector<std::string> lines;
  auto report =
      kyv_lister::MakeFilter(filter, std::make_unique<Collect>(&lines));
  for (const SessionRecord &r : records) report->Take(kyv_lister::SessionOf(r));
  report->Finish();
  return lines;
}

// The expected result is worked out without the filter: each record is written as a CSV line and a
// plain predicate on its fields decides. The filter's output must then be the same lines in the
// same order.
TEST(Filter, KeepsWhatASelectionOfTheListingKeeps) {
  std::vector<SessionRecord> records = kyv_test::GeneratedRecords();
  // The records at 3, 5, 100 and 900 are used by index below, so a shorter list must stop the test
  // here.
  ASSERT_GT(records.size(), 1000u);
  // One session without a start time: no date bound keeps it.
  records[3].StartTime = 0;
  const std::string first = kyv_test::FormatUtc(records[100].StartTime);
  const std::string last = kyv_test::FormatUtc(records[900].StartTime);
  const std::string remote = kyv_test::RemoteName(records[5]);
  std::string other_remote;
  // Finds some second remote, so that a filter with two remotes can be told from one that heeds
  // just the first.
  for (const SessionRecord &r : records) {
    if (kyv_test::RemoteName(r) != remote) {
      other_remote = kyv_test::RemoteName(r);
      break;
    }
  }
  const std::string since_day = first.substr(0, 10);
  // The first 19 characters drop the zone, so "2026-01-08T08:00:02Z" becomes a reading without
  // "Z". The predicates put the "Z" back before they compare.
  const std::string until_time = last.substr(0, 19);

  SessionFilter since;
  ASSERT_TRUE(kyv_lister::ParseDate(since_day.c_str(), false, &since.since));
  // ParseDate fills the bound alone; the bound counts once this flag is set.
  since.has_since = true;
  // A copy, so the lower bound set above stays in force beside the upper one.
  SessionFilter range = since;
  ASSERT_TRUE(kyv_lister::ParseDate(until_time.c_str(), true, &range.until));
  range.has_until = true;
  SessionFilter out_to_remote;
  out_to_remote.direction = 'O';
  out_to_remote.remotes = {remote};
  SessionFilter either_remote;
  either_remote.remotes = {remote, other_remote};
  SessionFilter all_in = range;
  all_in.direction = 'I';

  // The selection compares the CSV lines' own fields: ISO text sorts as
  // time does.
  const struct {
    const char *name;
    SessionFilter filter;
    // A plain function pointer, which a lambda can become only if it captures nothing. What the
    // predicates compare with is therefore passed in as a and b.
    bool (*keep)(const std::vector<std::string> &fields, const std::string &a,
                 const std::string &b);
    std::string a, b;
  } cases[] = {
      {"since a day", since,
       [](const auto &f, const auto &a, const auto &) {
         // The first field is the start, empty for a session without one. A day sorts before every
         // longer text that begins with it, so the whole first day is kept.
         return !f[0].empty() && f[0] >= a;
       },
       since_day, ""},
      {"a day to a second", range,
       [](const auto &f, const auto &a, const auto &b) {
         // Without the added "Z" a session in the last second would be lost, since "08:00:02Z"
         // sorts after "08:00:02".
         return !f[0].empty() && f[0] >= a && f[0] <= b + "Z";
       },
       since_day, until_time},
      {"out to one remote", out_to_remote,
       [](const auto &f, const auto &a, const auto &) {
         return f[2] == "out" && f[4] == a;
       },
       remote, ""},
      {"either of two remotes", either_remote,
       [](const auto &f, const auto &a, const auto &b) {
         return f[4] == a || f[4] == b;
       },
       remote, other_remote},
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
      // Splits at every comma and knows nothing of CSV quotes, so a remote with a comma in it
      // would be cut in two. The predicates rely on the fields up to f[4] being free of commas.
      for (std::size_t comma; (comma = line.find(',', at)) != line.npos;
           at = comma + 1) {
        fields.push_back(line.substr(at, comma - at));
      }
      fields.push_back(line.substr(at));
      if (c.keep(fields, c.a, c.b)) selected.push_back(line);
    }
    // With the next check this makes sure that the case tells something: a selection of nothing or
    // of everything could agree with a filter that does not work.
    EXPECT_FALSE(selected.empty()) << c.name;
    EXPECT_LT(selected.size(), records.size()) << c.name;
    EXPECT_EQ(Kept(c.filter, records), selected) << c.name;
  }
  // A filter with nothing set keeps all records, the one without a start included.
  EXPECT_EQ(Kept(SessionFilter{}, records).size(), records.size());
}

}  // namespace
