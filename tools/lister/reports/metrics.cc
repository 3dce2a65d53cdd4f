/*
 * Adds sessions up into counts, time online and latest starts, and builds the whole metrics text
 * in memory once, at Finish. Where the text goes is decided by a function given to the
 * constructor: one maker's replaces a file, the other's fills a string. A fork counts its own
 * share, and Join adds its sums to the sink that will be finished, so a fork has to be joined
 * before that Finish.
 */
#include "lister/reports/metrics.h"

#include <cstdint>
#include <functional>
#include <utility>

#include "lister/common/calendar.h"
#include "lister/common/charset.h"
#include "lister/common/formatting.h"
#include "lister/platform/file_system.h"
#include "lister/reports/links.h"

namespace kyv_lister {
namespace {

// The descriptor lines of a gauge family; unit, when not null, is also the
// end of its name, as the format asks.
std::string Family(const char *name, const char *unit, const char *help) {
  std::string text = std::string("# TYPE ") + name + " gauge\n";
  if (unit != nullptr)
    text += std::string("# UNIT ") + name + " " + unit + "\n";
  return text + "# HELP " + name + " " + help + "\n";
}

class Metrics : public SessionSink {
 public:
  explicit Metrics(std::function<void(const std::string &)> write)
      : write_(std::move(write)) {}

  void Take(const Session &session) override {
    // Any direction but 'I' counts as out. The index has to match the order of kWays in Text(). A
    // session whose duration is out of range still counts as a session, just without its time.
    const int way = session.direction == 'I' ? 0 : 1;
    ++sessions_[way];
    if (session.duration >= 0 && session.duration <= kSecondsPerDay) {
      online_[way] += session.duration;
    }
    last_.Add(session);
    by_remote_.Add(session);
  }

  void Finish() override { write_(Text()); }

  // The fork gets a copy of write_, but neither Take nor Join calls it, so counting a share writes
  // nothing.
  std::unique_ptr<SessionSink> Fork() override {
    return std::make_unique<Metrics>(write_);
  }
  void Join(SessionSink &fork) override {
    const auto &later = static_cast<Metrics &>(fork);
    for (int way = 0; way < 2; ++way) {
      sessions_[way] += later.sessions_[way];
      online_[way] += later.online_[way];
    }
    last_.Add(later.last_);
    by_remote_.Join(later.by_remote_);
  }

 private:
  std::string Text() const {
    static const char *const kWays[] = {"in", "out"};
    // The mark is itself the HELP line of quenrix_sessions. That is why this family's TYPE line is
    // written by hand: Family() would add a second HELP line.
    std::string t = kMetricsMark;
    t += "# TYPE quenrix_sessions gauge\n";
    for (int way = 0; way < 2; ++way) {
      t += std::string("quenrix_sessions{direction=\"") + kWays[way] + "\"} " +
           std::to_string(sessions_[way]) + "\n";
    }
    t += Family("quenrix_online_seconds", "seconds",
                "Time online in those sessions, by direction (each of 0 to "
                "24 hours).");
    for (int way = 0; way < 2; ++way) {
      t += std::string("quenrix_online_seconds{direction=\"") + kWays[way] +
           "\"} " + std::to_string(online_[way]) + "\n";
    }
    t += Family("quenrix_last_session_timestamp_seconds", "seconds",
                "Start of the latest session, in seconds since 1970 (UTC).");
    if (last_.known) {
      t += "quenrix_last_session_timestamp_seconds " +
           std::to_string(last_.start) + "\n";
    }
    t += Family("quenrix_remote_last_session_timestamp_seconds", "seconds",
                "Start of each remote's latest session, in seconds since "
                "1970 (UTC).");
    by_remote_.ForEach([&t](std::string_view remote, const LastStart &last) {
      // Without a known start there is no sample, since last.start would otherwise be shown as a
      // real time.
      if (!last.known) return;
      t += "quenrix_remote_last_session_timestamp_seconds{remote=\"" +
           EscapeForMetricLabel(remote) + "\"} " + std::to_string(last.start) +
           "\n";
    });
    return t + "# EOF\n";
  }

  std::function<void(const std::string &)> write_;
  uint64_t sessions_[2] = {0, 0};  // in, out
  int64_t online_[2] = {0, 0};
  LastStart last_;
  LastStarts by_remote_;
};

}  // namespace

std::string EscapeForMetricLabel(std::string_view s) {
  // Sized for the longest result, then cut to what was written. Escaping comes second and can go
  // byte by byte: in valid UTF-8 a backslash, quote or line feed is never part of a longer
  // character. The name a"b becomes a\"b.
  std::string valid(s.size() * kUtf8PerByte, '\0');
  valid.resize(std::size_t(WriteValidUtf8(s, valid.data()) - valid.data()));
  std::string out;
  for (const char ch : valid) {
    if (ch == '\\' || ch == '"') {
      out += '\\';
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else {
      out += ch;
    }
  }
  return out;
}

std::unique_ptr<SessionSink> MakeMetricsFile(const std::string &path,
                                             std::string *error) {
  // The path is copied, but error is kept as a pointer and must outlive the sink. It is left
  // untouched when the write succeeds.
  return std::make_unique<Metrics>([path, error](const std::string &text) {
    std::string reason;
    if (!ReplaceFileWhole(path, text, &reason)) {
      *error = "cannot write " + path + ": " + reason;
    }
  });
}

std::unique_ptr<SessionSink> MakeMetricsText(std::string *text) {
  return std::make_unique<Metrics>(
      [text](const std::string &written) { *text = written; });
}

}  // namespace kyv_lister
