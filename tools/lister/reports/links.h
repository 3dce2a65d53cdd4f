// The links: each remote with its first and last session, the days since
// the last one, its calls each way, its time online and its mean speed, so
// that a link that stopped calling shows. The table is kept compactly (a
// log may name millions of remotes) and sorted once, by the last session.
#ifndef KYV_TOOLS_LISTER_REPORTS_LINKS_H
#define KYV_TOOLS_LISTER_REPORTS_LINKS_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lister/common/remote_table.h"
#include "lister/common/session.h"
#include "lister/common/settings.h"
#include "lister/common/sink.h"
#include "lister/common/start_span.h"
#include "lister/common/wall_clock.h"

namespace kyv_lister {

// The figures of one remote; its span is of UTC starts.
struct LinkFigures : StartSpan {
  uint64_t incoming = 0;
  uint64_t outgoing = 0;
  // The durations from 0 to 24 hours, as the totals count them.
  int64_t online_seconds = 0;
  int64_t speed_total = 0;

  void Add(const Session &session);
  // The figures of later sessions of the same remote.
  void Add(const LinkFigures &later);
  uint64_t sessions() const { return incoming + outgoing; }
  int64_t MeanSpeed() const;  // rounded; 0 for no session
  // Whole days from the last start to now, rounded down.
  // REQUIRES: has_start.
  int64_t DaysSinceLast(int64_t now) const;
};

class Links {
 public:
  void Add(const Session &session) {
    table_[session.remote_name()].Add(session);
  }
  // Adds the remotes of other, which took the sessions after these.
  void Join(const Links &other) {
    other.table_.ForEach(
        [this](std::string_view remote, const LinkFigures &figures) {
          table_[remote].Add(figures);
        });
  }
  // Each remote, the one silent longest first (equal last starts by name),
  // then those without a start time, by name.
  void ForEachRow(const std::function<void(std::string_view,
                                           const LinkFigures &)> &fn) const;
  const LinkFigures *Find(std::string_view remote) const {
    return table_.Find(remote);
  }
  std::size_t size() const { return table_.size(); }

 private:
  RemoteTable<LinkFigures> table_;
};

// Whether a remote's last session is older than silent_for at now: one
// without a start time is never counted as silent.
bool SilentFor(const LinkFigures &figures, int64_t now, int64_t silent_for);

// A remote's latest start alone, and the offset its stamp was read with:
// what the HTML report, the alerts and the metrics keep of each remote.
struct LastStart {
  bool known = false;  // false: none of its sessions has a start time
  int32_t offset = 0;
  int64_t start = 0;  // UTC

  void Add(const Session &session);
  // The latest start of later sessions.
  void Add(const LastStart &later);
};

// Each remote's latest start, compactly (some 50 bytes a remote).
class LastStarts {
 public:
  void Add(const Session &session) {
    table_[session.remote_name()].Add(session);
  }
  const LastStart *Find(std::string_view remote) const {
    return table_.Find(remote);
  }
  // Adds the remotes of other, which took the sessions after these.
  void Join(const LastStarts &other) {
    other.table_.ForEach(
        [this](std::string_view remote, const LastStart &last) {
          table_[remote].Add(last);
        });
  }
  // Calls fn(remote, last) in the order the remotes came.
  template <typename Fn>
  void ForEach(Fn fn) const {
    table_.ForEach(fn);
  }
  // The remotes whose latest start is more than silent_for before now, the
  // longest silent first (equal starts by name), as --links orders them.
  std::vector<std::pair<std::string_view, LastStart>> Silent(
      int64_t now, int64_t silent_for) const;

 private:
  RemoteTable<LastStart> table_;
};

// One line per remote instead of the sessions: a table, CSV or JSON lines,
// its starts on the zone's clock. now: the run's moment, UTC. silent_for:
// only the remotes silent for longer (seconds), or 0 for all.
std::unique_ptr<SessionSink> MakeLinksReport(Format format, TimeZone zone,
                                             int64_t now, int64_t silent_for,
                                             std::FILE *out);

// The HTML report's "gone quiet" list: the remotes silent for longer than
// silent_for at now, the most recently silent first, at most max of them
// and a line for the rest; empty when none is.
std::string GoneQuietHtml(const LastStarts &starts, TimeZone zone, int64_t now,
                          int64_t silent_for, std::size_t max);

// A start on the zone's clock as the listing writes it, or "-" when none
// is known.
std::string LastSeenText(const LastStart &last, TimeZone zone);

}  // namespace kyv_lister

#endif
