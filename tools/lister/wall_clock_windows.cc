/*
 * Splits a time into local calendar fields; localtime_s returns 0 on success.
 */
#include "lister/wall_clock.h"

namespace kyv_lister {

bool LocalTimeFields(int64_t time, std::tm *fields) {
  const auto t = static_cast<std::time_t>(time);
  return localtime_s(fields, &t) == 0;
}

}  // namespace kyv_lister
