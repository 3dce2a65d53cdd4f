#include "lister/reports/filter.h"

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
         filter.remotes.empty();
}

bool RemoteMatches(std::string_view wanted, std::string_view remote) {
  if (remote == wanted) return true;
  // "2:5020/1" stands for "2:5020/1@fidonet", not for "2:5020/10@fidonet".
  return wanted.find('@') == std::string_view::npos &&
         remote.size() > wanted.size() && remote[wanted.size()] == '@' &&
         remote.substr(0, wanted.size()) == wanted;
}

namespace {

// The start as a bound compares it: its moment, or its reading.
int64_t StartFor(const DateBound &bound, const Session &session,
                 TimeZone zone) {
  return bound.instant ? session.start : StartReading(session, zone);
}

}  // namespace

bool Keeps(const SessionFilter &filter, const Session &session) {
  if (filter.direction != '\0' && session.direction != filter.direction) {
    return false;
  }
  if (!filter.remotes.empty()) {
    bool any = false;
    for (const std::string &wanted : filter.remotes) {
      if (RemoteMatches(wanted, session.remote_name())) {
        any = true;
        break;
      }
    }
    if (!any) return false;
  }
  if (!filter.has_since && !filter.has_until) return true;
  if (!session.has_start) return false;
  return (!filter.has_since || StartFor(filter.since, session, filter.zone) >=
                                   filter.since.seconds) &&
         (!filter.has_until ||
          StartFor(filter.until, session, filter.zone) <= filter.until.seconds);
}

std::unique_ptr<SessionSink> MakeFilter(const SessionFilter &filter,
                                        std::unique_ptr<SessionSink> sink) {
  if (KeepsAll(filter)) return sink;
  return std::make_unique<Filter>(filter, std::move(sink));
}

}  // namespace kyv_lister
