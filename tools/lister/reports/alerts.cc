#include "lister/reports/alerts.h"

#include <cinttypes>
#include <utility>

#include "lister/common/calendar.h"
#include "lister/common/formatting.h"
#include "lister/common/spans.h"
#include "lister/reports/filter.h"
#include "lister/reports/links.h"

namespace kyv_lister {
namespace {

constexpr struct {
  const char *name;
  AlertKind kind;
} kAlertNames[] = {
    {"silent", AlertKind::kRemoteSilent},
    {"no-session", AlertKind::kNoSession},
    {"online-day", AlertKind::kOnlineDay},
    {"online-week", AlertKind::kOnlineWeek},
    {"online-month", AlertKind::kOnlineMonth},
};

const char *NameOf(AlertKind kind) {
  for (const auto &entry : kAlertNames) {
    if (entry.kind == kind) return entry.name;
  }
  return "?";
}

bool IsOnline(AlertKind kind) {
  return kind == AlertKind::kOnlineDay || kind == AlertKind::kOnlineWeek ||
         kind == AlertKind::kOnlineMonth;
}

// The key of the day, ISO week or month that holds a day, and its name:
// "2026-12-31", "2026-W53", "2026-12".
int64_t PeriodKey(AlertKind kind, int64_t day) {
  if (kind == AlertKind::kOnlineWeek) return IsoWeekKey(day);
  if (kind == AlertKind::kOnlineMonth) {
    const Date date = DateOfDay(day);
    return date.year * 12 + date.month - 1;
  }
  return day;
}

std::string PeriodName(AlertKind kind, int64_t day) {
  char text[48];
  if (kind == AlertKind::kOnlineWeek) {
    const int64_t key = IsoWeekKey(day);
    std::snprintf(text, sizeof text, "%04" PRId64 "-W%02" PRId64,
                  FloorDivide(key, 100), FloorModulo(key, 100));
    return text;
  }
  return FormatReading(day * kSecondsPerDay)
      .substr(0, kind == AlertKind::kOnlineMonth ? 7 : 10);
}

// What one condition has seen of the sessions.
struct Watch {
  AlertCondition condition;
  LastStart last;      // kRemoteSilent, named: the remote's last start
  int64_t online = 0;  // online kinds: the seconds in now's period
};

class AlertCheck : public SessionSink {
 public:
  AlertCheck(const std::vector<AlertCondition> &conditions, TimeZone zone,
             int64_t now, std::FILE *out, std::size_t *fired)
      : zone_(zone), now_(now), out_(out), fired_(fired) {
    for (const AlertCondition &c : conditions) {
      watches_.push_back(Watch{c, LastStart{}, 0});
      if (c.kind == AlertKind::kRemoteSilent && c.remote.empty()) {
        every_remote_ = true;
      }
      if (IsOnline(c.kind)) has_online_ = true;
    }
  }

  void Take(const Session &session) override {
    if (every_remote_) last_starts_.Add(session);
    if (!session.has_start) return;
    last_.Add(session);
    // In UTC now's periods are known from the start; on the log's own
    // clock only once the latest session has given now's offset.
    const Brief brief{session.start, session.offset, session.duration};
    if (has_online_ && zone_ == TimeZone::kUtc) {
      AddOnline(brief, DayOf(now_));
    } else if (has_online_) {
      held_.push_back(brief);
    }
    for (Watch &w : watches_) {
      if (w.condition.kind == AlertKind::kRemoteSilent &&
          !w.condition.remote.empty() &&
          RemoteMatches(w.condition.remote, session.remote_name())) {
        w.last.Add(session);
      }
    }
  }

  std::unique_ptr<SessionSink> Fork() override {
    std::vector<AlertCondition> conditions;
    for (const Watch &w : watches_) conditions.push_back(w.condition);
    return std::make_unique<AlertCheck>(conditions, zone_, now_, out_, fired_);
  }
  void Join(SessionSink &fork) override {
    auto &later = static_cast<AlertCheck &>(fork);
    last_starts_.Join(later.last_starts_);
    last_.Add(later.last_);
    held_.insert(held_.end(), later.held_.begin(), later.held_.end());
    for (std::size_t i = 0; i < watches_.size(); ++i) {
      watches_[i].last.Add(later.watches_[i].last);
      watches_[i].online += later.watches_[i].online;
    }
  }

