#include "lister/reports/links.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <vector>

#include "lister/common/calendar.h"
#include "lister/common/formatting.h"
#include "lister/common/spans.h"
#include "lister/reports/html_text.h"

namespace kyv_lister {
namespace {

struct LinkRef {
  std::string_view remote;
  const LinkFigures *figures;
};

// A remote's start on the zone's clock, as the listing writes it.
std::string SeenText(int64_t start, int32_t offset, TimeZone zone) {
  return FormatWall(zone == TimeZone::kUtc ? start : start + offset, offset,
                    zone);
}

class LinksReport : public SessionSink {
 public:
  LinksReport(Format format, TimeZone zone, int64_t now, int64_t silent_for,
              std::FILE *out)
      : format_(format),
        zone_(zone),
        now_(now),
        silent_for_(silent_for),
        out_(out) {}
  void Take(const Session &session) override { links_.Add(session); }
  std::unique_ptr<SessionSink> Fork() override {
    return std::make_unique<LinksReport>(format_, zone_, now_, silent_for_,
                                         out_);
  }
  void Join(SessionSink &fork) override {
    links_.Join(static_cast<LinksReport &>(fork).links_);
  }
  void Finish() override {
    switch (format_) {
      case Format::kCsv:
        WriteCsv();
        return;
      case Format::kJson:
        WriteJson();
        return;
      case Format::kText:
        break;
    }
    WriteTable();
  }

 private:
  bool Shown(const LinkFigures &f) const {
    return silent_for_ == 0 || SilentFor(f, now_, silent_for_);
  }

  void WriteCsv() {
    std::fputs(
        "remote,first_seen,last_seen,days_since_last,sessions,incoming,"
        "outgoing,online_seconds,mean_speed\n",
        out_);
    links_.ForEachRow([&](std::string_view remote, const LinkFigures &f) {
      if (!Shown(f)) return;
      const std::string first =
          f.has_start ? Seen(f.first, f.first_offset) : "";
      const std::string last = f.has_start ? Seen(f.last, f.last_offset) : "";
      const std::string days =
          f.has_start ? std::to_string(f.DaysSinceLast(now_)) : "";
      std::fprintf(out_,
                   "%s,%s,%s,%s,%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRId64
                   ",%" PRId64 "\n",
                   QuoteForCsv(remote).c_str(), first.c_str(), last.c_str(),
                   days.c_str(), f.sessions(), f.incoming, f.outgoing,
                   f.online_seconds, f.MeanSpeed());
    });
  }

  void WriteJson() {
    links_.ForEachRow([&](std::string_view remote, const LinkFigures &f) {
      if (!Shown(f)) return;
      const std::string first =
          f.has_start ? QuoteForJson(Seen(f.first, f.first_offset)) : "null";
      const std::string last =
          f.has_start ? QuoteForJson(Seen(f.last, f.last_offset)) : "null";
      const std::string days =
          f.has_start ? std::to_string(f.DaysSinceLast(now_)) : "null";
      std::fprintf(out_,
                   "{\"remote\":%s,\"first_seen\":%s,\"last_seen\":%s,"
                   "\"days_since_last\":%s,\"sessions\":%" PRIu64
                   ",\"incoming\":%" PRIu64 ",\"outgoing\":%" PRIu64
                   ",\"online_seconds\":%" PRId64 ",\"mean_speed\":%" PRId64
                   "}\n",
                   QuoteForJson(remote).c_str(), first.c_str(), last.c_str(),
                   days.c_str(), f.sessions(), f.incoming, f.outgoing,
                   f.online_seconds, f.MeanSpeed());
    });
  }

  // The rows twice: once for the widest name, once to write.
  void WriteTable() {
    std::size_t width = 6;  // "Remote"
    std::size_t shown = 0;
    links_.ForEachRow([&](std::string_view remote, const LinkFigures &f) {
      if (!Shown(f)) return;
      width = std::max(width, ShownLength(EscapeForText(remote)));
      ++shown;
    });
    const int w = int(width);
    // "2026-01-08T08:00:02Z" or "2026-01-08T09:00:02+01:00"
    const int seen = zone_ == TimeZone::kUtc ? 20 : 25;
    std::fprintf(out_, "%-*s  %-*s  %-*s  %10s  %8s  %6s  %6s  %10s  %10s\n", w,
                 "Remote", seen, "First seen", seen, "Last seen", "Days since",
                 "Sessions", "In", "Out", "Online", "Mean speed");
    links_.ForEachRow([&](std::string_view remote, const LinkFigures &f) {
      if (!Shown(f)) return;
      const std::string first =
          f.has_start ? Seen(f.first, f.first_offset) : "-";
      const std::string last = f.has_start ? Seen(f.last, f.last_offset) : "-";
      const std::string days =
          f.has_start ? std::to_string(f.DaysSinceLast(now_)) : "-";
      std::fprintf(out_,
                   "%s  %-*s  %-*s  %10s  %8" PRIu64 "  %6" PRIu64 "  %6" PRIu64
                   "  %10s  %10" PRId64 "\n",
                   PaddedForText(remote, width).c_str(), seen, first.c_str(),
                   seen, last.c_str(), days.c_str(), f.sessions(), f.incoming,
                   f.outgoing, FormatDuration(f.online_seconds).c_str(),
                   f.MeanSpeed());
    });
    if (silent_for_ != 0) {
      std::fprintf(out_, "(%zu of %zu remotes silent for more than %s)\n",
                   shown, links_.size(), FormatSpan(silent_for_).c_str());
    }
  }

