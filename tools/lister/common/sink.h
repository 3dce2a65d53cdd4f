// Where sessions go: a printer, a filter in front of one, the history. Each
// takes the sessions in the order they are listed, then Finish() once.
#ifndef KYV_TOOLS_LISTER_COMMON_SINK_H
#define KYV_TOOLS_LISTER_COMMON_SINK_H

#include "lister/common/session.h"

namespace kyv_lister {

class SessionSink {
 public:
  virtual ~SessionSink() = default;
  virtual void Take(const Session &session) = 0;
  // After the last session: summaries, totals, the HTML file.
  virtual void Finish() {}
};

}  // namespace kyv_lister

#endif
