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

// The month of the moment now at UTC+1, from 2000 on.
void MonthAtMoment(int64_t now, LocalMonth *month) {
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
}

bool TestLocalMonth(LocalMonth *month) {
  ++g_month_reads;
  MonthAtMoment(g_now.load(), month);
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

// --- The month held on the tick count ---

// The ticking test clock: a moment in milliseconds, of which the clock gives
// the whole second, and a tick count that runs with the moment but goes on
// when the clock is set. The count moves in steps of g_tick_step ms, as
// Windows' does in steps of about 16 ms, and so lags up to a step behind.
std::atomic<int64_t> g_moment_ms{0};
std::atomic<uint64_t> g_ticks{0};
std::atomic<uint64_t> g_tick_step{1};
std::atomic<int> g_clock_reads{0};

int64_t TickedNow() {
  ++g_clock_reads;
  return g_moment_ms.load() / 1000;
}

uint64_t TestTicks() {
  const uint64_t ticks = g_ticks.load();
  return ticks - ticks % g_tick_step.load();
}

bool TickedLocalMonth(LocalMonth *month) {
  ++g_month_reads;
  MonthAtMoment(g_moment_ms.load() / 1000, month);
  return true;
}

constexpr kyv::Clock kTickedClock = {TickedNow, TickedLocalMonth};

// The first millisecond of February 2024 at UTC+1.
constexpr int64_t kFebruaryMs = (kLastOfJanuary + 1) * 1000;
// The ticks of a system up for a few days.
constexpr uint64_t kUpTicks = 345678901;

class HeldMonthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ticks = kUpTicks;
    g_tick_step = 1;
    g_clock_reads = 0;
    g_month_reads = 0;
  }
  // The moment and the tick count move on together.
  static void Pass(int64_t ms) {
    g_moment_ms += ms;
    g_ticks += uint64_t(ms);
  }
  Today Call() { return kyv::TickCachedToday(&held_, kTickedClock, TestTicks); }
  kyv::HeldMonth held_;
};

TEST_F(HeldMonthTest, ReadsTheClockAboutOnceASecond) {
  g_moment_ms = kFebruaryMs - 86400 * 1000 * 10;
  for (int ms = 0; ms < 10000; ++ms, Pass(1)) {
    ASSERT_TRUE(Is(Call(), 2024, 1)) << ms;
  }
  // At least once a second, at most once every 900 ms; the month is read
  // once and kept with its bounds.
  EXPECT_GE(g_clock_reads, 10);
  EXPECT_LE(g_clock_reads, 12);
  EXPECT_EQ(g_month_reads, 1);
}

// Every millisecond from three seconds before the month's end to two after,
// with the ticks moving by 1 or 16 ms and the holds falling at various
// points of the second.
TEST_F(HeldMonthTest, SeesTheNewMonthFromItsFirstMillisecond) {
  struct Case {
    uint64_t tick_step;
    int64_t start_in_second;
  } const cases[] = {{1, 0}, {1, 1}, {1, 337}, {1, 999}, {16, 0}, {16, 500}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "step " << c.tick_step << ", start " << c.start_in_second);
    held_.until = 0;
    held_.month = 0;
    g_tick_step = c.tick_step;
    g_moment_ms = kFebruaryMs - 3000 + c.start_in_second;
    while (g_moment_ms < kFebruaryMs + 2000) {
      const bool january = g_moment_ms < kFebruaryMs;
      ASSERT_TRUE(Is(Call(), 2024, january ? 1 : 2))
          << "at " << g_moment_ms - kFebruaryMs << " ms";
      Pass(1);
    }
  }
}

// The clock set back to the month before, or forward to the month after, at
// some point of a hold: from a second later on, every call sees it.
TEST_F(HeldMonthTest, NoticesTheClockSetWithinASecond) {
  struct Case {
    const char *name;
    int64_t from_ms;
    int64_t to_ms;
    int32_t month_after;
  } const sets[] = {
      {"back", kFebruaryMs + 5000, kFebruaryMs - 86400 * 1000, 1},
      {"forward", kFebruaryMs - 86400 * 1000 * 15, kFebruaryMs + 86400 * 1000,
       2},
  };
  for (const Case &set : sets) {
    for (const uint64_t step : {1, 16}) {
      for (const int64_t into_hold : {0, 1, 450, 899}) {
        SCOPED_TRACE(testing::Message() << set.name << ", step " << step << ", "
                                        << into_hold << " ms in");
        held_.until = 0;
        held_.month = 0;
        g_tick_step = step;
        g_moment_ms = set.from_ms;
        ASSERT_TRUE(Is(Call(), 2024, 3 - set.month_after));
        Pass(into_hold);
        g_moment_ms = set.to_ms;
        for (int ms = 0; ms < 2000; ++ms, Pass(1)) {
          const Today today = Call();
          if (ms >= int(kyv::kNoticeTicks)) {
            ASSERT_TRUE(Is(today, 2024, set.month_after)) << ms << " ms after";
          }
        }
      }
    }
  }
}

TEST_F(HeldMonthTest, HoldsNoMonthWithoutBounds) {
  constexpr kyv::Clock kUnbounded = {TickedNow, [](LocalMonth *month) {
                                       ++g_month_reads;
                                       month->today = Today{2024, 5};
                                       return false;
                                     }};
  for (int i = 0; i < 3; ++i, Pass(1)) {
    EXPECT_TRUE(
        Is(kyv::TickCachedToday(&held_, kUnbounded, TestTicks), 2024, 5));
  }
  EXPECT_EQ(g_month_reads, 3);
  EXPECT_EQ(held_.until.load(), 0u);
}

// Readers call while the moment crosses the month's end a millisecond at a
// time, each step waiting for the readers to call. A call that ended before
// the end sees January, one that began after it February.
TEST_F(HeldMonthTest, AnyThreadAtAnyMomentGetsTheMonthOfItsCall) {
  constexpr int kReaders = 4;
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<int64_t> calls{0};
  g_moment_ms = kFebruaryMs - 1500;
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        const int64_t before = g_moment_ms.load();
        const Today today = Call();
        const int64_t after = g_moment_ms.load();
        if (after < kFebruaryMs && !Is(today, 2024, 1)) ++wrong;
        if (before >= kFebruaryMs && !Is(today, 2024, 2)) ++wrong;
        ++calls;
      }
    });
  }
  for (int ms = 0; ms < 3000; ++ms) {
    const int64_t seen = calls.load();
    while (calls.load() < seen + kReaders) std::this_thread::yield();
    Pass(1);
  }
  stop = true;
  for (auto &reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
