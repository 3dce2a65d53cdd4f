// Today's local year and month, cached with the moments between which it
// holds, so that most calls read only the clock; where the clock costs more
// than the tick count, held for a second of ticks as well, so that most
// calls read only the tick count.
#ifndef KYV_LOGREADING_TODAY_H
#define KYV_LOGREADING_TODAY_H

#include <atomic>
#include <cstdint>

namespace kyv {

// Today's local date, as far as the year of a stamp needs it.
struct Today {
  int32_t year = 0;
  int32_t month = 0;  // 1 to 12
};

// A local month and the moments (seconds since 1970, UTC) it begins and
// ends at; the end is the next month's beginning.
struct LocalMonth {
  Today today;
  int64_t begins = 0;
  int64_t ends = 0;
};

// Where the time comes from: the platform's (clock_platform.h), or a test's.
struct Clock {
  // The current moment, read on every call of CachedToday.
  int64_t (*now)();
  // The local month now; false when it cannot be told.
  bool (*local_month)(LocalMonth *month);
};

// The month last read and its bounds, packed in one word (today.cc), 0 for
// none. One word, so that every thread reads a month and bounds that belong
// together, without a lock.
using MonthCache = std::atomic<uint64_t>;

// Today's year and month at clock.now(). While that moment lies in the
// cached month, the month is answered from the cache; otherwise (a new
// month, a clock set back) it is read again and cached.
Today CachedToday(MonthCache *cache, const Clock &clock);

// Milliseconds from some start, never going back, that run with the clock
// while it is not set: the platform's tick count, or a test's.
using TickCount = uint64_t (*)();

// A month and the tick before which it surely still holds, packed in one
// word (today.cc), 0 for none; with the month cache that is read when the
// tick has passed.
struct HeldMonth {
  std::atomic<uint64_t> until{0};
  MonthCache month{0};
};

// A clock set back or forward is noticed within this many milliseconds.
inline constexpr uint64_t kNoticeTicks = 1000;

// Today's year and month, from the tick count alone while the month is held;
// otherwise CachedToday, after which the month is held for a little less
// than kNoticeTicks, and to some time before the month ends.
Today TickCachedToday(HeldMonth *held, const Clock &clock, TickCount ticks);

}  // namespace kyv

#endif
