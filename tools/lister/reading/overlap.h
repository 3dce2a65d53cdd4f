// Rotated copies of a log overlap: the sessions that an earlier file gave
// are left out of the files after it.
#ifndef KYV_TOOLS_LISTER_READING_OVERLAP_H
#define KYV_TOOLS_LISTER_READING_OVERLAP_H

#include <compare>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "lister/common/session.h"

namespace kyv_lister {

// A placed session's fields as one comparable value: two sessions are the
// same when their keys are equal (copies of a log that overlap give the
// same session twice, placed alike).
struct SessionKey {
  bool has_start;
  int64_t start;
  int32_t duration;
  char direction;
  int32_t speed;
  std::string remote;  // the word
  int32_t end_first;
  int32_t end_second;

  auto operator<=>(const SessionKey &) const = default;
};

SessionKey KeyOf(const Session &session);

class OverlapFilter {
 public:
  // True when an earlier file gave this session; else it is kept for the
  // files after this one (when there are any: see StartFile).
  bool SeenBefore(const Session &session);
  // Begins the next file; last says no file follows, so that its sessions
  // need not be kept.
  void StartFile(bool last);

  // As SeenBefore, for a share of the file's sessions taken on a thread of
  // its own (several at once): what is kept goes to *kept, given to Keep in
  // the order of the shares.
  bool SeenBefore(const Session &session, std::vector<SessionKey> *kept) const;
  void Keep(std::vector<SessionKey> kept);

 private:
  std::set<SessionKey> earlier_;
  std::vector<SessionKey> current_;
  bool keep_ = true;
};

}  // namespace kyv_lister

#endif
