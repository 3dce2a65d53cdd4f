// Every session in its real year. A stamp has a day, a month and a time but
// no year; the library takes the year from today and gives a signed 32-bit
// time. The lister knows more: the file's date, the order of the lines. It
// learns from the library (GetDateTime on stamps it builds) what each stamp
// said and which offset was applied, then places the stamps of a log in the
// years their order implies, counted back from an anchor.
#ifndef KYV_TOOLS_LISTER_READING_YEARS_H
#define KYV_TOOLS_LISTER_READING_YEARS_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Kyv_Quenrix.h"
#include "lister/common/calendar.h"
#include "lister/common/remote_table.h"
#include "lister/common/session.h"

namespace kyv_lister {

using GetDateTimeFunction = decltype(&::GetDateTime);

// A 32-bit time read on the side of reference it lies nearest to: within
// 68 years either way. So a library whose clock is past January 2038 still
// gives 2039 times.
int64_t UnwrapNear(LogTime time, int64_t reference);

// "31.12 23:50:00": a reading as the log's stamp writes it.
std::string StampText(WallSeconds wall);

// What the library read in a stamp: its date and time as written, on the
// library's own calendar, and the offset east of UTC it applied.
struct StampReading {
  WallSeconds wall = 0;
  int32_t offset = 0;
};

// The library's clock as its answers show it: its zone's standard offset,
// and, per hour of the year, whether its daylight rule took an hour off.
// Read and StampOf may be called from several threads at once: the library
// is asked by one at a time, and an hour once learnt is read without a lock.
class LibraryClock {
 public:
  // now: the real time, which the library's today follows.
  LibraryClock(GetDateTimeFunction get_date_time, int64_t now);

  // The stamp that gave time. REQUIRES: time != 0.
  StampReading Read(LogTime time);

  // The stamp the library gave utc, in utc's own year: the inverse of Read
  // with the year placed. Of the two offsets the library applies, standard
  // and an hour more, the one whose stamp it reads back as utc (read in its
  // own year, then moved back as the placement moves it); standard when
  // neither does.
  StampReading StampOf(int64_t utc);

  // The standard offset east of UTC, and the library's current year.
  int32_t standard_offset() const { return standard_offset_; }
  int64_t current_year() const { return current_year_; }
  // How often GetDateTime has been asked, for tests of the cost.
  std::size_t calls() const { return calls_.load(std::memory_order_relaxed); }

 private:
  // The library's time for the stamp of a reading.
  LogTime TimeOfStamp(WallSeconds wall);
  // Whether the stamp of the standard-time reading std_wall was in daylight
  // time (one hour later), for a time within its hour.
  bool InDaylight(WallSeconds std_wall, LogTime time);

