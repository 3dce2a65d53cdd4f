// The library's records of a log, for the reports' tests: GetItem from each
// returned position over the whole text, as a host walks it.
#ifndef KYV_TESTS_LISTER_RECORDS_H
#define KYV_TESTS_LISTER_RECORDS_H

#include <cstdio>
#include <string>
#include <vector>

#include "Kyv_Quenrix.h"
#include "host/plugin_host.h"
#include "lister/common/formatting.h"
#include "lister/common/session.h"
#include "lister/common/wall_clock.h"
#include "loggen/log_generator.h"
#include "support/test_support.h"

namespace kyv_test {

inline std::vector<SessionRecord> RecordsOf(const std::string &text) {
  ExactText exact(text);
  std::vector<SessionRecord> records;
  SessionRecord record{};
  for (const char *p = exact.get();
       (p = Plugin().GetItem(p, &record)) != nullptr;) {
    records.push_back(record);
  }
  return records;
}

// The sample log's 29 sessions.
inline std::vector<SessionRecord> SampleRecords() {
  return RecordsOf(ReadFile(kyv_host::ExecutableDir() + "sample.log"));
}

// A generated log of some thousand sessions over many days.
inline std::vector<SessionRecord> GeneratedRecords() {
  return RecordsOf(
      kyv_loggen::GenerateLog(kyv_loggen::LogKind::kRealistic, 1 << 20, 7));
}

// A time as the listing writes it in UTC.
inline std::string FormatUtc(int64_t time) {
  return kyv_lister::FormatWall(time, 0, kyv_lister::TimeZone::kUtc);
}

// The remote's word of a record, as listed.
inline std::string RemoteName(const SessionRecord &r) {
  return std::string(kyv_lister::RemoteWord(r));
}

// A session as its CSV line, which the reports are compared against.
inline std::string CsvLine(const kyv_lister::Session &s) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, ",%ld,%s,%ld,", long(s.duration),
                kyv_lister::DirectionName(s.direction), long(s.speed));
  char ends[48];
  std::snprintf(ends, sizeof ends, ",%ld,%ld", long(s.end_first),
                long(s.end_second));
  return (s.has_start ? FormatUtc(s.start) : "") + numbers +
         kyv_lister::QuoteForCsv(s.remote_name()) + ends;
}

inline std::string CsvLine(const SessionRecord &r) {
  return CsvLine(kyv_lister::SessionOf(r));
}

// What a report wrote to a temporary file.
class Captured {
 public:
  Captured() : file_(std::tmpfile()) {}
  ~Captured() {
    if (file_ != nullptr) std::fclose(file_);
  }
  std::FILE *file() const { return file_; }
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0) {
      text.append(chunk, got);
    }
    return text;
  }

 private:
  std::FILE *file_;
};

}  // namespace kyv_test

#endif
