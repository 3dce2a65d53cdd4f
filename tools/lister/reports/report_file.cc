/*
 * Decides whether a report may overwrite what is at a path, and whether a name looks like a log's.
 * The first looks at the path's kind and size before it opens anything, and reads the head of the
 * file only when those don't settle the answer; the second works on the name alone.
 */
#include "lister/reports/report_file.h"

#include <cstdio>

#include "lister/platform/file_system.h"

namespace kyv_lister {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EndsWithLog(std::string_view name) {
  constexpr std::string_view kLog = ".log";
  if (name.size() < kLog.size()) return false;
  const std::string_view tail = name.substr(name.size() - kLog.size());
  for (std::size_t i = 0; i < kLog.size(); ++i) {
    if (Lower(tail[i]) != kLog[i]) return false;
  }
  return true;
}

}  // namespace

bool MayReplaceReport(const std::string &path, std::string_view mark,
                      std::string_view earlier, std::string *reason) {
  std::string why;
  const FileFacts facts = LookUpPath(path, &why);
  // Tested before the kind, so a link is refused even when its target would pass.
  if (IsSymlink(path)) {
    *reason = "is a symbolic link, not a report of this lister";
    return false;
  }
  switch (facts.kind) {
    case FileKind::kMissing:
      return true;
    case FileKind::kRegular:
      break;
    case FileKind::kDirectory:
      *reason = "is a directory";
      return false;
    case FileKind::kOther:
      *reason = "is not a regular file";
      return false;
    case FileKind::kError:
      *reason = "cannot be looked at (" + why + ")";
      return false;
  }
  if (facts.size == 0) return true;
  bool missing = false;
  std::FILE *file = OpenForReading(path, &why, &missing);
  if (file == nullptr) {
    *reason = "cannot be read to see whether it is a report (" + why + ")";
    return false;
  }
  std::string head(kReportMarkReach, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), file));
  std::fclose(file);
  // The mark may stand anywhere in the head but must lie whole within it; earlier counts only at
  // the very start. An empty mark would match any file that can be read.
  if (head.find(mark) != std::string::npos ||
      (!earlier.empty() && head.compare(0, earlier.size(), earlier) == 0)) {
    return true;
  }
  *reason = "is not a report of this lister";
  return false;
}

bool LooksLikeLogName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A rotated copy: "quenrix.log.1".
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') {
    --digits;
  }
  // One number is taken off, and only after a dot: "a.log.12" is tested as "a.log", while
  // "a.log.1.2" becomes "a.log.1" and fails, and "a.log2" is tested as it is.
  if (digits < name.size() && digits > 0 && name[digits - 1] == '.') {
    name = name.substr(0, digits - 1);
  }
  return EndsWithLog(name);
}

}  // namespace kyv_lister