  GetDateTimeFunction get_date_time_;
  int64_t now_;
  int32_t standard_offset_ = 0;
  int64_t current_year_ = 1970;
  // Per standard-time hour from first_hour_: 0 not yet asked, 1 standard,
  // 2 daylight, 3 neither candidate (read as standard). Two threads that
  // learn the same hour store the same state.
  int64_t first_hour_ = 0;
  std::size_t hour_count_ = 0;
  std::unique_ptr<std::atomic<uint8_t>[]> hours_;
  std::mutex library_;  // held while GetDateTime is asked
  std::atomic<std::size_t> calls_{0};
};

// Where a log's years are counted back from.
enum class AnchorKind {
  kFileDate,  // the file's modification time
  kToday,     // standard input, a pipe, a followed log
  kEndDate,   // --end-date: the date of the log's last line
  kHistory,   // where the history holds the log's sessions (--db)
  // The date a compressed file's header records (gzip's MTIME).
  kHeaderDate,
};

struct Anchor {
  AnchorKind kind = AnchorKind::kToday;
  // kFileDate, kHeaderDate, kToday: the moment (UTC). kEndDate: the last
  // second of the date on the log's own clock. kHistory: the stamp of the
  // session found there, placed.
  int64_t time = 0;
};

// No zone's clock is further ahead of UTC than this (UTC+14:00): at its
// anchor's moment no log's clock read later, so the last session of a log
// anchored on a moment has a stamp at most this far past the anchor's UTC
// reading.
inline constexpr int64_t kFarthestZoneAhead = 14 * 3600;

// The words for an anchor: "the file's date, 2026-03-31T10:00:00Z".
std::string DescribeAnchor(const Anchor &anchor);

// A place where the stamps run back in time: a session earlier in the year
// than the one before it, by more than a day. It starts a new year.
struct RunBack {
  std::size_t session = 0;  // its number in the log, from 1
  WallSeconds before = 0;   // the previous stamp, placed
  WallSeconds after = 0;    // this one's, placed
};

// The years a log's sessions were placed in: what the messages and the
// report's context say about it.
struct LogYears {
  std::string log;  // as the user named it
  Anchor anchor;
  bool has_start = false;  // false: no session had a start time
  int64_t first_year = 0;  // of the first and the last session placed
  int64_t last_year = 0;
  int64_t first_start = 0;  // their UTC starts, as placed
  int64_t last_start = 0;
  std::vector<RunBack> run_backs;
  // The days its sessions name: the last session's, and one more for each
  // session on another date than the one after it.
  std::size_t days = 0;
};

// A log whose stamps run back far more often than a log written in time
// order can (once a year): at least 8 times, and more than once per ten
// days of sessions.
bool OutOfOrder(const LogYears &years);

// The one line that says where the stamps ran back and which years were
// assumed, or that the log is out of order; empty when they never ran
// back.
std::string RunBackMessage(const LogYears &years);

// The line for a followed log whose stamps ran back (its last run-back):
// a new year begins there.
std::string YearTurnMessage(const LogYears &years);

// The sessions of one log, held in a few bytes each until their years are
// placed, then given out in order; after that (a followed log) each new one
// follows the year of the one before it.
class YearPlacer {
 public:
  // charset: how the remotes' bytes from 128 up read.
  explicit YearPlacer(LibraryClock *clock, Charset charset = kDefaultCharset)
      : clock_(clock), charset_(charset) {}

  // Keeps a record until Place.
  void Hold(const SessionRecord &record);
  std::size_t held() const { return held_.size(); }
  // Keeps the count records that other holds from its first on, after
  // those held here, as Hold would have kept them. REQUIRES: other placed
  // nothing, first + count <= other.held().
  void Append(const YearPlacer &other, std::size_t first, std::size_t count);

  // Places the held sessions, the last at or just before the anchor (see
  // kFarthestZoneAhead), gives them to emit in order until it returns
  // false, and forgets them. years->log is left as it was. The same as
  // Arrange, then Emit.
  void Place(const Anchor &anchor, LogYears *years,
             const std::function<bool(const Session &)> &emit);

  // The first half of Place: works out the years of the held sessions and
  // fills *years (but its log), keeping the sessions.
  void Arrange(const Anchor &anchor, LogYears *years);
  // After Arrange: every session moved by whole years (a history that holds
  // the log's sessions in other years), *years with them.
  void ShiftYears(int64_t shift, LogYears *years);
  // After Arrange: the first and the last session with a start, as a
  // history would hold them (none when no session had a start).
  struct Probe {
    WallSeconds stamp = 0;  // its reading, placed in its year
    std::string remote;
    int32_t end_first = 0;
    int32_t end_second = 0;
  };
  std::vector<Probe> Probes() const;
  // Arrange with the held sessions looked at in shares, each on a thread of
  // its own: share_starts are their first sessions, in order. The years are
  // the same whatever the shares. REQUIRES: share_starts[0] == 0, starts
  // increasing and below held().
  void Arrange(const Anchor &anchor, LogYears *years,
               const std::vector<std::size_t> &share_starts);
  // The first sessions of up to count shares of the held ones, about equal.
  std::vector<std::size_t> ShareStarts(std::size_t count) const;
  // After Arrange: gives the sessions to emit in order, in their years,
  // until it returns false, and forgets them.
  void Emit(const std::function<bool(const Session &)> &emit);
  // After Arrange: gives the sessions from first up to end (not included)
  // to emit, in order and in their years as Emit gives them, until it
  // returns false (then false). Safe on several threads at once, until
  // Forget. REQUIRES: first <= end <= held().
  bool EmitShare(std::size_t first, std::size_t end,
                 const std::function<bool(const Session &)> &emit) const;
  // After the shares are emitted: forgets the held sessions, as Emit does.
  void Forget();
  // Whether Arrange at anchor would put the held sessions in the years a
  // walk of the whole log puts them in, when the log's sessions before
  // them are in the history already, the last of them placed at
  // before_stamp (its stamp in its year): the year that anchor gives that
  // last one, counted back over the held ones, is the one it has.
  bool Continues(const Anchor &anchor, WallSeconds before_stamp);

