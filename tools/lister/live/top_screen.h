// What the terminal view shows, laid out for a window of any size: the last
// sessions, today's totals by direction, the busiest remotes and the links
// that went quiet. Portable: the rows are plain text, the terminal seam
// puts them on the screen.
#ifndef KYV_TOOLS_LISTER_LIVE_TOP_SCREEN_H
#define KYV_TOOLS_LISTER_LIVE_TOP_SCREEN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lister/common/session.h"
#include "lister/common/wall_clock.h"
#include "lister/reports/totals.h"

namespace kyv_lister {

// The smallest window the view is laid out for; a smaller one is told so.
inline constexpr int kTopMinWidth = 80;
inline constexpr int kTopMinHeight = 24;

// A remote's text as the view shows it: control bytes as the listing shows
// them, and every other byte from 128 up as \xNN too, since the terminal's
// character set is not known; then cut to at most max bytes, never inside
// an escape, the last of them "~" when cut. REQUIRES: max >= 1.
std::string ScreenText(std::string_view text, std::size_t max);

// A span of seconds in its two largest units: "45s", "12m", "3h05m",
// "12d04h".
std::string ShortSpan(int64_t seconds);

class TopScreen {
 public:
  // logs: what is followed, for the heading.
  TopScreen(TimeZone zone, std::string logs)
      : zone_(zone), logs_(std::move(logs)) {}

  void Take(const Session &session);

  // The rows for a window of width × height at now (UTC seconds): height
  // rows, each of at most width bytes of printable ASCII.
  std::vector<std::string> Draw(int width, int height, int64_t now) const;

 private:
  struct RemoteFacts {
    uint64_t sessions = 0;
    uint64_t incoming = 0;
    uint64_t outgoing = 0;
    uint64_t started = 0;  // those with a start time
    int64_t first = 0;     // UTC seconds of the first and last start
    int64_t last = 0;
  };
  struct QuietLink {
    const std::string *remote;
    int64_t silent;  // seconds since its last start
    int64_t usual;   // its mean gap between starts
  };

  std::string SessionRow(const Session &s, std::size_t remote_width) const;
  std::string TodayRow(int64_t now) const;
  std::vector<std::string> BusiestRows(std::size_t width,
                                       std::size_t count) const;
  std::vector<QuietLink> QuietLinks(int64_t now) const;
  std::vector<std::string> QuietRows(std::size_t width, std::size_t count,
                                     int64_t now) const;

  TimeZone zone_;
  std::string logs_;
  uint64_t sessions_ = 0;
  int32_t last_offset_ = 0;   // of the latest session, for today on its clock
  std::deque<Session> last_;  // the newest at the back
  // Per day of the listing's clock: the calls made [0] and received [1].
  std::map<int64_t, std::array<TotalsFigures, 2>> days_;
  std::unordered_map<std::string, RemoteFacts> remotes_;
};

}  // namespace kyv_lister

#endif
