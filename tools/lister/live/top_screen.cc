/*
 * Keeps running figures of the sessions and lays them out as a full-screen text view. Take()
 * updates the last sessions, the facts per remote and the totals per day; Draw() only reads them,
 * and puts today's line and the newest sessions above the busiest and the quiet remotes, side by
 * side. Names pass through ScreenText(), which leaves only ASCII, so padding and cutting can count
 * bytes as columns. The caller passes the time in, in seconds, so nothing here reads a clock.
 */
#include "lister/live/top_screen.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "lister/common/calendar.h"
#include "lister/common/formatting.h"

namespace kyv_lister {
namespace {

// The last sessions kept for the view: more than any window shows.
constexpr std::size_t kSessionsKept = 200;
// A link is quiet once it has been silent for twice its usual gap between
// calls, and at least an hour; its usual gap needs a few calls to mean
// anything.
constexpr int64_t kQuietFactor = 2;
constexpr int64_t kQuietAtLeast = 3600;
constexpr uint64_t kQuietMinCalls = 3;
// The rows that are not lists: heading, today, a blank, the two titles and
// headers of the two blocks, a blank between them, and the footer.
constexpr int kFixedRows = 9;
// The widths of the session row's fixed columns.
constexpr std::size_t kDurationWidth = 8;
constexpr std::size_t kSpeedWidth = 6;
constexpr std::size_t kEndWidth = 11;  // "12345/67890"
constexpr std::size_t kGap = 2;        // between columns
constexpr char kCutMark = '~';

// The bytes of the escaped text's unit at at: an escape whole, else one.
std::size_t UnitAt(std::string_view text, std::size_t at) {
  // A backslash at the very end has nothing to pair with and counts as one byte. An escape like
  // \xe9 is four bytes, any other two.
  if (text[at] != '\\' || at + 1 == text.size()) return 1;
  return text[at + 1] == 'x' && at + 3 < text.size() ? 4 : 2;
}

std::string Hex(unsigned char c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {'\\', 'x', kDigits[c >> 4], kDigits[c & 0xf]};
}

// text, then blanks up to width; or, right-aligned, the blanks first.
std::string Left(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}
std::string Right(const std::string &text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text
                             : text;
}

// A row of the screen: cut to width, then blanks up to it.
std::string Fit(std::string row, std::size_t width) {
  // Cuts by bytes, which matches columns only for ASCII text.
  if (row.size() > width) row.resize(width);
  return Left(std::move(row), width);
}

// Two texts, one at the left edge and one at the right, the left one cut
// to leave room.
std::string Spread(const std::string &left, const std::string &right,
                   std::size_t width) {
  // When the right text and the gap leave no room, the right text is dropped. Otherwise, at width
  // 80 with 20 bytes on the right, the left text is cut to 58 and padded to 60.
  if (right.size() + kGap >= width) return Fit(left, width);
  return Fit(Fit(left, width - right.size() - kGap), width - right.size()) +
         right;
}

std::string Number(uint64_t n) { return std::to_string(n); }

}  // namespace

// Escapes the text, then cuts it to at most max bytes, the cut mark included. The cut falls
// between units, so no escape is shown in part: ab\xe9cd takes 8 bytes, and with max 6 it becomes
// ab~, since the escape would end at byte 6 and only 5 may stand before the mark. REQUIRES: max >=
// 1, as max - 1 is unsigned.
std::string ScreenText(std::string_view text, std::size_t max) {
  std::string escaped;
  for (const char ch : EscapeForText(text)) {
    // Where char is signed, no byte would compare as 0x80 or more without the cast.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      escaped += Hex(c);
    } else {
      escaped += ch;
    }
  }
  if (escaped.size() <= max) return escaped;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < escaped.size();) {
    const std::size_t n = UnitAt(escaped, at);
    if (at + n > max - 1) break;
    at += n;
    kept = at;
  }
  return escaped.substr(0, kept) + kCutMark;
}

