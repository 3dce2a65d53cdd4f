// The log generator's calendar, checked with the standard library's: real
// dates, years that turn, 20 to 60 sessions a day, the last line on the end
// date, and the true start of every session it reports.
#include "loggen/log_generator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using kyv_loggen::Date;
using kyv_loggen::DateTime;
using kyv_loggen::LogKind;
namespace chrono = std::chrono;

struct Stamp {
  int month, day, hour, minute, second;
};

// The stamp of a line "DD.MM HH:MM:SS ", if it has one.
bool ReadStamp(const std::string &line, Stamp *stamp) {
  char blank = 0;
  return line.size() > 15 &&
         std::sscanf(line.c_str(), "%2d.%2d %2d:%2d:%2d%c", &stamp->day,
                     &stamp->month, &stamp->hour, &stamp->minute,
                     &stamp->second, &blank) == 6 &&
         blank == ' ' && line[2] == '.';
}

std::vector<std::string> LinesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t lf; (lf = text.find('\n', from)) != std::string::npos;
       from = lf + 1) {
    lines.push_back(text.substr(from, lf - from));
  }
  return lines;
}

bool Contains(const std::string &line, const char *word) {
  return line.find(word) != std::string::npos;
}

chrono::sys_seconds TimeOf(int year, const Stamp &s) {
  const chrono::year_month_day ymd{chrono::year{year},
                                   chrono::month{unsigned(s.month)},
                                   chrono::day{unsigned(s.day)}};
  EXPECT_TRUE(ymd.ok()) << year << "-" << s.month << "-" << s.day;
  return chrono::sys_days{ymd} + chrono::hours{s.hour} +
         chrono::minutes{s.minute} + chrono::seconds{s.second};
}

// The log read as a sysop would: the year of the last line is the end
// date's, and each place where the stamps run back starts an earlier year.
struct ReadLog {
  std::vector<chrono::sys_seconds> line_times;  // of each stamped line
  std::vector<chrono::sys_seconds> starts;      // of each whole session
  std::vector<chrono::sys_seconds> ends;
  int years_turned = 0;
  Stamp last{};
};

ReadLog Read(const std::string &text, int end_year) {
  std::vector<Stamp> stamps;
  std::vector<std::size_t> stamped_line;  // stamps' index in the lines
  const std::vector<std::string> lines = LinesOf(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Stamp s;
    if (ReadStamp(lines[i], &s)) {
      stamps.push_back(s);
      stamped_line.push_back(i);
    }
  }
  ReadLog log;
  if (stamps.empty()) return log;
  log.last = stamps.back();
  // Years back from the last line.
  std::vector<int> years(stamps.size());
  int year = end_year;
  for (std::size_t i = stamps.size(); i-- > 0;) {
    if (i + 1 < stamps.size() && (stamps[i].month > stamps[i + 1].month ||
                                  (stamps[i].month == stamps[i + 1].month &&
                                   stamps[i].day > stamps[i + 1].day))) {
      --year;
      ++log.years_turned;
    }
    years[i] = year;
  }
  // A session: a "Dial:" or "Incoming call:" line answered by CONNECT on
  // it or on the next line, then an end line before the next such start.
  bool pending = false;
  chrono::sys_seconds start{};
  for (std::size_t k = 0; k < stamps.size(); ++k) {
    const std::string &line = lines[stamped_line[k]];
    const chrono::sys_seconds at = TimeOf(years[k], stamps[k]);
    log.line_times.push_back(at);
    const bool answered =
        Contains(line, "CONNECT ") ||
        (stamped_line[k] + 1 < lines.size() &&
         lines[stamped_line[k] + 1].rfind("CONNECT ", 0) == 0);
    if ((Contains(line, " Dial: ") || Contains(line, " Incoming call: ")) &&
        answered) {
      pending = true;
      start = at;
    } else if (Contains(line, " End EMSI session:") && pending) {
      log.starts.push_back(start);
      log.ends.push_back(at);
      pending = false;
    }
  }
  return log;
}

std::vector<chrono::sys_seconds> TimesOf(const std::vector<DateTime> &starts) {
  std::vector<chrono::sys_seconds> times;
  for (const DateTime &s : starts) {
    times.push_back(
        TimeOf(s.year, {s.month, s.day, s.hour, s.minute, s.second}));
  }
  return times;
}

// Twelve mebibytes end on 1 March 2024: some 600 days back, over two New
// Years and 29 February 2024.
TEST(LogGenerator, KeepsARealCalendarOverYears) {
  const kyv_loggen::DatedLog log = kyv_loggen::GenerateDatedLog(
      LogKind::kRealistic, 12 << 20, 5, {2024, 3, 1});
  const ReadLog read = Read(log.text, 2024);
  EXPECT_EQ(read.last.day, 1);
  EXPECT_EQ(read.last.month, 3);
  EXPECT_EQ(read.years_turned, 2);
  EXPECT_NE(log.text.find("\r\n29.02 "), std::string::npos);
  // Time never runs back, and no call lasts for days.
  for (std::size_t i = 1; i < read.line_times.size(); ++i) {
    ASSERT_LE(read.line_times[i - 1], read.line_times[i]) << "line " << i;
  }
  ASSERT_EQ(read.starts.size(), read.ends.size());
  for (std::size_t i = 0; i < read.starts.size(); ++i) {
    ASSERT_LT(read.ends[i] - read.starts[i], chrono::hours{6}) << i;
  }
  // The sessions the generator reports are those the log holds.
  EXPECT_EQ(TimesOf(log.session_starts), read.starts);
  EXPECT_GT(read.starts.size(), 20000u);

  // Every day between the first and the last has 20 to 60 sessions.
  std::map<chrono::sys_days, int> per_day;
  for (const auto &start : read.starts) {
    ++per_day[chrono::floor<chrono::days>(start)];
  }
  const chrono::sys_days first = per_day.begin()->first;
  const chrono::sys_days last = per_day.rbegin()->first;
  EXPECT_EQ(last, chrono::sys_days{chrono::year{2024} / 3 / 1});
  EXPECT_EQ(static_cast<std::size_t>((last - first).count() + 1),
            per_day.size())
      << "a day without sessions";
  for (const auto &[day, sessions] : per_day) {
    if (day == first || day == last) continue;
    EXPECT_GE(sessions, 20) << (day - first).count();
    EXPECT_LE(sessions, 60) << (day - first).count();
  }
}

