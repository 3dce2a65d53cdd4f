// A session record's fields as one comparable value: two records are the
// same session when their keys are equal (copies of a log that overlap give
// the same record twice).
#ifndef KYV_TOOLS_LISTER_SESSION_KEY_H
#define KYV_TOOLS_LISTER_SESSION_KEY_H

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Kyv_Quenrix.h"

namespace kyv_lister {

struct SessionKey {
  LogTime start_time;
  int32_t duration;
  char direction;
  int32_t connect_speed;
  std::string remote;  // the Remote field's bytes, up to its terminator
  int32_t end_first_number;
  int32_t end_second_number;

  auto operator<=>(const SessionKey &) const = default;
};

inline SessionKey KeyOf(const SessionRecord &record) {
  std::size_t n = 0;
  while (n < sizeof record.Remote && record.Remote[n] != '\0') ++n;
  return {record.StartTime,
          record.Duration,
          record.Direction,
          record.ConnectSpeed,
          std::string(record.Remote, n),
          record.EndFirstNumber,
          record.EndSecondNumber};
}

}  // namespace kyv_lister

#endif
