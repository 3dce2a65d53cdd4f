// The lister's output: one line per session as text, CSV or JSON, and the
// summary after the text listing.
#ifndef KYV_TOOLS_LISTER_REPORT_H
#define KYV_TOOLS_LISTER_REPORT_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "Kyv_Quenrix.h"
#include "lister/options.h"
#include "lister/wall_clock.h"

namespace kyv_lister {

// ISO 8601 in UTC, to the second: "2026-01-08T08:00:02Z".
std::string FormatUtc(LogTime time);

// Hours (as many as it takes), minutes and seconds: "0:04:28", "-0:00:05".
std::string FormatDuration(int64_t seconds);

struct Date {
  int64_t year;
  unsigned month;
  unsigned day;
};

// The proleptic Gregorian date of a count of days since 1970-01-01.
Date DateOfDay(int64_t days);

// "in", "out", or "?" for a direction the library never writes.
const char *DirectionName(char direction);

// Control characters of a remote shown as C escapes, so that a listing line
// stays one line.
std::string EscapeForText(const std::string &s);

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string QuoteForCsv(const std::string &s);

// A JSON string; bytes from 128 up are read as Latin-1, so the output is
// valid UTF-8 whatever code page the log was written in.
std::string QuoteForJson(const std::string &s);

// The remote's word from the record, read within its field, without the
// blank that the library keeps after it.
std::string RemoteName(const SessionRecord &record);
// The length of that word, at the start of record.Remote.
std::size_t RemoteLength(const SessionRecord &record);

class Report {
 public:
  virtual ~Report() = default;
  virtual void Session(const SessionRecord &record) = 0;
  // After the last session: the text listing's summary.
  virtual void Finish() {}
};

// A report in the given format, written to out, its times on the zone's
// clock (--local).
std::unique_ptr<Report> MakeReport(Format format, std::FILE *out,
                                   TimeZone zone = TimeZone::kUtc);

}  // namespace kyv_lister

#endif
