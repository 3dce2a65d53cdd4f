#include "lister/reports/listing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lister/common/calendar.h"
#include "lister/common/fields.h"
#include "lister/common/formatting.h"
#include "lister/common/remote_table.h"

namespace kyv_lister {
namespace {

// The summary counts sessions per remote for at most this many names, so
// that a log full of distinct names cannot grow the table without bound.
constexpr std::size_t kMaxRemotes = 10000;
// How many remotes the summary names.
constexpr std::size_t kRemotesShown = 3;

// The start's text as listed, at its longest: a reading and a zone.
constexpr std::size_t kStartTextMax = kReadingSize + 8;
// The most bytes a listed line takes, in any format: the remote at its
// widest (JSON's) escape, the keys, the start and the numbers.
constexpr std::size_t kLineMax = kRemoteTextMax * kJsonPerByte + 512;

// A session's start as listed (as FormatStart writes it):
// "2026-01-08T08:00:02Z" in UTC, "2026-01-08T09:00:02+01:00" in local time
// with the offset the library applied. Most sessions start on the day of
// the one before: the date's text is kept from it.
class StartText {
 public:
  explicit StartText(TimeZone zone) : zone_(zone) {}

  // REQUIRES: r.has_start.
  std::string_view Of(const Session &r) {
    const WallSeconds wall = StartReading(r, zone_);
    const int64_t day = DayOf(wall);
    std::size_t n = kUsualLength;
    if (!has_day_ || day != day_) {
      char reading[kReadingSize];
      n = WriteReading(wall, reading);
      std::memcpy(text_, reading, n);
      // The years 0 to 9999 have the usual length; others are written
      // whole each time.
      has_day_ = n == kUsualLength;
      day_ = day;
    } else {
      const auto second = unsigned(SecondOfDay(wall));
      PutTwoDigits(11, second / 3600);
      PutTwoDigits(14, second / 60 % 60);
      PutTwoDigits(17, second % 60);
    }
    return {text_, n + WriteZone(r.offset, text_ + n)};
  }

 private:
  // "2026-01-08T08:00:02"
  static constexpr std::size_t kUsualLength = 19;

  // "Z" in UTC; the offset the library applied to the stamp in local time,
  // "+01:00". Returns its length.
  std::size_t WriteZone(int32_t offset, char *out) const {
    if (zone_ == TimeZone::kUtc) {
      *out = 'Z';
      return 1;
    }
    const int64_t east = offset;
    const int64_t size = east < 0 ? -east : east;
    out[0] = east < 0 ? '-' : '+';
    const auto hours = unsigned(size / 3600 % 100);
    const auto minutes = unsigned(size / 60 % 60);
    out[1] = char('0' + hours / 10);
    out[2] = char('0' + hours % 10);
    out[3] = ':';
    out[4] = char('0' + minutes / 10);
    out[5] = char('0' + minutes % 10);
    return 6;
  }

  void PutTwoDigits(std::size_t at, unsigned value) {
    text_[at] = char('0' + value / 10);
    text_[at + 1] = char('0' + value % 10);
  }

  TimeZone zone_;
  bool has_day_ = false;
  int64_t day_ = 0;
  char text_[kStartTextMax] = {};
};

char *WriteText(std::string_view text, char *out) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Sessions per remote, for at most kMaxRemotes names.
class RemoteCounts {
 public:
  // A fork's counts: every name of its share, so that Join gives what
  // counting the share here gives (the names past the limit are the ones
  // that came after it was reached, here).
  static RemoteCounts Unbounded() {
    RemoteCounts counts;
    counts.max_ = SIZE_MAX;
    return counts;
  }

  void Count(std::string_view remote) {
    if (std::size_t *count = counts_.Find(remote)) {
      ++*count;
    } else if (counts_.size() < max_) {
      counts_[remote] = 1;
    } else {
      full_ = true;
    }
  }

  // The names in the order they came to the fork, as if counted here.
  void Join(const RemoteCounts &fork) {
    full_ = full_ || fork.full_;
    fork.counts_.ForEach([this](std::string_view remote, std::size_t n) {
      if (std::size_t *count = counts_.Find(remote)) {
        *count += n;
      } else if (counts_.size() < max_) {
        counts_[remote] = n;
      } else {
        full_ = true;
      }
    });
  }

