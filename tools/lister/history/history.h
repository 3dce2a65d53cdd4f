// The history: sessions kept in an SQLite database (the system's libsqlite3)
// after the log that listed them is trimmed or deleted. A run adds the
// sessions it lists, each once; a run without a log reads them back.
//
// The database has two tables: sessions, a column with the start as its
// line stamps it, then the CSV's fields; and logs, what each import
// remembered of the log files it read (log_mark.h). The file carries an
// application id and a schema version, and its schema must be exactly the one
// this lister makes, so that another program's database, a history with a
// trigger or another table, or a newer schema, is refused without a byte of it
// changed. The table's key is the stamp and every field but the UTC start,
// so a session already there is not added again, whatever the zone of the
// run that listed it; adds go in batches, each a transaction taken at its
// start: two runs at once on one file lose and double nothing.
#ifndef KYV_TOOLS_LISTER_HISTORY_HISTORY_H
#define KYV_TOOLS_LISTER_HISTORY_HISTORY_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lister/common/session.h"
#include "lister/common/sink.h"
#include "lister/reading/log_mark.h"

namespace kyv_lister {

// False when the lister was built without SQLite: then --db is refused,
// and kHistoryHelpNote says so at the end of --help (empty otherwise).
extern const bool kHistoryBuilt;
extern const char kHistoryHelpNote[];

// The schema this lister writes and reads. A history of an earlier version
// is upgraded in place when a run adds to it, and read as it is when read
// alone: version 1 was keyed by the UTC start; versions 1 and 2 may hold
// sessions over New Year's midnight whose end a library put a year before
// their start, which the upgrade sets right; versions 1 to 3 hold each
// remote as the log's bytes, which the upgrade reads as Latin-1 and stores
// as UTF-8 (and a history of such a version read alone is read so).
inline constexpr int kHistorySchemaVersion = 4;

enum class HistoryMode {
  kAdd,   // created with its schema when missing or empty
  kRead,  // must exist; opened read-only
};

enum class HistoryStatus {
  kOpened,
  kNotAHistory,     // not an SQLite database, another program's, not exactly
                    // this lister's schema, or newer
  kFailed,          // cannot be opened, read or written
  kForeignJournal,  // a journal beside it that is not its own (see
                    // journal.h): both left as they are
};

struct HistoryLimits {
  // Sessions added per transaction, held in memory until then (40 bytes
  // and the remote's each, so some 5 MB): a large batch, sorted, goes into
  // the table's tree in few places, with few commits to wait for.
  std::size_t batch = 100000;
  // How long a run waits for another one's transaction, each time it needs
  // the file (to look at it, to add a batch).
  int busy_timeout_ms = 60000;
  // The stamp (the wall-clock reading, in seconds) that a UTC start of a
  // version-1 history had: its rows hold the UTC start alone. Without it,
  // such a history is neither upgraded nor read.
  std::function<int64_t(int64_t utc)> stamp_of_utc;
};

class History {
 public:
  virtual ~History() = default;
  // Adds a session unless it is there already: at once, or with the rest of
  // its batch. False on failure, with error() saying why; the adds of
  // earlier batches stay.
  virtual bool Add(const Session &session) = 0;
  // Commits the last batch.
  virtual bool Commit() = 0;
  // Hands every session to sink in the order of the key: by stamp (sessions
  // without one first), then duration, direction and so on; each with its
  // UTC start and the offset of its stamp from it.
  // False on failure.
  virtual bool ReadAll(SessionSink *sink) = 0;
  // The failure, one line.
  virtual const std::string &error() const = 0;
  virtual uint64_t added() const = 0;
  virtual uint64_t already_there() const = 0;
  // The sessions that opening for adds moved from a version-1 table into
  // this version's (0 when the history had this version already).
  virtual uint64_t upgraded() const = 0;
  // The years from first_year to last_year in which the history holds a
  // session of this stamp ("MM-DDTHH:MM:SS", the date and time a line
  // stamps), remote and end numbers, in order: where an earlier import
  // placed a log's session. False on failure.
  virtual bool YearsOfStamp(std::string_view month_day_time,
                            std::string_view remote, int32_t end_first,
                            int32_t end_second, int64_t first_year,
                            int64_t last_year, std::vector<int64_t> *years) = 0;
  // The sessions over New Year's midnight whose duration the upgrade set
  // right, and how many of them were there already with it, stored by an
  // import in another month, so that one row of the two was kept.
  virtual uint64_t new_year_repaired() const = 0;
  virtual uint64_t new_year_merged() const = 0;
  // The sessions whose remote the upgrade from a version before 4 read as
  // Latin-1 and stored as UTF-8 (those with bytes from 128 up).
  virtual uint64_t remotes_converted() const = 0;
  // What an import remembered of the log file with this identity; false
  // when none did (or on failure, with error() saying why).
  virtual bool FindLog(uint64_t volume, uint64_t index, LogMark *mark) = 0;
  // Remembers the marks of logs whose sessions are all in the history now,
  // in place of what was remembered of those files, in one transaction.
  // path: each as the user named it, for whoever reads the table.
  virtual bool RememberLogs(const std::vector<LogMark> &marks,
                            const std::vector<std::string> &paths,
                            int64_t imported_at) = 0;
};

// Opens the database at path, a file name (never an SQLite URI): the file
// at path itself, never through a symbolic link there, and only a regular
// file, opened without waiting. The file SQLite then reads and writes is the
// one checked. A killed run's journal beside it is rolled back, a read alone
// too where it may write; anyone else's is refused. On anything but
// kOpened, *error says why in one line and the file is as it was; a file
// this call created is removed again.
HistoryStatus OpenHistory(const std::string &path, HistoryMode mode,
                          const HistoryLimits &limits,
                          std::unique_ptr<History> *history,
                          std::string *error);

// Adds every session to history, then forwards it to sink; Finish()
// commits before it finishes sink. After a failure it adds no more, and
// history->error() tells.
std::unique_ptr<SessionSink> MakeHistorySink(History *history,
                                             std::unique_ptr<SessionSink> sink);

}  // namespace kyv_lister

#endif
