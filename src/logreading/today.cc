#include "logreading/today.h"

#include "logreading/zone_platform.h"

namespace kyv {
namespace {

static_assert(MonthCache::is_always_lock_free);

// Bounds from this far on do not fit the cache's 32-bit halves.
constexpr int64_t kUncachedFrom = int64_t{1} << 32;

// The year and month of a day counted from 1970-01-01 (0 or later), in the
// proleptic Gregorian calendar.
Today MonthOfDay(int64_t day) {
  // Counted in 400-year eras from 1 March 0000, so that the leap day comes
  // last in each year.
  constexpr int64_t kDaysPerEra = 146097;
  constexpr int64_t kDaysBefore1970 = 719468;
  const int64_t z = day + kDaysBefore1970;
  const int64_t era = z / kDaysPerEra;
  const int64_t day_of_era = z - era * kDaysPerEra;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 +
                               day_of_era / 36524 - day_of_era / 146096) /
                              365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t march_month = (5 * day_of_year + 2) / 153;  // 0 is March
  const int64_t month = march_month < 10 ? march_month + 3 : march_month - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return Today{static_cast<int32_t>(year), static_cast<int32_t>(month)};
}

// The month between two bounds is the one of their middle: half a month from
// either bound, no zone's offset from UTC reaches into another month.
Today MonthBetween(int64_t begins, int64_t ends) {
  return MonthOfDay((begins + ends) / 2 / int64_t{kSecondsPerDay});
}

}  // namespace

Today CachedToday(MonthCache *cache, const Clock &clock) {
  const int64_t now = clock.now();
  // One word holds both bounds, so a relaxed load sees a pair that one
  // thread stored together; the empty cache (0, 0) holds no moment.
  const uint64_t bounds = cache->load(std::memory_order_relaxed);
  const int64_t begins = static_cast<uint32_t>(bounds);
  const int64_t ends = static_cast<uint32_t>(bounds >> 32);
  if (begins <= now && now < ends) return MonthBetween(begins, ends);
  LocalMonth month;
  if (!clock.local_month(&month)) return month.today;
  // Only a month that holds now, fits the cache and agrees with its bounds
  // is kept; any other answer is given once and read again next time.
  const bool keep =
      month.begins >= 0 && month.begins <= now && now < month.ends &&
      month.ends < kUncachedFrom &&
      MonthBetween(month.begins, month.ends).year == month.today.year &&
      MonthBetween(month.begins, month.ends).month == month.today.month;
  if (keep) {
    cache->store(static_cast<uint64_t>(month.ends) << 32 |
                     static_cast<uint64_t>(month.begins),
                 std::memory_order_relaxed);
  }
  return month.today;
}

Today ReadToday() {
  static MonthCache cache{0};
  static constexpr Clock kPlatformClock = {ReadClock, ReadLocalMonth};
  return CachedToday(&cache, kPlatformClock);
}

}  // namespace kyv