  // Whether some held sessions are in a temporary file, and why keeping
  // them there failed (empty when it did not): a placer that failed may
  // give wrong sessions, and its log is not to be listed.
  bool spilled() const { return held_.spilled(); }
  std::string held_error() const { return held_.error(); }

  // The last session placed with a start: its stamp in its year, and the
  // offset of that stamp from UTC; false when none was.
  bool LastPlaced(WallSeconds *stamp, int32_t *offset) const {
    *stamp = last_wall_;
    *offset = last_offset_;
    return placed_any_;
  }

  // A followed log began anew (rotated, truncated): its next session is
  // placed at or before the anchor given to Next again, and counted from 1.
  void Restart() {
    placed_any_ = false;
    count_ = 0;
  }

  // After Place: the session of a record that came later, in the year of
  // the one before it, or the next when its stamp runs back (then added to
  // years->run_backs). The first one ever is placed at or before the
  // anchor.
  Session Next(const SessionRecord &record, const Anchor &anchor,
               LogYears *years);

 private:
  // A record as held: 28 bytes, the remote's word as a number.
  struct Held {
    LogTime start;
    int32_t duration;
    int32_t speed;
    int32_t end_first;
    int32_t end_second;
    uint32_t remote;
    char direction;
  };
  // The held records, in chunks: they grow without copying, 28 bytes
  // each and a pointer per chunk. Past a bound on the chunks that all the
  // lists keep in memory (kHeldMemoryBytes), a list writes its full chunks to
  // a temporary file of its own and reads them back when asked: a log of
  // any size is held in a few MiB. Any number of threads may read a list at
  // once (each keeps the chunks it read last); one adds to it.
  class HeldList {
   public:
    HeldList();
    HeldList(HeldList &&other) noexcept;
    HeldList &operator=(HeldList &&other) noexcept;
    ~HeldList();

    void push_back(const Held &held) {
      if ((size_ & mask_) == 0) NewChunk();
      chunks_.back()[size_ & mask_] = held;
      ++size_;
    }
    Held operator[](std::size_t i) const {
      const std::size_t chunk = i >> shift_;
      if (chunk >= spilled_) return chunks_[chunk - spilled_][i & mask_];
      if (t_last.file == file_ && t_last.piece == i >> read_shift_) {
        return t_last.held[i & read_mask_];
      }
      return ReadSpilled(i);
    }
    std::size_t size() const { return size_; }
    // Whether some of its chunks are in the temporary file.
    bool spilled() const { return spilled_ != 0; }
    // Whether the temporary file could not be made, written or read back,
    // and why (empty when it could). After a failed write the chunks stay
    // in memory; after a failed read the record given was zeros.
    bool failed() const;
    std::string error() const;

   private:
    struct Spill;
    // A new chunk for the next record: in memory, or the full ones written
    // out first when the lists hold too much.
    void NewChunk();
    // Writes every full chunk in memory to the file; false on failure.
    bool WriteOut();
    Held ReadSpilled(std::size_t i) const;
    void Release();

    // A thread reads a file's chunks in pieces of 2^kReadShift records
    // (28 KiB) at most, and keeps two.
    static constexpr unsigned kReadShift = 10;
    // The piece this thread read from a file last: the file's number
    // (never 0, never used again) and the piece's; zeros at first.
    struct LastRead {
      uint64_t file;
      std::size_t piece;
      const Held *held;
    };
    static inline thread_local LastRead t_last;

