// Rotated copies of a log overlap: the sessions that an earlier file gave
// are left out of the files after it.
#ifndef KYV_TOOLS_LISTER_READING_OVERLAP_H
#define KYV_TOOLS_LISTER_READING_OVERLAP_H

#include <compare>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Kyv_Quenrix.h"

namespace kyv_lister {

// A record's fields as one comparable value: two records are the same
// session when their keys are equal (copies of a log that overlap give the
// same record twice).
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

SessionKey KeyOf(const SessionRecord &record);

class OverlapFilter {
 public:
  // True when an earlier file gave this record; else it is kept for the
  // files after this one (when there are any: see StartFile).
  bool SeenBefore(const SessionRecord &record);
  // Begins the next file; last says no file follows, so that its records
  // need not be kept.
  void StartFile(bool last);

 private:
  std::set<SessionKey> earlier_;
  std::vector<SessionKey> current_;
  bool keep_ = true;
};

}  // namespace kyv_lister

#endif
