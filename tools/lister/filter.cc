/*
 * Passes on to a sink only the sessions that match a direction, a remote and a range of start
 * times. MakeFilter puts a Filter before the sink, and its Take asks Keeps about each session;
 * with no condition set, the sink is returned unwrapped.
 */
#include "lister/filter.h"

#include <utility>

namespace kyv_lister {
namespace {

class Filter : public SessionSink {
 public:
  Filter(const SessionFilter &filter, std::unique_ptr<SessionSink> sink)
      : filter_(filter), sink_(std::move(sink)) {}
  void Take(const Session &session) override {
    if (Keeps(filter_, session)) sink_->Take(session);
  }
  void Finish() override { sink_->Finish(); }

 private:
  SessionFilter filter_;
  std::unique_ptr<SessionSink> sink_;
};

}  // namespace

bool KeepsAll(const SessionFilter &filter) {
  return !filter.has_since && !filter.has_until && filter.direction == '\0' &&
         !filter.has_remote;
}

bool Keeps(const SessionFilter &filter, const Session &session) {
  if (filter.direction != '\0' && session.direction != filter.direction) {
    return false;
  }
  if (filter.has_remote && session.remote_name() != filter.remote) {
    return false;
  }
  // Must come before the has_start test, so that a session without a start passes when no date
  // bound is set.
  if (!filter.has_since && !filter.has_until) return true;
  if (!session.has_start) return false;
  const WallSeconds start = StartReading(session, filter.zone);
  // Both bounds are inclusive: with since 100 and until 200, readings 100 and 200 are kept and 201
  // is not.
  return (!filter.has_since || start >= filter.since) &&
         (!filter.has_until || start <= filter.until);
}

std::unique_ptr<SessionSink> MakeFilter(const SessionFilter &filter,
                                        std::unique_ptr<SessionSink> sink) {
  if (KeepsAll(filter)) return sink;
  return std::make_unique<Filter>(filter, std::move(sink));
}

}  // namespace kyv_lister
