// Windows' clock (under Wine a call of some 90 ns) costs many times its tick
// count (under 2 ns): the month is held on the tick count.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "logreading/today.h"
#include "logreading/zone_platform.h"

namespace kyv {
namespace {

// Milliseconds since the system started, sleep included; never wraps.
uint64_t ReadTickCount() { return GetTickCount64(); }

}  // namespace

Today ReadToday() {
  static HeldMonth held;
  static constexpr Clock kPlatformClock = {ReadCurrentMoment, ReadLocalMonth};
  return TickCachedToday(&held, kPlatformClock, ReadTickCount);
}

}  // namespace kyv
