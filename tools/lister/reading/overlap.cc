#include "lister/reading/overlap.h"

#include <utility>

namespace kyv_lister {

SessionKey KeyOf(const SessionRecord &record) {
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

bool OverlapFilter::SeenBefore(const SessionRecord &record) {
  if (earlier_.empty() && !keep_) return false;
  SessionKey key = KeyOf(record);
  if (earlier_.count(key) != 0) return true;
  if (keep_) current_.push_back(std::move(key));
  return false;
}

void OverlapFilter::StartFile(bool last) {
  for (SessionKey &key : current_) earlier_.insert(std::move(key));
  current_.clear();
  keep_ = !last;
}

}  // namespace kyv_lister
