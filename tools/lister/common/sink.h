// Where sessions go: a printer, a filter in front of one, the history. Each
// takes the sessions in the order they are listed, then Finish() once.
#ifndef KYV_TOOLS_LISTER_COMMON_SINK_H
#define KYV_TOOLS_LISTER_COMMON_SINK_H

#include <memory>

#include "lister/common/session.h"

namespace kyv_lister {

class SessionSink {
 public:
  virtual ~SessionSink() = default;
  virtual void Take(const Session &session) = 0;
  // After the last session: summaries, totals, the HTML file.
  virtual void Finish() {}

  // A large log's sessions may be taken in shares on several threads: a
  // fork takes one share (on a thread of its own, sharing nothing that
  // changes with this sink or another fork), and Join then adds what it
  // took to this sink, the forks joined in the order of their shares, so
  // that the result is what taking the shares here in that order gives.
  // Fork() is null when this sink must take every session itself; it and
  // Join are called on this sink's own thread, a fork's Finish() never.
  virtual std::unique_ptr<SessionSink> Fork() { return nullptr; }
  // REQUIRES: fork came from this sink's Fork() and took its share.
  virtual void Join(SessionSink & /*fork*/) {}
};

}  // namespace kyv_lister

#endif
