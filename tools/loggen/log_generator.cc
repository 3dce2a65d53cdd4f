/*
 * Makes synthetic modem logs from a seeded random sequence and a simulated clock. An entry first
 * moves the clock by a pause, then draws what sort of call it is and writes its lines; the same
 * clock gives the stamps and the recorded session starts. A whole log takes two runs with the same
 * kind, size and seed: the first only counts the days, the second starts that many days before the
 * end date. So no draw may depend on the date or on whether starts are recorded.
 */
#include "loggen/log_generator.h"

#include <cstdio>
#include <cstring>

namespace kyv_loggen {
namespace {

constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kNodes = 40;
constexpr const char *kCrLf = "\r\n";
constexpr std::size_t kMebibyte = std::size_t{1} << 20;
// Each day has a quota of sessions, spread over it up to 23:00: a session
// with the failed calls around it takes some 220 seconds on average, and
// about ten entries make seven sessions.
constexpr uint32_t kFewestSessions = 20;
constexpr uint32_t kMostSessions = 60;
constexpr uint32_t kSpreadUntil = 23 * 3600;
constexpr uint32_t kSecondsPerSession = 220;
constexpr uint32_t kShortestGap = 30;

const char *const kSpeeds[] = {"33600/ARQ/V34/LAPM/V42BIS", "28800/ARQ/V34",
                               "14400/ARQ/V32b", "9600/ARQ", "2400"};
// The speeds without slashes, for kEndWithoutSlash. Both speed tables must keep five items, since
// Entry picks from them with Below(5).
const char *const kPlainSpeeds[] = {"33600", "28800", "14400", "9600", "2400"};
// Picked with % 12 and Below(12), so a change in the number of words must be made there too. A
// word holding "/" or "|" would spoil the kinds that promise none.
const char *const kWords[] = {"lorem",  "ipsum",   "dolor", "sit",
                              "amet",   "quenrix", "modem", "mail",
                              "packet", "night",   "line",  "caller"};

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  // month is not checked here and must be 1 to 12. February has 28 days in 1900 and 29 in 2000.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

Date DayAfter(Date date) {
  if (++date.day > DaysInMonth(date.year, date.month)) {
    date.day = 1;
    if (++date.month > 12) {
      date.month = 1;
      ++date.year;
    }
  }
  return date;
}

// Days since 1970-01-01 of a date, and back (the proleptic Gregorian
// calendar in eras of 400 years, which repeat exactly).
int64_t DayNumberOf(const Date &date) {
  // Years are counted from March, which puts the leap day last. 1970-01-01 becomes year 1969,
  // month 10, era 4 and day_of_era 135080, and 4 * 146097 + 135080 - 719468 is 0.
  const int64_t year = date.year - (date.month <= 2 ? 1 : 0);
  // Integer division cuts towards zero; taking 399 off a negative year first makes it round down.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t month_from_march = (date.month + 9) % 12;
  const int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

Date DateOf(int64_t day_number) {
  const int64_t z = day_number + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t day_of_era = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last day of an era, 146096, gives (146096
  // - 100 + 4 - 1) / 365 = 399; without the last term it would give 400, a year too many.
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 +
                               day_of_era / 36524 - day_of_era / 146096) /
                              365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const int day =
      static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const int month = static_cast<int>(
      month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  const int year =
      static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

// The generator that writes kind: a huge-line log is a realistic one with
// its line put in.
LogKind GeneratorKind(LogKind kind) {
  return kind == LogKind::kHugeLine ? LogKind::kRealistic : kind;
}

// Appends the log of kind to *out until size bytes were made; with keep
// false, *out is emptied each time it holds a mebibyte.
void Produce(LogGenerator *generator, LogKind kind, std::size_t size,
             std::string *out, bool keep) {
  // Counts the bytes already thrown away, so that a run with keep false stops after the same entry
  // as one that keeps its text.
  std::size_t dropped = 0;
  const auto made = [&] { return dropped + out->size(); };
  const auto append = [&] {
    generator->AppendEntry(out);
    if (!keep && out->size() >= kMebibyte) {
      dropped += out->size();
      out->clear();
    }
  };
  // For a size of 1000000: entries up to at least 50000 bytes, one line of about 900000, then
  // entries for the rest.
  if (kind == LogKind::kHugeLine) {
    while (made() < size / 20) append();
    // The stamp and its blank count towards the line's length.
    const std::size_t length = size / 10 * 9;
    std::string message;
    while (message.size() + 15 < length) {
      message += kWords[(message.size() + 15) % 12];
      message += ' ';
    }
    generator->AppendLine(out, message);
  }
  while (made() < size) append();
}

}  // namespace

bool IsRealDate(const Date &date) {
  // The month is tested first because DaysInMonth uses it as a table index.
  return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= DaysInMonth(date.year, date.month);
}

Date AddDays(const Date &date, int64_t days) {
  return DateOf(DayNumberOf(date) + days);
}

// quenrix-genlog compares its KIND argument with these names, so changing one changes the command
// line.
const char *KindName(LogKind kind) {
  switch (kind) {
    case LogKind::kRealistic:
      return "realistic";
    case LogKind::kNoRemote:
      return "no_remote";
    case LogKind::kDialWithoutBar:
      return "dial_without_bar";
    case LogKind::kEndWithoutSlash:
      return "end_without_slash";
    case LogKind::kHugeLine:
      return "huge_line";
    case LogKind::kNotALog:
      return "not_a_log";
    case LogKind::kEmptyLines:
      return "empty_lines";
    case LogKind::kOneCharLines:
      return "one_char_lines";
  }
  return "?";
}

// starts is not owned and must outlive the generator. With seed 0 the state is 1: xorshift turns 0
// into 0, so without the + 1 that seed would draw only zeros.
LogGenerator::LogGenerator(LogKind kind, uint32_t seed, Date first_day,
                           std::vector<DateTime> *starts)
    : kind_(kind),
      state_(seed * 2654435761u + 1u),
      date_(first_day),
      starts_(starts) {}

// xorshift32: small, and the same everywhere.
uint32_t LogGenerator::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

void LogGenerator::NextDay() {
  // day_ and date_ must move together. The second of the day is left to the caller: Advance
  // carries the rest over, WaitForNextEntry sets it to 0.
  ++day_;
  date_ = DayAfter(date_);
}

void LogGenerator::Advance(uint32_t lo, uint32_t hi) {
  // Both ends are included. A number is drawn even when lo equals hi.
  second_of_day_ += lo + Below(hi - lo + 1);
  while (second_of_day_ >= kSecondsPerDay) {
    second_of_day_ -= kSecondsPerDay;
    NextDay();
  }
}

void LogGenerator::StartDay() {
  // Marks the quota as belonging to this day; WaitForNextEntry compares the two to notice a
  // midnight passed since.
  quota_day_ = day_;
  quota_ = kFewestSessions + Below(kMostSessions - kFewestSessions + 1);
  sessions_today_ = 0;
}

// The pause before an entry: the rest of the day's quota is spread over
// what is left of the day. A day whose quota is met ends there.
void LogGenerator::WaitForNextEntry() {
  // True for the first entry, as quota_day_ starts at -1, and after a session that ran past
  // midnight. What was left of the old day's quota is dropped.
  if (day_ != quota_day_) {
    StartDay();
  } else if (sessions_today_ >= quota_) {
    NextDay();
    second_of_day_ = 0;
    StartDay();
  }
  const uint32_t remaining =
      sessions_today_ < quota_ ? quota_ - sessions_today_ : 1;
  // Signed, since late in the day the result falls below zero; the pause is then just
  // kShortestGap.
  const int64_t free = int64_t{kSpreadUntil} - second_of_day_ -
                       int64_t{remaining} * kSecondsPerSession;
  // The 7 / 10 turns time per session into time per entry, as seven entries in ten are sessions.
  // At midnight with a quota of 40, free is 82800 - 8800 = 74000 and mean is 74000 * 7 / 400 =
  // 1295, so the pause is 30 to 2620 seconds.
  const auto mean =
      free > 0 ? static_cast<uint32_t>(free * 7 / (int64_t{remaining} * 10))
               : 0u;
  Advance(kShortestGap, kShortestGap + 2 * mean);
  // The pause itself may cross midnight, and the coming session must count towards the new day.
  if (day_ != quota_day_) StartDay();
}

void LogGenerator::StartSession() {
  // Counted before the null check: FirstDayOf records no starts, yet its run must meet the quotas
  // on the same days as the recording run.
  ++sessions_today_;
  if (starts_ == nullptr) return;
  starts_->push_back({date_.year, date_.month, date_.day,
                      static_cast<int>(second_of_day_ / 3600),
                      static_cast<int>(second_of_day_ / 60 % 60),
                      static_cast<int>(second_of_day_ % 60)});
}

void LogGenerator::Line(std::string *out, const std::string &message) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d.%02d %02u:%02u:%02u ", date_.day,
                date_.month, second_of_day_ / 3600, second_of_day_ / 60 % 60,
                second_of_day_ % 60);
  *out += stamp;
  *out += message;
  *out += kCrLf;
  // Only stamped lines come through here. Lines added straight to *out, such as CONNECT or BUSY,
  // leave the last day as it is.
  last_line_day_ = day_;
}

void LogGenerator::AppendLine(std::string *out, const std::string &message) {
  Line(out, message);
}

std::string LogGenerator::Address(uint32_t node) const {
  // Node 35 gives "2:5015/246": 35 % 30 + 10 is 15, and 35 * 7 + 1 is 246.
  char text[32];
  // Without a slash where the log must hold none.
  std::snprintf(
      text, sizeof text,
      kind_ == LogKind::kEndWithoutSlash ? "2:50%02u.%u" : "2:50%02u/%u",
      node % 30 + 10, node * 7 + 1);
  return text;
}

void LogGenerator::Body(std::string *out, bool end_line, bool blanks,
                        bool long_session) {
  const uint32_t node = Below(kNodes);
  Advance(1, 4);
  Line(out, "EMSI handshake");
  if (kind_ != LogKind::kNoRemote) {
    Advance(0, 2);
    Line(out, "Remote system:");
    Line(out, Address(node) + "@fidonet Point " + std::to_string(node) +
                  ", Sysop " + kWords[node % 12]);
  }
  // 40 to 199 files in a long session, otherwise 1 to 4.
  const uint32_t files = long_session ? 40 + Below(160) : 1 + Below(4);
  for (uint32_t i = 0; i < files; ++i) {
    Advance(2, 60);
    char text[64];
    std::snprintf(text, sizeof text, "%s %08x.pkt (%u KB)",
                  i % 2 == 0 ? "Sending" : "Receiving", Next(), Below(400));
    Line(out, text);
  }
  Advance(2, 120);
  // A lost carrier leaves neither an end line nor a "Hang up".
  if (!end_line) {
    Line(out, "Carrier lost");
    return;
  }
  const uint32_t sent = Below(500);
  const uint32_t received = Below(500);
  char text[64];
  // Tested before blanks, whose form would bring a slash in.
  if (kind_ == LogKind::kEndWithoutSlash) {
    std::snprintf(text, sizeof text, "End EMSI session: %u %u", sent, received);
  } else if (blanks) {
    std::snprintf(text, sizeof text, "End EMSI session:  %u / %u ", sent,
                  received);
  } else {
    std::snprintf(text, sizeof text, "End EMSI session: %u/%u", sent, received);
  }
  Line(out, text);
  Advance(0, 2);
  Line(out, "Hang up");
}

void LogGenerator::AppendEntry(std::string *out) {
  // *out may already hold earlier entries, so only the growth from here is measured.
  const std::size_t before = out->size();
  Entry(out);
  if (kind_ != LogKind::kEmptyLines && kind_ != LogKind::kOneCharLines) return;
  // A run of filler lines of thrice the entry's length.
  const char *line = kind_ == LogKind::kEmptyLines ? "\n" : "x\n";
  const std::size_t line_length = std::strlen(line);
  // An entry of 400 bytes is followed by 1200 line feeds or by 600 lines of "x", which makes the
  // filler three quarters of the total.
  const std::size_t run = 3 * (out->size() - before);
  for (std::size_t n = 0; n < run; n += line_length) *out += line;
}

void LogGenerator::Entry(std::string *out) {
  WaitForNextEntry();
  // Nothing is stamped here, so LastLineDay stays 0 and FirstDayOf returns the end date itself.
  if (kind_ == LogKind::kNotALog) {
    std::string line;
    for (uint32_t i = 0, n = 4 + Below(10); i < n; ++i) {
      line += kWords[Below(12)];
      line += ' ';
    }
    *out += line + kCrLf;
    return;
  }
  const bool plain = kind_ == LogKind::kEndWithoutSlash;
  const char *speed = plain ? kPlainSpeeds[Below(5)] : kSpeeds[Below(5)];
  const std::string bar = kind_ == LogKind::kDialWithoutBar ? "" : " |";
  const std::string dial = "Dial: " + Address(Below(kNodes)) + " (555-0" +
                           std::to_string(100 + Below(900)) + ")" + bar;
  // Rolls 0 to 64 and 83 to 87 call StartSession, 70 in 100. WaitForNextEntry reckons with that
  // share, so change the two together.
  const uint32_t roll = Below(100);
  const bool blanks = Below(100) < 8;
  const bool long_session = Below(100) < 2;
  if (roll < 20) {  // dialled, answered on the next line
    // StartSession comes right before the line it records, with no Advance between, so that the
    // start equals the stamp.
    StartSession();
    Line(out, dial);
    *out += std::string("CONNECT ") + speed + kCrLf;
    Body(out, true, blanks, long_session);
  } else if (roll < 35) {  // dialled, answered on the dial line
    StartSession();
    Line(out, dial + (bar.empty() ? " " : " > ") + "CONNECT " + speed);
    Body(out, true, blanks, long_session);
  } else if (roll < 50) {  // answered, on the same line
    Line(out, "Ring");
    Advance(3, 9);
    // Called after the pause, so the start is that of the "Incoming call:" line and not of the
    // ring.
    StartSession();
    Line(out, std::string("Incoming call: CONNECT ") + speed);
    Body(out, true, blanks, long_session);
  } else if (roll < 65) {  // answered, on the next line
    Line(out, "Ring");
    Advance(3, 9);
    StartSession();
    Line(out, "Incoming call: ");
    *out += std::string("CONNECT ") + speed + kCrLf;
    Body(out, true, blanks, long_session);
  } else if (roll < 75) {  // busy
    Line(out, dial);
    *out += std::string("BUSY") + kCrLf;
    Line(out, "Line busy, next try in 2 minutes");
  } else if (roll < 83) {  // no carrier
    Line(out, dial);
    *out += std::string("NO CARRIER") + kCrLf;
    Line(out, "Dial failed");
  } else if (roll < 88) {  // a failed dial right before one that connects
    Line(out, dial);
    *out += std::string("NO DIALTONE") + kCrLf;
    // Both dials bear the same stamp, but only the second, which connects, is recorded.
    StartSession();
    Line(out, dial);
    *out += std::string("CONNECT ") + speed + kCrLf;
    Body(out, true, blanks, long_session);
  } else if (roll < 93) {  // the carrier lost before the end line
    // No StartSession: without an end line the call is neither recorded nor counted towards the
    // quota.
    Line(out, "Ring");
    Line(out, std::string("Incoming call: CONNECT ") + speed);
    Body(out, false, false, false);
  } else {  // a quiet stretch: the mail program's own lines
    Line(out, "Modem initialised");
    Line(out, "Waiting for calls");
  }
}

Date FirstDayOf(LogKind kind, std::size_t size, uint32_t seed, Date end_date) {
  // The entries are the same whatever the first day: count from end_date.
  LogGenerator generator(GeneratorKind(kind), seed, end_date);
  std::string scratch;
  Produce(&generator, kind, size, &scratch, false);
  // If the last stamped line falls on day 12 and end_date is 2025-12-31, the log starts on
  // 2025-12-19.
  return AddDays(end_date, -generator.LastLineDay());
}

std::string GenerateLog(LogKind kind, std::size_t size, uint32_t seed,
                        Date end_date) {
  return GenerateDatedLog(kind, size, seed, end_date).text;
}

DatedLog GenerateDatedLog(LogKind kind, std::size_t size, uint32_t seed,
                          Date end_date) {
  DatedLog log;
  // The spare room is for the last entry, which may run past size: 199 file lines take under 10
  // KB, and filler makes that four times as much.
  log.text.reserve(size + 64 * 1024);
  LogGenerator generator(GeneratorKind(kind), seed,
                         FirstDayOf(kind, size, seed, end_date),
                         &log.session_starts);
  Produce(&generator, kind, size, &log.text, true);
  return log;
}

}  // namespace kyv_loggen