  // The summary's line: the remotes with the most sessions, after title.
  void Print(const char *title, std::FILE *out) const {
    if (counts_.empty()) return;
    std::vector<std::pair<std::string_view, std::size_t>> top;
    top.reserve(counts_.size());
    counts_.ForEach([&top](std::string_view remote, std::size_t count) {
      top.emplace_back(remote, count);
    });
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
  RemoteTable<std::size_t> counts_;
  std::size_t max_ = kMaxRemotes;
  bool full_ = false;
};

// The summary after the text listing: the sessions by direction, the time
// online and the remotes that called or were called most.
class Summary {
 public:
  // The summary a fork counts its share into.
  static Summary ForFork() {
    Summary summary;
    summary.called_ = RemoteCounts::Unbounded();
    summary.callers_ = RemoteCounts::Unbounded();
    return summary;
  }

  void Count(const Session &r) {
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
    (r.direction == 'I' ? callers_ : called_).Count(r.remote_name());
  }

  void Join(const Summary &fork) {
    in_ += fork.in_;
    out_count_ += fork.out_count_;
    unknown_ += fork.unknown_;
    over_day_ += fork.over_day_;
    online_ += fork.online_;
    called_.Join(fork.called_);
    callers_.Join(fork.callers_);
  }

  void Print(std::FILE *out) const {
    std::fprintf(out, "Sessions: %zu (%zu out, %zu in)\n", in_ + out_count_,
                 out_count_, in_);
    std::fprintf(out, "Time online: %s", FormatDuration(online_).c_str());
    if (unknown_ != 0) {
      std::fprintf(out, " (%zu with a negative duration left out)", unknown_);
    }
    std::fputs("\n", out);
    if (over_day_ != 0) {
      std::fprintf(out,
                   "Sessions over 24 hours: %zu (left out of the time "
                   "online)\n",
                   over_day_);
    }
    called_.Print("Remotes called most (calls made):", out);
    callers_.Print("Remotes calling most (calls received):", out);
  }

 private:
  std::size_t in_ = 0;
  std::size_t out_count_ = 0;
  std::size_t unknown_ = 0;
  std::size_t over_day_ = 0;
  int64_t online_ = 0;
  RemoteCounts called_;   // the remotes of dialled sessions
  RemoteCounts callers_;  // the remotes of answered ones
};

// Where a listing's lines go: into a block written to the stream when it
// is full, at the end, or when the run asks (a write per line was a tenth
// of a listing's time); a fork's into memory, all of them, till its Join.
class LineBlock {
 public:
  // out: the stream, or null for a fork's lines. line_by_line: each line
  // written as it is committed.
  LineBlock(std::FILE *out, bool line_by_line)
      : out_(out), line_by_line_(line_by_line) {
    bytes_.resize(out != nullptr ? kBlockSize : 0);
  }
  LineBlock(const LineBlock &) = delete;
  LineBlock &operator=(const LineBlock &) = delete;
  ~LineBlock() { Write(); }

  // Room for one line at the end, kLineMax bytes.
  char *Room() {
    if (bytes_.size() - size_ < kLineMax) MakeRoom();
    return bytes_.data() + size_;
  }
  // The line written into Room() ends at end.
  void Commit(const char *end) {
    size_ = std::size_t(end - bytes_.data());
    if (line_by_line_) Write();
  }

  // Writes what the block holds to the stream.
  void Write() {
    if (out_ == nullptr || size_ == 0) return;
    std::fwrite(bytes_.data(), 1, size_, out_);
    size_ = 0;
  }

  // This block's lines, then the fork's, written in one go.
  void Join(LineBlock &fork) {
    Write();
    if (out_ != nullptr && fork.size_ != 0) {
      std::fwrite(fork.bytes_.data(), 1, fork.size_, out_);
    }
    fork.size_ = 0;
  }

