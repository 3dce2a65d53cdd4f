// The library's clock as its answers show it: its standard offset and, hour
// by hour, whether its daylight rule applied.
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "lister/reading/years.h"

namespace kyv_lister {
namespace {

constexpr int64_t kSecondsPerHour = 3600;
// The daylight rule of the library takes off one hour.
constexpr int32_t kDaylightShift = 3600;

enum HourState : uint8_t { kNotAsked, kStandard, kDaylight, kNeither };

}  // namespace

int64_t UnwrapNear(LogTime time, int64_t reference) {
  const uint32_t ahead =
      uint32_t(time) - static_cast<uint32_t>(uint64_t(reference));
  return reference + int64_t{static_cast<int32_t>(ahead)};
}

LibraryClock::LibraryClock(GetDateTimeFunction get_date_time, int64_t now)
    : get_date_time_(get_date_time), now_(now) {
  // The stamp's month is never later than today's, so the library puts it
  // in its current year; its daylight rule spares January.
  const int64_t year_start = UnwrapNear(TimeOfStamp(0), now);
  current_year_ = DateOfDay(DayOf(year_start + kSecondsPerDay)).year;
  standard_offset_ = static_cast<int32_t>(
      DaysFromCivil(current_year_, 1, 1) * kSecondsPerDay - year_start);
  // The library's years are its current one and the one before; a followed
  // log may go on into the next.
  first_hour_ = DaysFromCivil(current_year_ - 1, 1, 1) * 24;
  hour_count_ =
      std::size_t(DaysFromCivil(current_year_ + 2, 1, 1) * 24 - first_hour_);
  hours_ = std::make_unique<std::atomic<uint8_t>[]>(hour_count_);
  for (std::size_t i = 0; i < hour_count_; ++i) {
    hours_[i].store(kNotAsked, std::memory_order_relaxed);
  }
}

LogTime LibraryClock::TimeOfStamp(WallSeconds wall) {
  const std::string stamp = StampText(wall);
  // A line feed before the stamp and a blank after it: a stamped line, its
  // first character handed over.
  char line[32] = {};
  std::snprintf(line, sizeof line, "\n%s \r\n", stamp.c_str());
  const std::lock_guard<std::mutex> asking(library_);
  calls_.fetch_add(1, std::memory_order_relaxed);
  return get_date_time_(line + 1);
}

bool LibraryClock::InDaylight(WallSeconds std_wall, LogTime time) {
  // The rule switches on the hour, so one hour's stamps all fall alike.
  const int64_t hour = FloorDivide(std_wall, kSecondsPerHour) - first_hour_;
  const bool cached = hour >= 0 && std::size_t(hour) < hour_count_;
  uint8_t state =
      cached ? hours_[std::size_t(hour)].load(std::memory_order_relaxed)
             : uint8_t{kNotAsked};
  if (state == kNotAsked) {
    state = TimeOfStamp(std_wall) == time                    ? kStandard
            : TimeOfStamp(std_wall + kDaylightShift) == time ? kDaylight
                                                             : kNeither;
    if (cached) {
      hours_[std::size_t(hour)].store(state, std::memory_order_relaxed);
    }
  }
  return state == kDaylight;
}

StampReading LibraryClock::Read(LogTime time) {
  const WallSeconds std_wall = UnwrapNear(time, now_) + standard_offset_;
  const int32_t shift = InDaylight(std_wall, time) ? kDaylightShift : 0;
  return {std_wall + shift, standard_offset_ + shift};
}

StampReading LibraryClock::StampOf(int64_t utc) {
  for (const int32_t shift : {0, kDaylightShift}) {
    const int32_t offset = standard_offset_ + shift;
    const WallSeconds wall = utc + offset;
    // The library puts the stamp in a year of its own; its daylight hours
    // are that year's, as they are for a stamp placed from a log.
    const LogTime time = TimeOfStamp(wall);
    if (time == 0) continue;
    const StampReading read = Read(time);
    if (read.offset == offset &&
        InYear(read.wall, DateOfDay(DayOf(wall)).year) == wall) {
      return {wall, offset};
    }
  }
  return {utc + standard_offset_, standard_offset_};
}

}  // namespace kyv_lister