  void Finish() override {
    // Now on the listing's clock: the log's own clock is read with the
    // offset of its latest session.
    const WallSeconds now_wall =
        zone_ == TimeZone::kUtc ? now_ : now_ + last_.offset;
    for (const Brief &brief : held_) AddOnline(brief, DayOf(now_wall));
    for (const Watch &w : watches_) Check(w, DayOf(now_wall));
  }

 private:
  // A session's start and duration, for the online periods.
  struct Brief {
    int64_t start;
    int32_t offset;
    int32_t duration;
  };

  // Adds the duration to each online watch whose period of today holds
  // the start; a negative or over-a-day one is counted in none.
  void AddOnline(const Brief &b, int64_t today) {
    if (b.duration < 0 || b.duration > kSecondsPerDay) return;
    const WallSeconds wall =
        zone_ == TimeZone::kUtc ? b.start : b.start + b.offset;
    for (Watch &w : watches_) {
      if (IsOnline(w.condition.kind) &&
          PeriodKey(w.condition.kind, DayOf(wall)) ==
              PeriodKey(w.condition.kind, today)) {
        w.online += b.duration;
      }
    }
  }

  // "last=... for=... limit=..." of a last start, or "last=never".
  std::string Silence(const LastStart &last, int64_t limit) const {
    std::string text = "last=";
    text += last.known ? LastSeenText(last, zone_) +
                             " for=" + FormatSpan(now_ - last.start)
                       : std::string("never");
    return text + " limit=" + FormatSpan(limit);
  }

  void Fire(const std::string &line) {
    std::fprintf(out_, "ALERT %s\n", line.c_str());
    ++*fired_;
  }

  void Check(const Watch &w, int64_t today) {
    const AlertCondition &c = w.condition;
    const std::string kind = NameOf(c.kind);
    switch (c.kind) {
      case AlertKind::kRemoteSilent:
        if (c.remote.empty()) {
          for (const auto &[remote, last] :
               last_starts_.Silent(now_, c.seconds)) {
            Fire(kind + " remote=" + EscapeForText(remote) + " " +
                 Silence(last, c.seconds));
          }
        } else if (!w.last.known || now_ - w.last.start > c.seconds) {
          Fire(kind + " remote=" + EscapeForText(c.remote) + " " +
               Silence(w.last, c.seconds));
        }
        return;
      case AlertKind::kNoSession:
        if (!last_.known || now_ - last_.start > c.seconds) {
          Fire(kind + " " + Silence(last_, c.seconds));
        }
        return;
      case AlertKind::kOnlineDay:
      case AlertKind::kOnlineWeek:
      case AlertKind::kOnlineMonth:
        if (w.online > c.seconds) {
          Fire(kind + " period=" + PeriodName(c.kind, today) + " online=" +
               FormatSpan(w.online) + " limit=" + FormatSpan(c.seconds));
        }
        return;
    }
  }

  TimeZone zone_;
  int64_t now_;
  std::FILE *out_;
  std::size_t *fired_;
  std::vector<Watch> watches_;
  bool every_remote_ = false;  // a silent condition for every remote
  LastStarts last_starts_;     // then each remote's last session
  LastStart last_;             // the latest start of all
  bool has_online_ = false;    // an online condition
  std::vector<Brief> held_;    // on the log's own clock, till the end
};

}  // namespace

bool ParseAlertCondition(std::string_view text, AlertCondition *condition) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = text.substr(0, colon);
  std::string_view rest = text.substr(colon + 1);
  for (const auto &entry : kAlertNames) {
    if (name != entry.name) continue;
    AlertCondition c;
    c.kind = entry.kind;
    // Only a silent remote names one, after the span; an address has
    // colons of its own ("2:5020/1").
    const std::size_t next = rest.find(':');
    if (next != std::string_view::npos) {
      if (c.kind != AlertKind::kRemoteSilent || next + 1 == rest.size()) {
        return false;
      }
      c.remote = std::string(rest.substr(next + 1));
      rest = rest.substr(0, next);
    }
    if (!ParseSpan(rest, &c.seconds)) return false;
    *condition = std::move(c);
    return true;
  }
  return false;
}

std::unique_ptr<SessionSink> MakeAlertCheck(
    const std::vector<AlertCondition> &conditions, TimeZone zone, int64_t now,
    std::FILE *out, std::size_t *fired) {
  return std::make_unique<AlertCheck>(conditions, zone, now, out, fired);
}

}  // namespace kyv_lister
