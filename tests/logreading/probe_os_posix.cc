/*
 * Reads the local date and zone through the C library; both readers take the current time afresh.
 */
#include <time.h>

#include <ctime>
#include <initializer_list>

#include "probe_os.h"

namespace kyv_probe {

LocalDate ReadLocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) == nullptr) return {0, 0};
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 become 2024 and 3.
  return {local.tm_year + 1900, local.tm_mon + 1};
}

// Daylight time when 1 January or 1 July of this year has it.
SystemZone ReadSystemZone() {
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm today;
  bool daylight_time = false;
  if (localtime_r(&now, &today) != nullptr) {
    // January and July cover summer time in either hemisphere.
    for (int month : {0, 6}) {
      std::tm day{};
      day.tm_year = today.tm_year;
      day.tm_mon = month;
      day.tm_mday = 1;
      day.tm_hour = 12;
      // With -1, mktime works out whether daylight time applies and writes the answer back to
      // tm_isdst.
      day.tm_isdst = -1;
      std::mktime(&day);
      daylight_time = daylight_time || day.tm_isdst > 0;
    }
  }
  return {static_cast<int32_t>(timezone), daylight_time};
}

}  // namespace kyv_probe