    unsigned shift_;  // a chunk holds 2^shift_ records
    std::size_t mask_;
    unsigned read_shift_;  // a piece read back holds 2^read_shift_
    std::size_t read_mask_;
    // The chunks from number spilled_ on; those before are in the file.
    std::vector<std::unique_ptr<Held[]>> chunks_;
    std::size_t spilled_ = 0;
    std::size_t size_ = 0;
    std::unique_ptr<Spill> spill_;
    uint64_t file_ = 0;  // the number of spill_'s file, once made
  };

  // The session of a held record, its start's reading placed as placed
  // (unused without a start) at offset.
  Session SessionIn(const Held &held, WallSeconds placed, int32_t offset) const;
  // The held duration, except where the end line's stamp, read in the
  // start's year, fell before a start of December: an end of January is in
  // the next year, so the placed end follows the placed start. A library
  // that reads each stamp's year from today alone gives that in December.
  int32_t PlacedDuration(const Held &held, WallSeconds placed,
                         int32_t offset) const;
  // A library year without 29 February reads its stamps as 01.03: true for
  // a reading dated 01.03 in such a year that is placed in a leap year.
  static bool ReadsLeapDay(const Date &date, int64_t year);
  // How many of the sessions from first on, all read as 01.03, were of
  // 29.02: those before the time of day first runs back (0 when it never
  // does, and the day cannot be told).
  std::size_t LeapDaySessions(std::size_t first) const;

  // A run-back found in a share: the session that starts a new year, and
  // the readings of it and of the session with a start before it.
  struct Turn {
    std::size_t later;
    WallSeconds before;
    WallSeconds after;
  };
  struct ShareTurns {
    std::vector<Turn> turns;
    std::size_t day_changes = 0;  // pairs whose days differ
  };
  // Each session with a start from first up to end (not included) against
  // the one with a start before it: where the stamps run back, and how
  // often the day changes.
  ShareTurns TurnsIn(std::size_t first, std::size_t end) const;
  // Where Emit stands as it comes to session first.
  struct EmitState {
    int64_t session_year = 0;
    std::size_t next_start = 0;  // in year_starts_
    bool on_first_of_march = false;
    std::size_t leap_days = 0;  // sessions still to move back to 29.02
  };
  EmitState StateAt(std::size_t first) const;
  // The year Emit gives session i (with a start).
  int64_t YearOf(std::size_t i) const;

  // The number of the record's remote, as UTF-8 text, in remotes_.
  uint32_t RemoteNumber(const SessionRecord &record);

  LibraryClock *clock_;
  Charset charset_;
  HeldList held_;
  // What Arrange found: the year of the first session with a start, and
  // the sessions that begin each later year.
  int64_t first_year_ = 0;
  std::vector<std::size_t> year_starts_;
  // The remotes' texts, each once: a held session keeps its number.
  RemoteTable<bool> remotes_;
  // The last session placed: its year and its place in the year.
  bool placed_any_ = false;
  int64_t last_year_ = 0;
  int64_t last_in_year_ = 0;
  WallSeconds last_wall_ = 0;  // its reading, placed
  int32_t last_offset_ = 0;    // and the offset of that reading
  std::size_t count_ = 0;      // sessions of the log so far
};

// The bytes of held sessions all placers keep in memory before one writes
// its sessions to a temporary file (TemporaryFolder()).
inline constexpr std::size_t kHeldMemoryBytes = std::size_t{4} << 20;

// A held chunk is of 2^kHeldChunkShift sessions.
inline constexpr unsigned kHeldChunkShift = 12;

// For tests: placers made after this hold their sessions in chunks of
// 2^chunk_shift (at most kHeldChunkShift), and spill once the chunks of
// all of them in memory would hold more than memory_sessions.
// ResetHeldSpill() sets the lister's own again.
void SetHeldSpillForTests(unsigned chunk_shift, std::size_t memory_sessions);
void ResetHeldSpill();

// Where a reading stands in its year, in seconds from 1 January, counted
// on a leap year's calendar so that 29.02 has its place.
int64_t PlaceInYear(WallSeconds wall);

// The reading moved to year: the same date and time of day. 29.02 in a
// year without it is 01.03.
WallSeconds InYear(WallSeconds wall, int64_t year);

// The latest year in which the reading falls at or before limit.
int64_t YearAtOrBefore(WallSeconds wall, WallSeconds limit);

}  // namespace kyv_lister

#endif
