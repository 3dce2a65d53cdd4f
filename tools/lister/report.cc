/*
 * Turns session records into output lines. MakeReport picks a text, CSV or JSON writer; the caller
 * passes it each record through Session and then calls Finish. The text and CSV writers print
 * their header in the constructor, so making one already writes to out. All three cut the remote
 * out with RemoteName and then escape it by their own format's rules. Only the text writer gathers
 * totals, which its Finish prints as the summary.
 */
#include "lister/report.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace kyv_lister {
namespace {

// The summary counts sessions per remote for at most this many names, so
// that a log full of distinct names cannot grow the table without bound.
constexpr std::size_t kMaxRemotes = 10000;
// How many remotes the summary names.
constexpr std::size_t kRemotesShown = 3;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

// Counts in years that begin on 1 March, so that a leap day comes last and one formula fits the
// month lengths. Day 0 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10: month 1, day
// 1, and year 369 + 1600 + 1 = 1970, the 1 being added because January and February belong to the
// March year before.
Date DateOfDay(int64_t days) {
  const int64_t z = days + 719468;  // days since 0000-03-01
  // Division truncates toward zero, so a negative z is first moved down: z = -1 gives era -1 and
  // doe 146096, not era 0 and a negative doe.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The last term counts only at doe 146096, the leap day that ends an era: it makes yoe 399
  // instead of 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

const char *DirectionName(char direction) {
  switch (direction) {
    case 'I':
      return "in";
    case 'O':
      return "out";
    default:
      return "?";
  }
}

// Bytes from 0x80 up pass unchanged; only those IsControl accepts are rewritten, so byte 0x1b
// becomes the four characters \x1b.
std::string EscapeForText(const std::string &s) {
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (!IsControl(c)) {
      out += ch;
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", c);
    out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : escape;
  }
  return out;
}

// A quote inside the field is doubled: a"b,c becomes "a""b,c". Other control characters neither
// force quoting nor change.
std::string QuoteForCsv(const std::string &s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (const char ch : s) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

std::string QuoteForJson(const std::string &s) {
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (IsControl(c) || c >= 0x80) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

namespace {

// Sessions per remote, for at most kMaxRemotes names.
class RemoteCounts {
 public:
  // Names already in the table go on counting once it is full, so the counts kept stay exact; a
  // new name then only sets full_, which Print mentions.
  void Count(const std::string &remote) {
    auto it = counts_.find(remote);
    if (it != counts_.end()) {
      ++it->second;
    } else if (counts_.size() < kMaxRemotes) {
      counts_.emplace(remote, 1);
    } else {
      full_ = true;
    }
  }

  // The summary's line: the remotes with the most sessions, after title.
  void Print(const char *title, std::FILE *out) const {
    if (counts_.empty()) return;
    // The map is ordered by name, so its pairs are copied out to be ordered by count.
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
  std::map<std::string, std::size_t> counts_;
  bool full_ = false;
};

class TextReport : public Report {
 public:
  TextReport(std::FILE *out, TimeZone zone)
      : out_(out),
        zone_(zone),
        // "2026-01-08T08:00:02Z" or "2026-01-08T09:00:02+01:00"
        start_width_(zone == TimeZone::kUtc ? 20 : 25) {
    std::fprintf(out_, "%-*s  %8s  %-3s  %6s  %-20s  %s\n", start_width_,
                 zone == TimeZone::kUtc ? "Start (UTC)" : "Start (local)",
                 "Duration", "Dir", "Speed", "Remote", "End");
  }

  void Session(const SessionRecord &r) override {
    const std::string remote = RemoteName(r);
    // The strings behind these c_str() calls are temporaries that live until the whole call ends;
    // a pointer saved from one beforehand would dangle. A StartTime of 0 has no time to show and
    // prints as "-"; the CSV writer leaves the field empty and the JSON writer gives null.
    std::fprintf(
        out_, "%-*s  %8s  %-3s  %6" PRId32 "  %-20s  %" PRId32 "/%" PRId32 "\n",
        start_width_,
        r.StartTime != 0 ? FormatTime(r.StartTime, zone_).c_str() : "-",
        FormatDuration(r.Duration).c_str(), DirectionName(r.Direction),
        r.ConnectSpeed, EscapeForText(remote).c_str(), r.EndFirstNumber,
        r.EndSecondNumber);
    // The raw name is counted, and Print escapes it when it is shown.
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
    called_.Print("Remotes called most (calls made):", out_);
    callers_.Print("Remotes calling most (calls received):", out_);
  }

 private:
  // Only 'I' counts as received and any other value as made, so the two counters always add up to
  // the number of sessions. A negative duration is kept out of the time alone: its session still
  // counts here and for its remote.
  void Count(const SessionRecord &r, const std::string &remote) {
    (r.Direction == 'I' ? in_ : out_count_) += 1;
    // A negative duration comes from stamps given different years: the
    // library infers each stamp's year from today's month, so a session over
    // New Year's midnight can end a year before it starts.
    if (r.Duration >= 0) {
      online_ += r.Duration;
    } else {
      ++unknown_;
    }
    (r.Direction == 'I' ? callers_ : called_).Count(remote);
  }

  std::FILE *out_;
  TimeZone zone_;
  // An int, because the * width in the printf formats takes one.
  int start_width_;
  std::size_t in_ = 0;
  std::size_t out_count_ = 0;
  std::size_t unknown_ = 0;
  int64_t online_ = 0;
  RemoteCounts called_;   // the remotes of dialled sessions
  RemoteCounts callers_;  // the remotes of answered ones
};

class CsvReport : public Report {
 public:
  // The column names must stay in the order of the arguments in Session.
  CsvReport(std::FILE *out, TimeZone zone) : out_(out), zone_(zone) {
    std::fputs("start,duration,direction,speed,remote,end_first,end_second\n",
               out_);
  }
  void Session(const SessionRecord &r) override {
    std::fprintf(out_,
                 "%s,%" PRId32 ",%s,%" PRId32 ",%s,%" PRId32 ",%" PRId32 "\n",
                 r.StartTime != 0 ? FormatTime(r.StartTime, zone_).c_str() : "",
                 r.Duration, DirectionName(r.Direction), r.ConnectSpeed,
                 QuoteForCsv(RemoteName(r)).c_str(), r.EndFirstNumber,
                 r.EndSecondNumber);
  }

 private:
  std::FILE *out_;
  TimeZone zone_;
};

// Writes one object per line with no array around them, so each line parses by itself and a run
// without sessions writes nothing.
class JsonReport : public Report {
 public:
  JsonReport(std::FILE *out, TimeZone zone) : out_(out), zone_(zone) {}
  void Session(const SessionRecord &r) override {
    // Holds the whole JSON value, quotes included, because null must stand without them; the
    // format therefore has a bare %s.
    std::string start = "null";
    if (r.StartTime != 0) {
      start = '"';
      start += FormatTime(r.StartTime, zone_);
      start += '"';
    }
    std::fprintf(out_,
                 "{\"start\":%s,\"duration\":%" PRId32
                 ",\"direction\":\"%s\",\"speed\":%" PRId32
                 ",\"remote\":%s,\"end_first\":%" PRId32
                 ",\"end_second\":%" PRId32 "}\n",
                 start.c_str(), r.Duration, DirectionName(r.Direction),
                 r.ConnectSpeed, QuoteForJson(RemoteName(r)).c_str(),
                 r.EndFirstNumber, r.EndSecondNumber);
  }

 private:
  std::FILE *out_;
  TimeZone zone_;
};

}  // namespace

std::string FormatUtc(LogTime time) { return FormatReading(time) + "Z"; }

// The sign is taken off first, since a negative remainder cast to unsigned would print as a huge
// number. 3725 gives 1, 62 % 60 = 2 and 5: "1:02:05".
std::string FormatDuration(int64_t seconds) {
  const bool negative = seconds < 0;
  const int64_t s = negative ? -seconds : seconds;
  char text[40];
  std::snprintf(text, sizeof text, "%s%" PRId64 ":%02u:%02u",
                negative ? "-" : "", s / 3600, unsigned(s / 60 % 60),
                unsigned(s % 60));
  return text;
}

// The field may be full and lack a terminator, so its size bounds the scan. Just one trailing
// blank is dropped: further blanks stay part of the name, and a lone blank gives length 0.
std::size_t RemoteLength(const SessionRecord &record) {
  const char *remote = record.Remote;
  std::size_t n = 0;
  while (n < sizeof record.Remote && remote[n] != '\0') ++n;
  if (n > 0 && remote[n - 1] == ' ') --n;
  return n;
}

std::string RemoteName(const SessionRecord &record) {
  return std::string(record.Remote, RemoteLength(record));
}

std::unique_ptr<Report> MakeReport(Format format, std::FILE *out,
                                   TimeZone zone) {
  switch (format) {
    case Format::kCsv:
      return std::make_unique<CsvReport>(out, zone);
    case Format::kJson:
      return std::make_unique<JsonReport>(out, zone);
    // Leaves the switch for the return below, which also keeps a path without a return value from
    // arising.
    case Format::kText:
      break;
  }
  return std::make_unique<TextReport>(out, zone);
}

}  // namespace kyv_lister
