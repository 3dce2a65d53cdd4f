// The cached month of today: read from a test clock, not the system's.
#include "logreading/today.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using kyv::LocalMonth;
using kyv::Today;

// The test clock: a moment that the test sets, in a zone of UTC+1 (months
// begin at 23:00 UTC the day before), and a count of month reads.
std::atomic<int64_t> g_now{0};
std::atomic<int> g_month_reads{0};
constexpr int64_t kOffset = 3600;

int64_t TestNow() { return g_now.load(); }

// Days from 1970-01-01 to the first of a month.
int64_t DaysBefore(int year, int month) {
  static const int kDaysBeforeMonth[] = {0,   31,  59,  90,  120, 151,
                                         181, 212, 243, 273, 304, 334};
  int64_t days = 0;
  for (int y = 1970; y < year; ++y) days += y % 4 == 0 ? 366 : 365;
  days += kDaysBeforeMonth[month - 1];
  if (month > 2 && year % 4 == 0) ++days;  // right from 1901 to 2099
  return days;
}

int64_t MonthStart(int year, int month) {
  return DaysBefore(year, month) * 86400 - kOffset;
}

bool TestLocalMonth(LocalMonth *month) {
  ++g_month_reads;
  const int64_t now = g_now.load();
  int year = 2000, number = 1;
  for (;;) {
    const int next_year = number == 12 ? year + 1 : year;
    const int next = number % 12 + 1;
    if (MonthStart(next_year, next) > now) break;
    year = next_year;
    number = next;
  }
  month->today = Today{year, number};
  month->begins = MonthStart(year, number);
  month->ends =
      number == 12 ? MonthStart(year + 1, 1) : MonthStart(year, number + 1);
  return true;
}

constexpr kyv::Clock kTestClock = {TestNow, TestLocalMonth};

// 2024-01-31 22:59:59 UTC: the last second of January at UTC+1.
constexpr int64_t kLastOfJanuary = 1706741999;

Today At(kyv::MonthCache *cache, int64_t now) {
  g_now = now;
  return kyv::CachedToday(cache, kTestClock);
}

bool Is(Today t, int32_t year, int32_t month) {
  return t.year == year && t.month == month;
}

TEST(CachedToday, ReadsTheMonthOnceWhileItHolds) {
  kyv::MonthCache cache{0};
  g_month_reads = 0;
  EXPECT_TRUE(Is(At(&cache, kLastOfJanuary - 86400 * 20), 2024, 1));
  EXPECT_TRUE(Is(At(&cache, kLastOfJanuary - 3600), 2024, 1));
  EXPECT_TRUE(Is(At(&cache, kLastOfJanuary), 2024, 1));
  EXPECT_EQ(g_month_reads, 1);
}

TEST(CachedToday, SeesTheNewMonthAfterMidnight) {
  kyv::MonthCache cache{0};
  EXPECT_TRUE(Is(At(&cache, kLastOfJanuary), 2024, 1));
  EXPECT_TRUE(Is(At(&cache, kLastOfJanuary + 1), 2024, 2));
  // 29 February 2024, 23:59:59 local, then 1 March.
  const int64_t last_of_february = kLastOfJanuary + 29 * 86400;
  EXPECT_TRUE(Is(At(&cache, last_of_february), 2024, 2));
  EXPECT_TRUE(Is(At(&cache, last_of_february + 1), 2024, 3));
  // New Year.
  const int64_t last_of_year = MonthStart(2025, 1) - 1;
  EXPECT_TRUE(Is(At(&cache, last_of_year), 2024, 12));
  EXPECT_TRUE(Is(At(&cache, last_of_year + 1), 2025, 1));
}

TEST(CachedToday, NoticesAClockSetBack) {
  kyv::MonthCache cache{0};
  EXPECT_TRUE(Is(At(&cache, kLastOfJanuary + 1), 2024, 2));
  EXPECT_TRUE(Is(At(&cache, kLastOfJanuary), 2024, 1));
  EXPECT_TRUE(Is(At(&cache, kLastOfJanuary - 86400 * 400), 2022, 12));
}

TEST(CachedToday, KeepsNoMonthOutsideItsBounds) {
  // A month read that does not hold the moment is answered, not kept.
  kyv::MonthCache cache{0};
  static std::atomic<int> reads{0};
  constexpr kyv::Clock kStale = {[] { return kLastOfJanuary + 86400 * 3; },
                                 [](LocalMonth *month) {
                                   ++reads;
                                   month->today = Today{2024, 1};
                                   month->begins = MonthStart(2024, 1);
                                   month->ends = MonthStart(2024, 2);
                                   return true;
                                 }};
  EXPECT_TRUE(Is(kyv::CachedToday(&cache, kStale), 2024, 1));
  EXPECT_TRUE(Is(kyv::CachedToday(&cache, kStale), 2024, 1));
  EXPECT_EQ(reads, 2);
  // Nor a month whose bounds cannot be told.
  constexpr kyv::Clock kUnbounded = {[] { return int64_t{5}; },
                                     [](LocalMonth *month) {
                                       month->today = Today{1970, 1};
                                       return false;
                                     }};
  EXPECT_TRUE(Is(kyv::CachedToday(&cache, kUnbounded), 1970, 1));
  EXPECT_EQ(cache.load(), 0u);
}

TEST(CachedToday, AnswersMonthsBeyondTheCacheWithoutKeepingThem) {
  // The cache counts months up to 2055; later ones are read every time.
  kyv::MonthCache cache{0};
  const int64_t in_2060 = MonthStart(2060, 3) + 86400;
  g_month_reads = 0;
  EXPECT_TRUE(Is(At(&cache, in_2060), 2060, 3));
  EXPECT_TRUE(Is(At(&cache, in_2060 + 1), 2060, 3));
  EXPECT_EQ(g_month_reads, 2);
  EXPECT_EQ(cache.load(), 0u);
  // The last month that fits is kept.
  EXPECT_TRUE(Is(At(&cache, MonthStart(2055, 4) + 5), 2055, 4));
  EXPECT_TRUE(Is(At(&cache, MonthStart(2055, 4) + 6), 2055, 4));
  EXPECT_EQ(g_month_reads, 3);
}

// Threads read while the clock crosses midnight back and forth: each answer
// is one of the two months, and after the clock stops every thread sees the
// month of its last moment.
TEST(CachedToday, AnyThreadAtAnyMomentGetsAWholeMonth) {
  kyv::MonthCache cache{0};
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  g_now = kLastOfJanuary;
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        const Today today = kyv::CachedToday(&cache, kTestClock);
        if (!Is(today, 2024, 1) && !Is(today, 2024, 2)) ++wrong;
      }
    });
  }
  for (int i = 0; i < 20000; ++i) g_now = kLastOfJanuary + (i % 2);
  stop = true;
  for (auto &reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(Is(At(&cache, kLastOfJanuary + 1), 2024, 2));
  EXPECT_TRUE(Is(At(&cache, kLastOfJanuary), 2024, 1));
}

}  // namespace