// At most two units, rounded down: 59 gives 59s, 3599 gives 59m, 5400 gives 1h30m and 90000 gives
// 1d01h. A negative span shows as 0s.
std::string ShortSpan(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[48];
  const long long s = seconds;
  if (s < 60) {
    std::snprintf(text, sizeof text, "%llds", s);
  } else if (s < 3600) {
    std::snprintf(text, sizeof text, "%lldm", s / 60);
  } else if (s < kSecondsPerDay) {
    std::snprintf(text, sizeof text, "%lldh%02lldm", s / 3600, s / 60 % 60);
  } else {
    std::snprintf(text, sizeof text, "%lldd%02lldh", s / kSecondsPerDay,
                  s / 3600 % 24);
  }
  return text;
}

void TopScreen::Take(const Session &session) {
  ++sessions_;
  last_.push_back(session);
  if (last_.size() > kSessionsKept) last_.pop_front();
  RemoteFacts &remote = remotes_[std::string(session.remote_name())];
  ++remote.sessions;
  ++(session.direction == 'I' ? remote.incoming : remote.outgoing);
  // A session without a start still counts in the list and for its remote, but not in the figures
  // that need a time.
  if (!session.has_start) return;
  // The log's clock is that of the session taken last; TodayRow() and Draw() add this offset to
  // now when the zone is local.
  last_offset_ = session.offset;
  // Index 1 holds received sessions and index 0 the rest, as TodayRow() reads them. The whole
  // session goes to the day it started on, by the zone's clock.
  days_[DayOf(StartReading(session, zone_))][session.direction == 'I'].Add(
      session);
  // While started is 0, first and last hold nothing yet and are set outright. After that they are
  // a minimum and a maximum, so sessions may come out of order. started must grow only after both
  // tests.
  if (remote.started == 0 || session.start < remote.first) {
    remote.first = session.start;
  }
  if (remote.started == 0 || session.start > remote.last) {
    remote.last = session.start;
  }
  ++remote.started;
}

std::string TopScreen::SessionRow(const Session &s,
                                  std::size_t remote_width) const {
  // These widths and gaps must agree with the header and the sum of fixed columns in Draw().
  const std::size_t start_width = zone_ == TimeZone::kUtc ? 20 : 25;
  std::string row =
      Left(s.has_start ? FormatStart(s, zone_) : "-", start_width);
  row += std::string(kGap, ' ') +
         Right(FormatDuration(s.duration), kDurationWidth);
  row += std::string(kGap, ' ') + Left(DirectionName(s.direction), 3);
  row += std::string(kGap, ' ') + Right(std::to_string(s.speed), kSpeedWidth);
  row += std::string(kGap, ' ') +
         Left(ScreenText(s.remote_name(), remote_width), remote_width);
  return row + std::string(kGap, ' ') + std::to_string(s.end_first) + "/" +
         std::to_string(s.end_second);
}

std::string TopScreen::TodayRow(int64_t now) const {
  // The same clock as the keys of days_, or the lookup below would miss around midnight.
  const int64_t today =
      DayOf(now + (zone_ == TimeZone::kLocal ? last_offset_ : 0));
  std::string row = "Today, " +
                    FormatReading(today * kSecondsPerDay).substr(0, 10) +
                    (zone_ == TimeZone::kUtc ? " (UTC)" : " (the log's clock)");
  // Looked up with find(), so a day without sessions gets no entry.
  const auto day = days_.find(today);
  if (day == days_.end()) return row + ": no session yet";
  const TotalsFigures &made = day->second[0];
  const TotalsFigures &received = day->second[1];
  return row + ": " + Number(made.sessions + received.sessions) +
         " sessions, " + Number(made.sessions) + " made (" +
         FormatDuration(made.online_seconds) + " online), " +
         Number(received.sessions) + " received (" +
         FormatDuration(received.online_seconds) + " online)";
}

