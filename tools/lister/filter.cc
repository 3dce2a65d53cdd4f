#include "lister/filter.h"

#include <cstring>
#include <utility>

namespace kyv_lister {
namespace {

// Reads exactly `digits` decimal digits at *p and moves past them.
bool ReadDigits(const char **p, int digits, unsigned *value) {
  unsigned v = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = (*p)[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + unsigned(c - '0');
  }
  *p += digits;
  *value = v;
  return true;
}

bool ReadChar(const char **p, char expected) {
  if (**p != expected) return false;
  ++*p;
  return true;
}

class FilteredReport : public Report {
 public:
  FilteredReport(const SessionFilter &filter, std::unique_ptr<Report> report)
      : filter_(filter), report_(std::move(report)) {}
  void Session(const SessionRecord &record) override {
    if (Keeps(filter_, record)) report_->Session(record);
  }
  void Finish() override { report_->Finish(); }

 private:
  SessionFilter filter_;
  std::unique_ptr<Report> report_;
};

}  // namespace

bool KeepsAll(const SessionFilter &filter) {
  return !filter.has_since && !filter.has_until && filter.direction == '\0' &&
         !filter.has_remote;
}

bool Keeps(const SessionFilter &filter, const SessionRecord &record) {
  if (filter.direction != '\0' && record.Direction != filter.direction) {
    return false;
  }
  if (filter.has_remote && RemoteName(record) != filter.remote) return false;
  if (!filter.has_since && !filter.has_until) return true;
  if (record.StartTime == 0) return false;
  const WallSeconds start = ReadClock(record.StartTime, filter.zone);
  return (!filter.has_since || start >= filter.since) &&
         (!filter.has_until || start <= filter.until);
}

bool ParseWallTime(const char *text, bool last_second, WallSeconds *wall) {
  const char *p = text;
  unsigned year = 0, month = 0, day = 0;
  if (!ReadDigits(&p, 4, &year) || !ReadChar(&p, '-') ||
      !ReadDigits(&p, 2, &month) || !ReadChar(&p, '-') ||
      !ReadDigits(&p, 2, &day)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return false;
  }
  unsigned hour = 0, minute = 0, second = 0;
  if (*p == '\0') {
    if (last_second) {
      hour = 23;
      minute = 59;
      second = 59;
    }
  } else if (!ReadChar(&p, 'T') || !ReadDigits(&p, 2, &hour) ||
             !ReadChar(&p, ':') || !ReadDigits(&p, 2, &minute) ||
             !ReadChar(&p, ':') || !ReadDigits(&p, 2, &second) || *p != '\0' ||
             hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  *wall = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 +
          minute * 60 + second;
  return true;
}

bool ParseDirection(const char *text, char *direction) {
  if (std::strcmp(text, "in") == 0) {
    *direction = 'I';
  } else if (std::strcmp(text, "out") == 0) {
    *direction = 'O';
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<Report> MakeFilteredReport(const SessionFilter &filter,
                                           std::unique_ptr<Report> report) {
  if (KeepsAll(filter)) return report;
  return std::make_unique<FilteredReport>(filter, std::move(report));
}

}  // namespace kyv_lister
