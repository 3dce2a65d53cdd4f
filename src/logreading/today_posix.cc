// The C library's clock costs about as much as a tick count would: the month
// is cached with its bounds alone.
#include "logreading/today.h"
#include "logreading/zone_platform.h"

namespace kyv {

Today ReadToday() {
  static MonthCache cache{0};
  static constexpr Clock kPlatformClock = {ReadCurrentMoment, ReadLocalMonth};
  return CachedToday(&cache, kPlatformClock);
}

}  // namespace kyv