std::vector<std::string> TopScreen::BusiestRows(std::size_t width,
                                                std::size_t count) const {
  using Entry = std::pair<const std::string, RemoteFacts>;
  // Points into remotes_ instead of copying it. Entry must be the map's exact value type, const
  // key included: with another pair type the loop would bind to temporaries and the pointers would
  // dangle.
  std::vector<const Entry *> busiest;
  busiest.reserve(remotes_.size());
  for (const Entry &entry : remotes_) busiest.push_back(&entry);
  const auto more = [](const Entry *a, const Entry *b) {
    if (a->second.sessions != b->second.sessions) {
      return a->second.sessions > b->second.sessions;
    }
    return a->first < b->first;
  };
  const std::size_t shown = std::min(count, busiest.size());
  // Only the rows shown are put in order, which is cheaper than sorting every remote at each
  // redraw.
  std::partial_sort(busiest.begin(), busiest.begin() + long(shown),
                    busiest.end(), more);
  // The three count columns take 7 + 6 + 6 = 19, so a width of 39 leaves 20 for the name.
  // REQUIRES: width well above 19, as the subtraction is unsigned.
  const std::size_t remote_width = width - 19;
  std::vector<std::string> rows = {
      Fit("Busiest remotes", width),
      Fit(Left("Remote", remote_width) + Right("Calls", 7) + Right("Out", 6) +
              Right("In", 6),
          width)};
  for (std::size_t i = 0; i < shown; ++i) {
    const RemoteFacts &r = busiest[i]->second;
    // The name gets one byte less than its column, so a cut name never touches the count.
    rows.push_back(Fit(
        Left(ScreenText(busiest[i]->first, remote_width - 1), remote_width) +
            Right(Number(r.sessions), 7) + Right(Number(r.outgoing), 6) +
            Right(Number(r.incoming), 6),
        width));
  }
  return rows;
}

std::vector<TopScreen::QuietLink> TopScreen::QuietLinks(int64_t now) const {
  std::vector<QuietLink> quiet;
  for (const auto &[name, r] : remotes_) {
    // Counts sessions with a start, not all sessions, since only those moved first and last.
    if (r.started < kQuietMinCalls) continue;
    // n calls have n - 1 gaps: 4 calls over 6 hours are usually 2 hours apart, so the link is
    // quiet after more than 4 hours. With a usual gap of 10 minutes the hour's minimum decides
    // instead.
    const int64_t usual = (r.last - r.first) / int64_t(r.started - 1);
    const int64_t silent = now - r.last;
    // usual is 0 when the calls share one start; leaving those out also keeps the sort below from
    // dividing by zero.
    if (usual > 0 && silent > kQuietFactor * usual && silent > kQuietAtLeast) {
      // The name is a pointer to the map's key, good only while remotes_ keeps that entry.
      quiet.push_back({&name, silent, usual});
    }
  }
  // The most overdue first, for their usual pace; then by name.
  std::sort(quiet.begin(), quiet.end(),
            [](const QuietLink &a, const QuietLink &b) {
              // Silent 5 hours against a usual 1 gives 5 and comes before silent 10 against a
              // usual 4, which gives 2.5.
              const double ra = double(a.silent) / double(a.usual);
              const double rb = double(b.silent) / double(b.usual);
              if (ra != rb) return ra > rb;
              return *a.remote < *b.remote;
            });
  return quiet;
}

std::vector<std::string> TopScreen::QuietRows(std::size_t width,
                                              std::size_t count,
                                              int64_t now) const {
  const std::vector<QuietLink> quiet = QuietLinks(now);
  const std::size_t remote_width = width - 18;
  // The title counts every quiet link, also those beyond count that get no row.
  std::vector<std::string> rows = {
      Fit("Links gone quiet (" + Number(quiet.size()) + ")", width),
      Fit(Left("Remote", remote_width) + Right("Silent", 9) +
              Right("Usually", 9),
          width)};
  for (std::size_t i = 0; i < quiet.size() && i < count; ++i) {
    rows.push_back(
        Fit(Left(ScreenText(*quiet[i].remote, remote_width - 1), remote_width) +
                Right(ShortSpan(quiet[i].silent), 9) +
                Right(ShortSpan(quiet[i].usual), 9),
            width));
  }
  return rows;
}

