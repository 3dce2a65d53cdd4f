/*
 * Splits a time into local calendar fields; false when localtime_r fails.
 */
#include "lister/wall_clock.h"

namespace kyv_lister {

bool LocalTimeFields(int64_t time, std::tm *fields) {
  const auto t = static_cast<std::time_t>(time);
  return localtime_r(&t, fields) != nullptr;
}

}  // namespace kyv_lister
