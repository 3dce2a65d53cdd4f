/*
 * Leaves out sessions that an earlier file gave. Keys of the current file gather in current_ and
 * join earlier_ only at StartFile, so a session repeated within one file is kept both times.
 */
#include "lister/reading/overlap.h"

#include <iterator>
#include <utility>

namespace kyv_lister {

SessionKey KeyOf(const Session &session) {
  // Without a start the field counts as 0, so a leftover value cannot make equal sessions differ.
  return {session.has_start, session.has_start ? session.start : 0,
          session.duration,  session.direction,
          session.speed,     std::string(session.remote_name()),
          session.end_first, session.end_second};
}

bool OverlapFilter::SeenBefore(const Session &session) {
  if (earlier_.empty() && !keep_) return false;
  SessionKey key = KeyOf(session);
  if (earlier_.count(key) != 0) return true;
  if (keep_) current_.push_back(std::move(key));
  return false;
}

// Reads only earlier_ and keep_, so threads may call it while Keep adds to current_, but not
// during StartFile.
bool OverlapFilter::SeenBefore(const Session &session,
                               std::vector<SessionKey> *kept) const {
  if (earlier_.empty() && !keep_) return false;
  SessionKey key = KeyOf(session);
  if (earlier_.count(key) != 0) return true;
  if (keep_) kept->push_back(std::move(key));
  return false;
}

void OverlapFilter::Keep(std::vector<SessionKey> kept) {
  if (current_.empty()) {
    current_ = std::move(kept);
    return;
  }
  current_.insert(current_.end(), std::make_move_iterator(kept.begin()),
                  std::make_move_iterator(kept.end()));
}

void OverlapFilter::StartFile(bool last) {
  for (SessionKey &key : current_) earlier_.insert(std::move(key));
  current_.clear();
  keep_ = !last;
}

}  // namespace kyv_lister
