// The lister's exit statuses, one per kind of failure.
#ifndef KYV_TOOLS_LISTER_EXIT_STATUS_H
#define KYV_TOOLS_LISTER_EXIT_STATUS_H

namespace kyv_lister {

enum ExitStatus : int {
  kExitListed = 0,          // the logs were listed (perhaps with no session)
  kExitOutputFailed = 1,    // the listing could not be written
  kExitUsage = 2,           // a bad command line
  kExitLibrary = 3,         // the library cannot be loaded, lacks an export
                            // or answers outside the text
  kExitMissing = 4,         // a log file does not exist
  kExitUnreadable = 5,      // a log file cannot be read
  kExitDirectory = 6,       // a log path is a directory
  kExitEmpty = 7,           // a log file is empty
  kExitNotALog = 8,         // TestBlock says a file is not such a log
  kExitNoInstallation = 9,  // --auto: AutoSearch found no installation
  kExitLogChanged = 10,     // a log shrank or was replaced while it was read
  kExitHistoryFailed = 11,  // --db: the database cannot be opened, read or
                            // written
  kExitNotAHistory = 12,    // --db: the file is not such a database, or has
                            // a newer schema; it is left as it was
};

}  // namespace kyv_lister

#endif
