/*
 * Reads the date and zone straight from the C library, as figures to compare with the plug-in's.
 */
#include <time.h>

#include <ctime>

#include "probe_os.h"

namespace kyv_probe {

LocalDate ReadLocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) == nullptr) return {0, 0};
  return {local.tm_year + 1900, local.tm_mon + 1};
}

SystemZone ReadSystemZone() {
  // Sets timezone and daylight, which are read next.
  tzset();
  return {static_cast<int32_t>(timezone), daylight != 0};
}

}  // namespace kyv_probe
