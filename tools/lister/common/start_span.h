// The earliest and the latest start of some sessions, each with the offset
// its stamp was read with: what a report says they span.
#ifndef KYV_TOOLS_LISTER_COMMON_START_SPAN_H
#define KYV_TOOLS_LISTER_COMMON_START_SPAN_H

#include <cstdint>

namespace kyv_lister {

struct StartSpan {
  bool has_start = false;  // false: no session had a start time
  int64_t first = 0;
  int64_t last = 0;
  int32_t first_offset = 0;
  int32_t last_offset = 0;

  // A session's start, taken after those before: an equal start keeps the
  // earlier one's offset.
  void AddStart(int64_t start, int32_t offset) {
    if (!has_start || start < first) {
      first = start;
      first_offset = offset;
    }
    if (!has_start || start > last) {
      last = start;
      last_offset = offset;
    }
    has_start = true;
  }
  // The span of the sessions after these.
  void AddSpan(const StartSpan &later) {
    if (!later.has_start) return;
    AddStart(later.first, later.first_offset);
    AddStart(later.last, later.last_offset);
  }
};

}  // namespace kyv_lister

#endif