  std::FILE *out() const { return out_; }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  void MakeRoom() {
    if (out_ != nullptr) {
      Write();
      return;
    }
    bytes_.resize(std::max(2 * bytes_.size(), kBlockSize));
  }

  std::FILE *out_;
  bool line_by_line_;
  std::string bytes_;  // its whole size is room; the lines are size_ bytes
  std::size_t size_ = 0;
};

// What the three listings share: the lines' block, the starts' text, and
// the forks, which list into memory.
class LineListing : public Listing {
 public:
  // out: null for a fork.
  LineListing(std::FILE *out, TimeZone zone, bool line_by_line)
      : block_(out, line_by_line), zone_(zone), start_(zone) {}
  void Finish() override { block_.Write(); }
  void Join(SessionSink &fork) override {
    block_.Join(static_cast<LineListing &>(fork).block_);
  }
  void Flush() override { block_.Write(); }

 protected:
  LineBlock block_;
  TimeZone zone_;
  StartText start_;
};

class TextListing : public LineListing {
 public:
  // summary: whether the summary of these sessions follows them. out: null
  // for a fork, which writes no heading.
  TextListing(std::FILE *out, TimeZone zone, bool summary, bool line_by_line)
      : LineListing(out, zone, line_by_line),
        // "2026-01-08T08:00:02Z" or "2026-01-08T09:00:02+01:00"
        start_width_(zone == TimeZone::kUtc ? 20 : 25),
        summary_(summary),
        summary_counts_(out != nullptr ? Summary() : Summary::ForFork()) {
    if (out == nullptr) return;
    std::fprintf(out, "%-*s  %8s  %-3s  %6s  %-20s  %s\n", int(start_width_),
                 zone == TimeZone::kUtc ? "Start (UTC)" : "Start (local)",
                 "Duration", "Dir", "Speed", "Remote", "End");
  }

  // The line as "%-*s  %8s  %-3s  %6d  %-20s  %d/%d\n" writes it, the
  // remote padded to 20 characters as shown.
  void Take(const Session &r) override {
    const std::string_view remote = r.remote_name();
    char *const line = block_.Room();
    char number[kDurationTextMax];
    char *o =
        WriteLeftAligned(r.has_start ? start_.Of(r) : "-", start_width_, line);
    o = WriteText("  ", o);
    o = WriteRightAligned({number, WriteDuration(r.duration, number)}, 8, o);
    o = WriteText("  ", o);
    o = WriteLeftAligned(DirectionName(r.direction), 3, o);
    o = WriteText("  ", o);
    o = WriteRightAligned({number, WriteInt(r.speed, number)}, 6, o);
    o = WriteText("  ", o);
    char *const remote_at = o;
    o = WriteEscapedForText(remote, o);
    const std::size_t shown =
        ShownLength({remote_at, std::size_t(o - remote_at)});
    if (shown < 20) o = WriteLeftAligned("", 20 - shown, o);
    o = WriteText("  ", o);
    o = WriteInt(r.end_first, o);
    *o++ = '/';
    o = WriteInt(r.end_second, o);
    *o++ = '\n';
    block_.Commit(o);
    if (summary_) summary_counts_.Count(r);
  }

  void Finish() override {
    block_.Write();
    if (!summary_) return;
    std::fputs("\n", block_.out());
    summary_counts_.Print(block_.out());
  }

  std::unique_ptr<SessionSink> Fork() override {
    return std::make_unique<TextListing>(nullptr, zone_, summary_, false);
  }
  void Join(SessionSink &fork) override {
    LineListing::Join(fork);
    summary_counts_.Join(static_cast<TextListing &>(fork).summary_counts_);
  }

 private:
  std::size_t start_width_;
  bool summary_;
  Summary summary_counts_;
};

// The summary alone, under a line that says what it counts.
class SummaryAlone : public SessionSink {
 public:
  // out: null for a fork.
  SummaryAlone(std::FILE *out, std::string heading)
      : out_(out),
        heading_(std::move(heading)),
        summary_(out != nullptr ? Summary() : Summary::ForFork()) {}
  void Take(const Session &r) override { summary_.Count(r); }
  void Finish() override {
    std::fprintf(out_, "\n%s\n", heading_.c_str());
    summary_.Print(out_);
  }
  std::unique_ptr<SessionSink> Fork() override {
    return std::make_unique<SummaryAlone>(nullptr, heading_);
  }
  void Join(SessionSink &fork) override {
    summary_.Join(static_cast<SummaryAlone &>(fork).summary_);
  }

