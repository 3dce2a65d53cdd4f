#include "logreading/today.h"

#include <algorithm>

namespace kyv {
namespace {

static_assert(MonthCache::is_always_lock_free);
static_assert(decltype(HeldMonth::until)::is_always_lock_free);

constexpr int32_t kFirstYear = 1970;
constexpr int32_t kMonthsPerYear = 12;

// Months counted from January 1970, and back.
int64_t MonthNumber(Today today) {
  return int64_t{today.year - kFirstYear} * kMonthsPerYear + (today.month - 1);
}

// A number of 32 bits, which every packed month's fits (asserted below):
// the 32-bit DLL divides it by 12 in one multiplication, a 64-bit one in
// many instructions.
Today MonthOfNumber(uint32_t months) {
  return Today{kFirstYear + static_cast<int32_t>(months / kMonthsPerYear),
               static_cast<int32_t>(months % kMonthsPerYear) + 1};
}

// The month cache's word: the beginning in seconds (32 bits, up to 2106),
// the month's length in seconds (22 bits, up to 48 days) and the month's
// number (10 bits, up to 2055). A month that does not fit is answered but
// not cached.
constexpr int kLengthShift = 32;
constexpr int kMonthShift = 54;
constexpr uint64_t kLengthLimit = uint64_t{1} << (kMonthShift - kLengthShift);
constexpr uint64_t kMonthLimit = uint64_t{1} << (64 - kMonthShift);
constexpr int64_t kBeginsLimit = int64_t{1} << kLengthShift;
static_assert(64 - kMonthShift <= 32, "a month's number fits 32 bits");

uint64_t Pack(const LocalMonth &month) {
  const int64_t months = MonthNumber(month.today);
  const int64_t length = month.ends - month.begins;
  if (month.begins < 0 || month.begins >= kBeginsLimit || length <= 0 ||
      uint64_t(length) >= kLengthLimit || months < 0 ||
      uint64_t(months) >= kMonthLimit) {
    return 0;
  }
  return uint64_t(months) << kMonthShift | uint64_t(length) << kLengthShift |
         uint64_t(month.begins);
}

// Today's month at now, and when it ends if that is known.
struct MonthNow {
  Today today;
  bool bounded = false;  // when not, ends is not known
  int64_t ends = 0;
};

MonthNow MonthAt(MonthCache *cache, const Clock &clock, int64_t now) {
  // A relaxed load: the word alone carries the month and its bounds. The
  // empty cache (0) holds no moment.
  const uint64_t word = cache->load(std::memory_order_relaxed);
  const auto begins = static_cast<int64_t>(word & 0xFFFFFFFFu);
  const auto length =
      static_cast<int64_t>((word >> kLengthShift) & (kLengthLimit - 1));
  if (now >= begins && now - begins < length) {
    return MonthNow{MonthOfNumber(static_cast<uint32_t>(word >> kMonthShift)),
                    true, begins + length};
  }
  LocalMonth month;
  if (!clock.local_month(&month)) return MonthNow{month.today};
  // Only a month that holds now is kept; any other answer is given once and
  // read again next time.
  if (month.begins > now || now >= month.ends) return MonthNow{month.today};
  const uint64_t packed = Pack(month);
  if (packed != 0) cache->store(packed, std::memory_order_relaxed);
  return MonthNow{month.today, true, month.ends};
}

// The held month's word: the tick it is held until (48 bits, some 8900
// years of ticks) and the month's number (16 bits, up to the year 7431).
// The empty word (0) is held until tick 0, so never.
constexpr int kHeldMonthShift = 48;
constexpr uint64_t kUntilLimit = uint64_t{1} << kHeldMonthShift;
constexpr uint64_t kHeldMonthLimit = uint64_t{1} << (64 - kHeldMonthShift);
static_assert(64 - kHeldMonthShift <= 32, "a held month's number fits 32 bits");
constexpr int64_t kTicksPerSecond = 1000;
// How far the tick count may lag the time it stands for: Windows counts in
// steps of up to 16 ms, and Wine sets its count about every 16 ms. A month
// is held that much less, so that a change is still noticed in time.
constexpr int64_t kTickLag = 100;
constexpr uint64_t kHoldTicks = kNoticeTicks - kTickLag;

// How many ticks from the one read before the clock the month surely holds:
// the clock's whole second now may lie up to a second behind the moment.
uint64_t TicksLeft(int64_t now, int64_t ends) {
  const int64_t seconds_left = ends - now - 1;
  if (seconds_left <= 0) return 0;
  if (seconds_left > int64_t{kHoldTicks} / kTicksPerSecond + 1) {
    return kHoldTicks;
  }
  const int64_t ticks_left = seconds_left * kTicksPerSecond - kTickLag;
  return ticks_left > 0 ? std::min(uint64_t(ticks_left), kHoldTicks) : 0;
}

}  // namespace

Today CachedToday(MonthCache *cache, const Clock &clock) {
  return MonthAt(cache, clock, clock.now()).today;
}

Today TickCachedToday(HeldMonth *held, const Clock &clock, TickCount ticks) {
  // The tick is read before the clock, so the month is held from a tick no
  // later than the clock's moment. A thread whose tick is older than that
  // was still in its call when the word was stored, and may take it too.
  const uint64_t tick = ticks();
  const uint64_t word = held->until.load(std::memory_order_relaxed);
  if (tick < (word & (kUntilLimit - 1))) {
    return MonthOfNumber(static_cast<uint32_t>(word >> kHeldMonthShift));
  }
  const int64_t now = clock.now();
  const MonthNow month = MonthAt(&held->month, clock, now);
  if (!month.bounded) return month.today;
  const uint64_t left = TicksLeft(now, month.ends);
  const int64_t number = MonthNumber(month.today);
  if (left != 0 && tick < kUntilLimit - left && number >= 0 &&
      uint64_t(number) < kHeldMonthLimit) {
    held->until.store(uint64_t(number) << kHeldMonthShift | (tick + left),
                      std::memory_order_relaxed);
  }
  return month.today;
}

}  // namespace kyv
