// Synthetic Quenrix logs for tests and benchmarks: realistic ones, with the
// quirks a real log has, and adversarial ones that push each forward search
// of the session scanner to its limit. The same kind, seed and end date give
// the same bytes on every platform.
#ifndef KYV_TOOLS_LOGGEN_LOG_GENERATOR_H
#define KYV_TOOLS_LOGGEN_LOG_GENERATOR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kyv_loggen {

enum class LogKind {
  kRealistic,        // dialled and answered calls, both answer forms, busy
                     // lines, failed dials, sessions without end lines, long
                     // sessions, blanks around end numbers; CR LF line ends
  kNoRemote,         // as realistic, but no "Remote " line anywhere
  kDialWithoutBar,   // dial lines without "|", and none anywhere else
  kEndWithoutSlash,  // end lines without "/", and none anywhere else
  kHugeLine,         // realistic sessions with one stamped line of nine
                     // tenths of the size after the first twentieth
  kNotALog,          // lines of words, none stamped
  kEmptyLines,       // realistic entries between runs of empty lines (bare
                     // line feeds), as a run of NULs becomes in the lister;
                     // three quarters of the bytes are line feeds
  kOneCharLines,     // realistic entries between runs of one-character
                     // lines; three quarters of the bytes are such lines
};

const char *KindName(LogKind kind);

// A day of the Gregorian calendar (leap years included, back before 1582
// as well).
struct Date {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to the month's length
};

// A moment as a log line stamps it, with the year that the stamp leaves out.
struct DateTime {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
};

// The day the logs of GenerateLog end on when no date is given: fixed, so
// that tests and benchmarks get the same bytes whatever the day they run.
inline constexpr Date kDefaultEndDate = {2025, 12, 31};

// Whether date is a real day: month 1 to 12, day within that month.
bool IsRealDate(const Date &date);

// The day days after date (before it when days is negative).
Date AddDays(const Date &date, int64_t days);

// Appends a log's entries one at a time: a call, a failed dial, a busy line.
// The log keeps a real calendar. Each day has a quota of 20 to 60 sessions
// spread over it (a long session or a late one may run past midnight, and
// the next day then starts at once); the entries and their bytes do not
// depend on the day the log starts on, only on kind and seed.
class LogGenerator {
 public:
  // A log whose first entry falls on first_day. When starts is not null,
  // the true start of each session written (the stamp of its "Dial:" or
  // "Incoming call:" line, with its year) is appended to it: a call
  // answered by CONNECT whose end line follows, as the adversarial kinds
  // write it too.
  LogGenerator(LogKind kind, uint32_t seed, Date first_day,
               std::vector<DateTime> *starts = nullptr);
  void AppendEntry(std::string *out);
  // A stamped line of message at the generator's current time.
  void AppendLine(std::string *out, const std::string &message);
  // The days from the first day to that of the last stamped line so far.
  int64_t LastLineDay() const { return last_line_day_; }

 private:
  void Entry(std::string *out);
  uint32_t Next();
  uint32_t Below(uint32_t n) { return Next() % n; }
  void Line(std::string *out, const std::string &message);
  void Advance(uint32_t lo, uint32_t hi);
  void NextDay();
  void StartDay();
  void WaitForNextEntry();
  void StartSession();
  void Body(std::string *out, bool end_line, bool blanks, bool long_session);
  std::string Address(uint32_t node) const;

  LogKind kind_;
  uint32_t state_;
  // The time: days from the first day, that day's date, and its second.
  int64_t day_ = 0;
  Date date_;
  uint32_t second_of_day_ = 0;
  // The day's quota of sessions and how many it has had.
  int64_t quota_day_ = -1;
  uint32_t quota_ = 0;
  uint32_t sessions_today_ = 0;
  int64_t last_line_day_ = 0;
  std::vector<DateTime> *starts_;
};

// The first day of the log of kind, size and seed that GenerateLog makes,
// when its last line is to fall on end_date: the log is made once to count
// its days.
Date FirstDayOf(LogKind kind, std::size_t size, uint32_t seed, Date end_date);

// A whole log of at least size bytes (one entry more than fits) whose last
// stamped line falls on end_date.
std::string GenerateLog(LogKind kind, std::size_t size, uint32_t seed = 1,
                        Date end_date = kDefaultEndDate);

// The same log as GenerateLog's, with the true start of every session it
// holds, in the order written. Its years run on where the stamps run back
// at each New Year.
struct DatedLog {
  std::string text;
  std::vector<DateTime> session_starts;
};
DatedLog GenerateDatedLog(LogKind kind, std::size_t size, uint32_t seed,
                          Date end_date);

}  // namespace kyv_loggen

#endif