 private:
  std::FILE *out_;
  std::string heading_;
  Summary summary_;
};

class CsvListing : public LineListing {
 public:
  // out: null for a fork, which writes no heading.
  CsvListing(std::FILE *out, TimeZone zone, bool line_by_line)
      : LineListing(out, zone, line_by_line) {
    if (out != nullptr) std::fputs((JoinFieldNames(",") + "\n").c_str(), out);
  }

  void Take(const Session &r) override {
    static_assert(kSessionFieldCount == 7, "a value for each field");
    char *o = block_.Room();
    if (r.has_start) o = WriteText(start_.Of(r), o);
    *o++ = ',';
    o = WriteInt(r.duration, o);
    *o++ = ',';
    o = WriteText(DirectionName(r.direction), o);
    *o++ = ',';
    o = WriteInt(r.speed, o);
    *o++ = ',';
    o = WriteQuotedForCsv(r.remote_name(), o);
    *o++ = ',';
    o = WriteInt(r.end_first, o);
    *o++ = ',';
    o = WriteInt(r.end_second, o);
    *o++ = '\n';
    block_.Commit(o);
  }

  std::unique_ptr<SessionSink> Fork() override {
    return std::make_unique<CsvListing>(nullptr, zone_, false);
  }
};

// JSON lines: one object a line, with nothing between them, so a fork's
// lines need no separator before its first.
class JsonListing : public LineListing {
 public:
  JsonListing(std::FILE *out, TimeZone zone, bool line_by_line)
      : LineListing(out, zone, line_by_line) {
    for (std::size_t i = 0; i < kSessionFieldCount; ++i) {
      keys_[i] =
          std::string(i == 0 ? "{\"" : ",\"") + kSessionFields[i].name + "\":";
    }
  }

  void Take(const Session &r) override {
    static_assert(kSessionFieldCount == 7, "a value for each field");
    char *o = WriteText(keys_[0], block_.Room());
    if (r.has_start) {
      *o++ = '"';
      o = WriteText(start_.Of(r), o);
      *o++ = '"';
    } else {
      o = WriteText("null", o);
    }
    o = WriteInt(r.duration, WriteText(keys_[1], o));
    o = WriteText(keys_[2], o);
    *o++ = '"';
    o = WriteText(DirectionName(r.direction), o);
    *o++ = '"';
    o = WriteInt(r.speed, WriteText(keys_[3], o));
    o = WriteQuotedForJson(r.remote_name(), WriteText(keys_[4], o));
    o = WriteInt(r.end_first, WriteText(keys_[5], o));
    o = WriteInt(r.end_second, WriteText(keys_[6], o));
    o = WriteText("}\n", o);
    block_.Commit(o);
  }

  std::unique_ptr<SessionSink> Fork() override {
    return std::make_unique<JsonListing>(nullptr, zone_, false);
  }

 private:
  // "{\"start\":", ",\"duration\":", ...: made once from the field list.
  std::string keys_[kSessionFieldCount];
};

}  // namespace

std::unique_ptr<Listing> MakeListing(Format format, std::FILE *out,
                                     TimeZone zone, bool summary,
                                     bool line_by_line) {
  switch (format) {
    case Format::kCsv:
      return std::make_unique<CsvListing>(out, zone, line_by_line);
    case Format::kJson:
      return std::make_unique<JsonListing>(out, zone, line_by_line);
    case Format::kText:
      break;
  }
  return std::make_unique<TextListing>(out, zone, summary, line_by_line);
}

std::unique_ptr<SessionSink> MakeListingSummary(std::FILE *out,
                                                const std::string &heading) {
  return std::make_unique<SummaryAlone>(out, heading);
}

}  // namespace kyv_lister