// Gives exactly height rows of width bytes each, blanks included, so a new screen covers the old
// one fully. A height of 0 or less gives no rows, and a width below 1 is taken as 1.
std::vector<std::string> TopScreen::Draw(int width, int height,
                                         int64_t now) const {
  const std::size_t w = std::size_t(std::max(width, 1));
  std::vector<std::string> rows(std::size_t(std::max(height, 0)),
                                std::string(w, ' '));
  if (rows.empty()) return rows;
  // Past this check the unsigned subtractions below rely on the minimum sizes being large enough
  // for the fixed rows and columns.
  if (width < kTopMinWidth || height < kTopMinHeight) {
    const std::string note =
        "Window " + std::to_string(width) + "x" + std::to_string(height) +
        ": the view needs " + std::to_string(kTopMinWidth) + "x" +
        std::to_string(kTopMinHeight) + " or more; q ends it";
    rows[rows.size() / 2] = Fit(note, w);
    return rows;
  }
  const int64_t now_reading =
      now + (zone_ == TimeZone::kLocal ? last_offset_ : 0);
  const std::string clock = FormatReading(now_reading).substr(0, 16) +
                            (zone_ == TimeZone::kUtc ? " UTC" : " log's clock");
  std::size_t at = 0;
  rows[at++] = Spread("Quenrix sessions: " + Number(sessions_) +
                          " listed from " + ScreenText(logs_, w),
                      clock, w);
  rows[at++] = Fit(TodayRow(now), w);
  ++at;
  // The sessions get the odd row: a height of 24 leaves 15 rows for the lists, 8 for sessions and
  // 7 for remotes.
  const int lists = height - kFixedRows;
  const std::size_t session_rows = std::size_t((lists + 1) / 2);
  const std::size_t remote_rows = std::size_t(lists) - session_rows;

  const std::size_t start_width = zone_ == TimeZone::kUtc ? 20 : 25;
  // The 3 is the direction column, and the gaps are five for six columns. In UTC this makes 58, so
  // a window 80 wide leaves 22 for the remote.
  const std::size_t fixed =
      start_width + kDurationWidth + 3 + kSpeedWidth + kEndWidth + 5 * kGap;
  const std::size_t remote_width = w - fixed;
  rows[at++] = Fit("Last sessions, the newest first", w);
  rows[at++] =
      Fit(Left(zone_ == TimeZone::kUtc ? "Start (UTC)" : "Start (log's clock)",
               start_width) +
              std::string(kGap, ' ') + Right("Duration", kDurationWidth) +
              std::string(kGap, ' ') + "Dir" + std::string(kGap, ' ') +
              Right("Speed", kSpeedWidth) + std::string(kGap, ' ') +
              Left("Remote", remote_width) + std::string(kGap, ' ') + "End",
          w);
  for (std::size_t i = 0; i < session_rows; ++i, ++at) {
    // The newest session is at the back, so the list is read from there; rows without a session
    // stay blank.
    if (i < last_.size()) {
      rows[at] = Fit(SessionRow(last_[last_.size() - 1 - i], remote_width), w);
    }
  }
  ++at;
  // An odd width leaves one column over, which Fit() fills with a blank: 81 gives two blocks of
  // 39.
  const std::size_t column = (w - kGap) / 2;
  const std::vector<std::string> busiest = BusiestRows(column, remote_rows);
  const std::vector<std::string> quiet = QuietRows(column, remote_rows, now);
  // The 2 is for each block's title and header. Either block may run out first, and its side is
  // then left blank.
  for (std::size_t i = 0; i < remote_rows + 2; ++i, ++at) {
    const std::string left = i < busiest.size() ? busiest[i] : "";
    const std::string right = i < quiet.size() ? quiet[i] : "";
    rows[at] = Fit(Left(left, column) + std::string(kGap, ' ') + right, w);
  }
  rows.back() =
      Spread("q or Ctrl-C ends the view", "redrawn as sessions come", w);
  return rows;
}

}  // namespace kyv_lister
