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

namespace kyv_lister {

// ISO 8601 in UTC, to the second: "2026-01-08T08:00:02Z".
std::string FormatUtc(LogTime time);

// Hours (as many as it takes), minutes and seconds: "0:04:28", "-0:00:05".
std::string FormatDuration(int64_t seconds);

// The remote's word from the record, read within its field, without the
// blank that the library keeps after it.
std::string RemoteName(const SessionRecord &record);

class Report {
 public:
  virtual ~Report() = default;
  virtual void Session(const SessionRecord &record) = 0;
  // After the last session: the text listing's summary.
  virtual void Finish() {}
};

// A report in the given format, written to out.
std::unique_ptr<Report> MakeReport(Format format, std::FILE *out);

}  // namespace kyv_lister

#endif
