// The lister's command line.
#ifndef KYV_TOOLS_LISTER_OPTIONS_H
#define KYV_TOOLS_LISTER_OPTIONS_H

#include <cstddef>
#include <string>
#include <vector>

#include "lister/report_options.h"

namespace kyv_lister {

enum class Format { kText, kCsv, kJson };

// The name that stands for standard input among the logs.
inline constexpr char kStandardInput[] = "-";

struct Options {
  Format format = Format::kText;
  bool auto_search = false;
  bool follow = false;
  bool help = false;
  bool version = false;
  // In the order given; kStandardInput reads standard input. Empty: standard
  // input when it is not a terminal.
  std::vector<std::string> log_paths;
  std::size_t block_size = 0;  // 0: the walk's default
  ReportOptions reports;       // filters, totals, --html, --db, --local
};

// The --help text.
extern const char kUsage[];

// Fills options from the arguments; false with a one-line *error on a bad
// command line. Options come as "--name VALUE" or "--name=VALUE"; "--" ends
// them.
bool ParseOptions(int argc, const char *const *argv, Options *options,
                  std::string *error);

}  // namespace kyv_lister

#endif