  std::string Seen(int64_t start, int32_t offset) const {
    return SeenText(start, offset, zone_);
  }

  Links links_;
  Format format_;
  TimeZone zone_;
  int64_t now_;
  int64_t silent_for_;
  std::FILE *out_;
};

}  // namespace

void LinkFigures::Add(const Session &session) {
  ++(session.direction == 'I' ? incoming : outgoing);
  if (session.duration >= 0 && session.duration <= kSecondsPerDay) {
    online_seconds += session.duration;
  }
  speed_total += session.speed;
  if (session.has_start) AddStart(session.start, session.offset);
}

void LinkFigures::Add(const LinkFigures &later) {
  incoming += later.incoming;
  outgoing += later.outgoing;
  online_seconds += later.online_seconds;
  speed_total += later.speed_total;
  AddSpan(later);
}

int64_t LinkFigures::MeanSpeed() const {
  if (sessions() == 0) return 0;
  return std::llround(double(speed_total) / double(sessions()));
}

int64_t LinkFigures::DaysSinceLast(int64_t now) const {
  return FloorDivide(now - last, kSecondsPerDay);
}

void Links::ForEachRow(
    const std::function<void(std::string_view, const LinkFigures &)> &fn)
    const {
  std::vector<LinkRef> rows;
  rows.reserve(table_.size());
  table_.ForEach([&rows](std::string_view remote, const LinkFigures &f) {
    rows.push_back({remote, &f});
  });
  std::sort(rows.begin(), rows.end(), [](const LinkRef &a, const LinkRef &b) {
    if (a.figures->has_start != b.figures->has_start) {
      return a.figures->has_start;
    }
    if (a.figures->has_start && a.figures->last != b.figures->last) {
      return a.figures->last < b.figures->last;
    }
    return a.remote < b.remote;
  });
  for (const LinkRef &row : rows) fn(row.remote, *row.figures);
}

bool SilentFor(const LinkFigures &figures, int64_t now, int64_t silent_for) {
  return figures.has_start && now - figures.last > silent_for;
}

std::unique_ptr<SessionSink> MakeLinksReport(Format format, TimeZone zone,
                                             int64_t now, int64_t silent_for,
                                             std::FILE *out) {
  return std::make_unique<LinksReport>(format, zone, now, silent_for, out);
}

void LastStart::Add(const Session &session) {
  if (!session.has_start || (known && session.start <= start)) return;
  start = session.start;
  offset = session.offset;
  known = true;
}

void LastStart::Add(const LastStart &later) {
  if (!later.known || (known && later.start <= start)) return;
  *this = later;
}

std::vector<std::pair<std::string_view, LastStart>> LastStarts::Silent(
    int64_t now, int64_t silent_for) const {
  std::vector<std::pair<std::string_view, LastStart>> silent;
  table_.ForEach([&](std::string_view remote, const LastStart &last) {
    if (last.known && now - last.start > silent_for) {
      silent.emplace_back(remote, last);
    }
  });
  std::sort(silent.begin(), silent.end(), [](const auto &a, const auto &b) {
    return a.second.start != b.second.start ? a.second.start < b.second.start
                                            : a.first < b.first;
  });
  return silent;
}

std::string LastSeenText(const LastStart &last, TimeZone zone) {
  if (!last.known) return "-";
  return SeenText(last.start, last.offset, zone);
}

std::string GoneQuietHtml(const LastStarts &starts, TimeZone zone, int64_t now,
                          int64_t silent_for, std::size_t max) {
  auto quiet = starts.Silent(now, silent_for);
  if (quiet.empty()) return "";
  // The list leads with the links that went quiet last, the news of the
  // day.
  std::reverse(quiet.begin(), quiet.end());
  std::string list =
      "<p>Remotes whose last session is more than " + FormatSpan(silent_for) +
      " before the report was made, the latest to go quiet first:</p>\n"
      "<ul class=\"quiet\">\n";
  const std::size_t listed = std::min(max, quiet.size());
  for (std::size_t i = 0; i < listed; ++i) {
    const LastStart &last = quiet[i].second;
    list += "<li>" + EscapeForHtml(quiet[i].first) + ": last seen " +
            LastSeenText(last, zone) + ", " +
            std::to_string(FloorDivide(now - last.start, kSecondsPerDay)) +
            " days ago</li>\n";
  }
  if (listed < quiet.size()) {
    list += "<li>and " + std::to_string(quiet.size() - listed) +
            " more (--links --silent-for " + FormatSpan(silent_for) +
            " lists them all)</li>\n";
  }
  return list + "</ul>\n";
}

}  // namespace kyv_lister
