#include "logreading/today.h"

#include "logreading/zone_platform.h"

namespace kyv {
namespace {

static_assert(MonthCache::is_always_lock_free);

// The word: the beginning in seconds (32 bits, up to 2106), the month's
// length in seconds (22 bits, up to 48 days) and the month counted from
// January 1970 (10 bits, up to 2055). A month that does not fit is answered
// but not cached.
constexpr int kLengthShift = 32;
constexpr int kMonthShift = 54;
constexpr uint64_t kLengthLimit = uint64_t{1} << (kMonthShift - kLengthShift);
constexpr uint64_t kMonthLimit = uint64_t{1} << (64 - kMonthShift);
constexpr int64_t kBeginsLimit = int64_t{1} << kLengthShift;
constexpr int32_t kFirstYear = 1970;
constexpr int32_t kMonthsPerYear = 12;

uint64_t Pack(const LocalMonth &month) {
  const int64_t months =
      int64_t{month.today.year - kFirstYear} * kMonthsPerYear +
      (month.today.month - 1);
  const int64_t length = month.ends - month.begins;
  if (month.begins < 0 || month.begins >= kBeginsLimit || length <= 0 ||
      uint64_t(length) >= kLengthLimit || months < 0 ||
      uint64_t(months) >= kMonthLimit) {
    return 0;
  }
  return uint64_t(months) << kMonthShift | uint64_t(length) << kLengthShift |
         uint64_t(month.begins);
}

}  // namespace

Today CachedToday(MonthCache *cache, const Clock &clock) {
  const int64_t now = clock.now();
  // A relaxed load: the word alone carries the month and its bounds. The
  // empty cache (0) holds no moment.
  const uint64_t word = cache->load(std::memory_order_relaxed);
  const auto begins = static_cast<int64_t>(word & 0xFFFFFFFFu);
  const auto length =
      static_cast<int64_t>((word >> kLengthShift) & (kLengthLimit - 1));
  if (now >= begins && now - begins < length) {
    const auto months = static_cast<int32_t>(word >> kMonthShift);
    return Today{kFirstYear + months / kMonthsPerYear,
                 months % kMonthsPerYear + 1};
  }
  LocalMonth month;
  if (!clock.local_month(&month)) return month.today;
  // Only a month that holds now is kept; any other answer is given once and
  // read again next time.
  if (month.begins <= now && now < month.ends) {
    const uint64_t packed = Pack(month);
    if (packed != 0) cache->store(packed, std::memory_order_relaxed);
  }
  return month.today;
}

Today ReadToday() {
  static MonthCache cache{0};
  static constexpr Clock kPlatformClock = {ReadClock, ReadLocalMonth};
  return CachedToday(&cache, kPlatformClock);
}

}  // namespace kyv
