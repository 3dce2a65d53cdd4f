// The lister's exit statuses, one per kind of failure, and their meanings
// as --help and the manual give them.
#ifndef KYV_TOOLS_LISTER_COMMAND_EXIT_STATUS_H
#define KYV_TOOLS_LISTER_COMMAND_EXIT_STATUS_H

namespace kyv_lister {

enum ExitStatus : int {
  kExitListed = 0,
  kExitOutputFailed = 1,
  kExitUsage = 2,
  kExitLibrary = 3,
  kExitMissing = 4,
  kExitUnreadable = 5,
  kExitDirectory = 6,
  kExitEmpty = 7,
  kExitNotALog = 8,
  kExitNoInstallation = 9,
  kExitLogChanged = 10,
  kExitHistoryFailed = 11,
  kExitNotAHistory = 12,
  kExitForeignJournal = 13,
  kExitAlerts = 14,  // not a failure: the run went well, and alerts fired
  kExitHeldFailed = 15,
  // 128 + SIGPIPE, as a shell reports a program that a closed pipe ended.
  kExitOutputClosed = 141,
};

struct ExitStatusRow {
  ExitStatus status;
  const char *meaning;
  bool history;  // only a build with --db gives it
};

inline constexpr ExitStatusRow kExitStatuses[] = {
    {kExitListed, "the logs were listed (perhaps with no session)", false},
    {kExitOutputFailed, "the listing or a report could not be written", false},
    {kExitUsage, "a bad command line", false},
    {kExitLibrary,
     "the library cannot be loaded, lacks an export or misbehaves", false},
    {kExitMissing, "a log file does not exist", false},
    {kExitUnreadable, "a log file cannot be read", false},
    {kExitDirectory, "a log path is a directory", false},
    {kExitEmpty, "a log file is empty", false},
    {kExitNotALog, "TestBlock says a file is not a Quenrix log", false},
    {kExitNoInstallation, "--auto: AutoSearch found no installation", false},
    {kExitLogChanged,
     "a log shrank or was replaced while read; a compressed log cut or "
     "damaged",
     false},
    {kExitHistoryFailed, "--db: the database cannot be opened, read or written",
     true},
    {kExitNotAHistory,
     "--db: not such a history, or a newer schema (left as it was)", true},
    {kExitForeignJournal,
     "--db: the journal beside it is not its own (both left as they were)",
     true},
    {kExitAlerts,
     "--alert: a condition held (its lines are on standard output)", false},
    {kExitHeldFailed,
     "a large log's sessions could not be kept in a temporary file until "
     "listed",
     false},
    {kExitOutputClosed,
     "the reader of the output closed it early (head -n 1): quietly", false},
};

}  // namespace kyv_lister

#endif
