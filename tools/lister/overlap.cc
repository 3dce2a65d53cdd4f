/*
 * Drops sessions that an earlier file already gave, by comparing their keys.
 */
#include "lister/overlap.h"

#include <utility>

namespace kyv_lister {

bool OverlapFilter::SeenBefore(const SessionRecord &record) {
  if (earlier_.empty() && !keep_) return false;
  SessionKey key = KeyOf(record);
  if (earlier_.count(key) != 0) return true;
  // Kept apart from earlier_, so repeats within one file still pass.
  if (keep_) current_.push_back(std::move(key));
  return false;
}

void OverlapFilter::StartFile(bool last) {
  for (SessionKey &key : current_) earlier_.insert(std::move(key));
  current_.clear();
  keep_ = !last;
}

}  // namespace kyv_lister
