// What the year of a stamp needs from the operating system: the current
// moment, the local month, and today read with them. One implementation per
// platform: clock_windows.cc, clock_posix.cc.
#ifndef KYV_LOGREADING_CLOCK_PLATFORM_H
#define KYV_LOGREADING_CLOCK_PLATFORM_H

#include <cstdint>

#include "logreading/today.h"

namespace kyv {

// The current moment, seconds since 1970 (UTC), read by ReadToday whenever
// the month it has may have ended. Safe to call from several threads at once.
int64_t ReadCurrentMoment();

// Today's local year and month, read afresh, and the moments its month
// begins and ends. False, with today still set, when the bounds cannot be
// told. Safe to call from several threads at once.
bool ReadLocalMonth(LocalMonth *month);

// Today with the platform's clock and the library's own cache: CachedToday
// where the clock is cheap, TickCachedToday where it is not.
Today ReadToday();

}  // namespace kyv

#endif
