// quenrix-genlog's command line: the kinds it writes, its options and exit
// statuses, from which both --help and the manual page are made.
#ifndef KYV_TOOLS_LOGGEN_GENLOG_USAGE_H
#define KYV_TOOLS_LOGGEN_GENLOG_USAGE_H

#include <string>

#include "loggen/log_generator.h"

namespace kyv_loggen {

// The kinds the command line names, in --help's order.
inline constexpr LogKind kGenlogKinds[] = {
    LogKind::kRealistic,       LogKind::kNoRemote, LogKind::kDialWithoutBar,
    LogKind::kEndWithoutSlash, LogKind::kNotALog,  LogKind::kEmptyLines,
    LogKind::kOneCharLines,
};

// One option: its names, the name of its value (null when it takes none)
// and its help, lines after the first beginning with "\n".
struct GenlogOption {
  const char *name;
  const char *alias;  // a second name, or null
  const char *value_name;
  const char *help;
};

inline constexpr GenlogOption kGenlogOptions[] = {
    {"--end-date", nullptr, "YYYY-MM-DD",
     "the day of the log's last line (by default\ntoday, in UTC)"},
    {"--help", "-h", nullptr, "this text"},
};

struct GenlogExitStatus {
  int status;
  const char *meaning;
};

inline constexpr int kGenlogWritten = 0;
inline constexpr int kGenlogWriteFailed = 1;
inline constexpr int kGenlogUsage = 2;

inline constexpr GenlogExitStatus kGenlogExitStatuses[] = {
    {kGenlogWritten, "the log (or the usage) was written"},
    {kGenlogWriteFailed, "standard output could not be written"},
    {kGenlogUsage, "a bad command line"},
};

// The usage line, without "usage: ".
extern const char kGenlogSynopsis[];
// What the program does, a paragraph of lines.
extern const char kGenlogDescription[];

// The paragraph naming every kind, as --help gives it.
std::string GenlogKindsText();

// The whole --help text.
std::string GenlogUsage();

// The kind named name, or null.
const LogKind *FindGenlogKind(const char *name);

}  // namespace kyv_loggen

#endif