// The last stamped line falls on the end date, for small logs and large,
// of every kind that has stamps.
TEST(LogGenerator, LastLineFallsOnTheEndDate) {
  const LogKind kinds[] = {LogKind::kRealistic,      LogKind::kNoRemote,
                           LogKind::kDialWithoutBar, LogKind::kEndWithoutSlash,
                           LogKind::kHugeLine,       LogKind::kEmptyLines,
                           LogKind::kOneCharLines};
  const Date ends[] = {{2026, 1, 1}, {2000, 2, 29}, {1999, 12, 31}};
  for (const LogKind kind : kinds) {
    for (const std::size_t size : {std::size_t{4096}, std::size_t{1} << 20}) {
      for (const Date &end : ends) {
        const ReadLog read =
            Read(kyv_loggen::GenerateLog(kind, size, 3, end), end.year);
        EXPECT_EQ(read.last.day, end.day) << kyv_loggen::KindName(kind);
        EXPECT_EQ(read.last.month, end.month) << kyv_loggen::KindName(kind);
        for (std::size_t i = 1; i < read.line_times.size(); ++i) {
          ASSERT_LE(read.line_times[i - 1], read.line_times[i])
              << kyv_loggen::KindName(kind) << " line " << i;
        }
      }
    }
  }
  // A mebibyte ending on New Year's Day turns a year.
  EXPECT_EQ(Read(kyv_loggen::GenerateLog(LogKind::kRealistic, 1 << 20, 3,
                                         {2026, 1, 1}),
                 2026)
                .years_turned,
            1);
}

// The stamp without its date, for comparing logs that end on other days.
std::string WithoutDates(const std::string &text) {
  std::string out;
  for (const std::string &line : LinesOf(text)) {
    Stamp s;
    out += (ReadStamp(line, &s) ? line.substr(5) : line) + "\n";
  }
  return out;
}

// The same seed gives the same entries whatever the end date; only the
// dates move. The default end date is a fixed one.
TEST(LogGenerator, EndDateMovesOnlyTheDates) {
  const std::string a =
      kyv_loggen::GenerateLog(LogKind::kRealistic, 256 * 1024, 2, {2024, 3, 1});
  const std::string b = kyv_loggen::GenerateLog(LogKind::kRealistic, 256 * 1024,
                                                2, {2031, 7, 15});
  EXPECT_NE(a, b);
  EXPECT_EQ(WithoutDates(a), WithoutDates(b));
  EXPECT_EQ(a, kyv_loggen::GenerateLog(LogKind::kRealistic, 256 * 1024, 2,
                                       {2024, 3, 1}));
  EXPECT_EQ(kyv_loggen::GenerateLog(LogKind::kRealistic, 64 * 1024, 2),
            kyv_loggen::GenerateLog(LogKind::kRealistic, 64 * 1024, 2,
                                    {2025, 12, 31}));
  EXPECT_NE(WithoutDates(a),
            WithoutDates(kyv_loggen::GenerateLog(LogKind::kRealistic,
                                                 256 * 1024, 3, {2024, 3, 1})));
}

TEST(LogGenerator, Dates) {
  EXPECT_TRUE(kyv_loggen::IsRealDate({2024, 2, 29}));
  EXPECT_TRUE(kyv_loggen::IsRealDate({2000, 2, 29}));
  EXPECT_FALSE(kyv_loggen::IsRealDate({1900, 2, 29}));
  EXPECT_FALSE(kyv_loggen::IsRealDate({2023, 2, 29}));
  EXPECT_FALSE(kyv_loggen::IsRealDate({2023, 4, 31}));
  EXPECT_FALSE(kyv_loggen::IsRealDate({2023, 13, 1}));
  EXPECT_FALSE(kyv_loggen::IsRealDate({2023, 1, 0}));
  const struct {
    Date from;
    int64_t days;
    Date to;
  } cases[] = {
      {{2024, 2, 28}, 1, {2024, 2, 29}},    {{2023, 2, 28}, 1, {2023, 3, 1}},
      {{2025, 12, 31}, 1, {2026, 1, 1}},    {{2026, 1, 1}, -1, {2025, 12, 31}},
      {{2000, 3, 1}, -1, {2000, 2, 29}},    {{1970, 1, 1}, -1, {1969, 12, 31}},
      {{2024, 3, 1}, -366, {2023, 3, 1}},   {{1900, 3, 1}, -1, {1900, 2, 28}},
      {{2000, 1, 1}, 146097, {2400, 1, 1}},
  };
  for (const auto &c : cases) {
    const Date got = kyv_loggen::AddDays(c.from, c.days);
    EXPECT_EQ(got.year, c.to.year) << c.days;
    EXPECT_EQ(got.month, c.to.month) << c.days;
    EXPECT_EQ(got.day, c.to.day) << c.days;
  }
}

}  // namespace
