// Whether a report may be put where the user named it: a report never
// replaces what is not a report (a log given after --html by mistake).
#ifndef KYV_TOOLS_LISTER_REPORTS_REPORT_FILE_H
#define KYV_TOOLS_LISTER_REPORTS_REPORT_FILE_H

#include <string>
#include <string_view>

namespace kyv_lister {

// How far into a file its mark is looked for.
inline constexpr std::size_t kReportMarkReach = 4096;

// True when path names nothing, an empty regular file, or a regular file
// that holds mark (or, when not empty, earlier) in its first
// kReportMarkReach bytes. False otherwise, with *reason saying why in a
// few words ("is a directory", "is not a report of this lister").
bool MayReplaceReport(const std::string &path, std::string_view mark,
                      std::string_view earlier, std::string *reason);

// Whether a file's name looks like a log's: it ends in ".log", or has
// ".log." before a rotation's number (any case).
bool LooksLikeLogName(std::string_view path);

}  // namespace kyv_lister

#endif
