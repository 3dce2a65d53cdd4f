// The lister's command line.
#ifndef KYV_TOOLS_LISTER_OPTIONS_H
#define KYV_TOOLS_LISTER_OPTIONS_H

#include <cstddef>
#include <string>

namespace kyv_lister {

// Exit statuses, one per kind of failure.
enum ExitStatus : int {
  kExitListed = 0,          // the log was listed (perhaps with no session)
  kExitOutputFailed = 1,    // the listing could not be written
  kExitUsage = 2,           // a bad command line
  kExitLibrary = 3,         // the library cannot be loaded, lacks an export
                            // or answers outside the text
  kExitMissing = 4,         // the log file does not exist
  kExitUnreadable = 5,      // the log file cannot be read
  kExitDirectory = 6,       // the log path is a directory
  kExitEmpty = 7,           // the log file is empty
  kExitNotALog = 8,         // TestBlock says the file is not such a log
  kExitNoInstallation = 9,  // --auto: AutoSearch found no installation
};

enum class Format { kText, kCsv, kJson };

struct Options {
  Format format = Format::kText;
  bool auto_search = false;
  bool help = false;
  std::string log_path;        // empty: the sample log beside the program
  std::size_t block_size = 0;  // 0: the walk's default
};

// The --help text.
extern const char kUsage[];

// Fills options from the arguments; false with a one-line *error on a bad
// command line.
bool ParseOptions(int argc, const char *const *argv, Options *options,
                  std::string *error);

}  // namespace kyv_lister

#endif
