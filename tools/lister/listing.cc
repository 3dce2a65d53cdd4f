#include "lister/listing.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lister/calendar.h"
#include "lister/fields.h"
#include "lister/formatting.h"

namespace kyv_lister {
namespace {

// The summary counts sessions per remote for at most this many names, so
// that a log full of distinct names cannot grow the table without bound.
constexpr std::size_t kMaxRemotes = 10000;
// How many remotes the summary names.
constexpr std::size_t kRemotesShown = 3;

}  // namespace

namespace {

// Sessions per remote, for at most kMaxRemotes names.
class RemoteCounts {
 public:
  void Count(std::string_view remote) {
    auto it = counts_.find(remote);
    if (it != counts_.end()) {
      ++it->second;
    } else if (counts_.size() < kMaxRemotes) {
      counts_.emplace(std::string(remote), 1);
    } else {
      full_ = true;
    }
  }

  // The summary's line: the remotes with the most sessions, after title.
  void Print(const char *title, std::FILE *out) const {
    if (counts_.empty()) return;
    std::vector<std::pair<std::string, std::size_t>> top(counts_.begin(),
                                                         counts_.end());
    const std::size_t shown = std::min(kRemotesShown, top.size());
    // Most sessions first; equal counts by name, so the order is stable.
    std::partial_sort(top.begin(), top.begin() + long(shown), top.end(),
                      [](const auto &a, const auto &b) {
                        return a.second != b.second ? a.second > b.second
                                                    : a.first < b.first;
                      });
    std::fputs(title, out);
    if (full_) std::fprintf(out, " (of the first %zu names)", kMaxRemotes);
    for (std::size_t i = 0; i < shown; ++i) {
      std::fprintf(out, "%s %s (%zu)", i == 0 ? "" : ",",
                   EscapeForText(top[i].first).c_str(), top[i].second);
    }
    std::fputs("\n", out);
  }

 private:
  std::map<std::string, std::size_t, std::less<>> counts_;
  bool full_ = false;
};

class TextListing : public SessionSink {
 public:
  TextListing(std::FILE *out, TimeZone zone)
      : out_(out),
        zone_(zone),
        // "2026-01-08T08:00:02Z" or "2026-01-08T09:00:02+01:00"
        start_width_(zone == TimeZone::kUtc ? 20 : 25) {
    std::fprintf(out_, "%-*s  %8s  %-3s  %6s  %-20s  %s\n", start_width_,
                 zone == TimeZone::kUtc ? "Start (UTC)" : "Start (local)",
                 "Duration", "Dir", "Speed", "Remote", "End");
  }

  void Take(const Session &r) override {
    const std::string_view remote = r.remote_name();
    std::fprintf(
        out_, "%-*s  %8s  %-3s  %6" PRId32 "  %-20s  %" PRId32 "/%" PRId32 "\n",
        start_width_, r.has_start ? FormatStart(r, zone_).c_str() : "-",
        FormatDuration(r.duration).c_str(), DirectionName(r.direction), r.speed,
        EscapeForText(remote).c_str(), r.end_first, r.end_second);
    Count(r, remote);
  }

  void Finish() override {
    std::fprintf(out_, "\nSessions: %zu (%zu out, %zu in)\n", in_ + out_count_,
                 out_count_, in_);
    std::fprintf(out_, "Time online: %s", FormatDuration(online_).c_str());
    if (unknown_ != 0) {
      std::fprintf(out_, " (%zu with a negative duration left out)", unknown_);
    }
    std::fputs("\n", out_);
    if (over_day_ != 0) {
      std::fprintf(out_,
                   "Sessions over 24 hours: %zu (left out of the time "
                   "online)\n",
                   over_day_);
    }
    called_.Print("Remotes called most (calls made):", out_);
    callers_.Print("Remotes calling most (calls received):", out_);
  }

 private:
  void Count(const Session &r, std::string_view remote) {
    (r.direction == 'I' ? in_ : out_count_) += 1;
    // A negative duration comes from stamps given different years: the
    // library infers each stamp's year from today's month, so a session over
    // New Year's midnight can end a year before it starts.
    // A session over a day has lost its end line to a damaged or unpaired
    // log: it is counted apart, as a negative one is.
    if (r.duration < 0) {
      ++unknown_;
    } else if (r.duration > kSecondsPerDay) {
      ++over_day_;
    } else {
      online_ += r.duration;
    }
    (r.direction == 'I' ? callers_ : called_).Count(remote);
  }

  std::FILE *out_;
  TimeZone zone_;
  int start_width_;
  std::size_t in_ = 0;
  std::size_t out_count_ = 0;
  std::size_t unknown_ = 0;
  std::size_t over_day_ = 0;
  int64_t online_ = 0;
  RemoteCounts called_;   // the remotes of dialled sessions
  RemoteCounts callers_;  // the remotes of answered ones
};

class CsvListing : public SessionSink {
 public:
  CsvListing(std::FILE *out, TimeZone zone) : out_(out), zone_(zone) {
    std::fputs((JoinFieldNames(",") + "\n").c_str(), out_);
  }
  void Take(const Session &r) override {
    std::fprintf(
        out_, "%s,%" PRId32 ",%s,%" PRId32 ",%s,%" PRId32 ",%" PRId32 "\n",
        r.has_start ? FormatStart(r, zone_).c_str() : "", r.duration,
        DirectionName(r.direction), r.speed,
        QuoteForCsv(r.remote_name()).c_str(), r.end_first, r.end_second);
  }

 private:
  std::FILE *out_;
  TimeZone zone_;
};

class JsonListing : public SessionSink {
 public:
  JsonListing(std::FILE *out, TimeZone zone) : out_(out), zone_(zone) {
    for (std::size_t i = 0; i < kSessionFieldCount; ++i) {
      keys_[i] =
          std::string(i == 0 ? "{\"" : ",\"") + kSessionFields[i].name + "\":";
    }
  }
  void Take(const Session &r) override {
    static_assert(kSessionFieldCount == 7, "a value for each field");
    const std::string values[kSessionFieldCount] = {
        r.has_start ? '"' + FormatStart(r, zone_) + '"' : "null",
        std::to_string(r.duration),
        std::string("\"") + DirectionName(r.direction) + "\"",
        std::to_string(r.speed),
        QuoteForJson(r.remote_name()),
        std::to_string(r.end_first),
        std::to_string(r.end_second)};
    std::string line;
    for (std::size_t i = 0; i < kSessionFieldCount; ++i) {
      line += keys_[i];
      line += values[i];
    }
    line += "}\n";
    std::fputs(line.c_str(), out_);
  }

 private:
  std::FILE *out_;
  TimeZone zone_;
  std::string keys_[kSessionFieldCount];
};

}  // namespace

std::unique_ptr<SessionSink> MakeListing(Format format, std::FILE *out,
                                         TimeZone zone) {
  switch (format) {
    case Format::kCsv:
      return std::make_unique<CsvListing>(out, zone);
    case Format::kJson:
      return std::make_unique<JsonListing>(out, zone);
    case Format::kText:
      break;
  }
  return std::make_unique<TextListing>(out, zone);
}

}  // namespace kyv_lister
