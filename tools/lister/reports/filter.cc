/*
 * Decides which sessions a run keeps and puts that decision in front of a sink. MakeFilter wraps
 * the sink only when KeepsAll finds some condition to test; the wrapper asks Keeps about each
 * session in Take and hands Finish, Fork and Join on to the sink it owns. Keeps tests the
 * direction, then the remotes, then the start time, and the first condition that fails settles it.
 */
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
  // Filters into a fork of what follows it.
  std::unique_ptr<SessionSink> Fork() override {
    // A null from the inner sink is passed on as null, so a filter can be forked only where its
    // sink can.
    std::unique_ptr<SessionSink> fork = sink_->Fork();
    if (!fork) return nullptr;
    return std::make_unique<Filter>(filter_, std::move(fork));
  }
  void Join(SessionSink &fork) override {
    // The cast holds only for a sink made by this class's Fork; its inner sink is in turn a fork
    // of sink_.
    sink_->Join(*static_cast<Filter &>(fork).sink_);
  }

 private:
  SessionFilter filter_;
  std::unique_ptr<SessionSink> sink_;
};

}  // namespace

bool KeepsAll(const SessionFilter &filter) {
  // Every condition that Keeps tests has to be listed here: MakeFilter leaves the wrapper out when
  // this is true, so a condition missing here would be ignored when it is the only one set.
  return !filter.has_since && !filter.has_until && filter.direction == '\0' &&
         filter.remotes.empty();
}

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// FTN domains are names, written in any case: "@FIDONET" is "@fidonet".
bool SameDomain(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

bool RemoteMatches(std::string_view wanted, std::string_view remote) {
  if (remote == wanted) return true;
  const std::size_t at = wanted.find('@');
  // "2:5020/1" stands for "2:5020/1@fidonet", not for "2:5020/10@fidonet".
  if (at == std::string_view::npos) {
    // The size test comes first, so that remote[wanted.size()] is within range.
    return remote.size() > wanted.size() && remote[wanted.size()] == '@' &&
           remote.substr(0, wanted.size()) == wanted;
  }
  // The address before the "@" as it is; the domain in any case.
  return remote.size() == wanted.size() && remote[at] == '@' &&
         remote.substr(0, at) == wanted.substr(0, at) &&
         SameDomain(remote.substr(at), wanted.substr(at));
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
  // The remotes are alternatives, and one match is enough.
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
  // Both bounds are inclusive, and each chooses for itself whether the moment or the reading is
  // compared.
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
