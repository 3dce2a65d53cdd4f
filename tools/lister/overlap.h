// Rotated copies of a log overlap: the sessions that an earlier file gave
// are left out of the files after it.
#ifndef KYV_TOOLS_LISTER_OVERLAP_H
#define KYV_TOOLS_LISTER_OVERLAP_H

#include <set>
#include <vector>

#include "lister/session_key.h"

namespace kyv_lister {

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
