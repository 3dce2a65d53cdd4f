// The history: sessions kept in an SQLite database (the system's libsqlite3)
// after the log that listed them is trimmed or deleted. A run adds the
// sessions it lists, each once; a run without a log reads them back.
//
// The database has one table, sessions, whose columns are named as the
// CSV's fields; the file carries an application id and a schema version,
// so that another program's database, or a newer schema, is refused
// without a byte of it changed. The table's key is every field, so a
// session already there is not added again; adds go in batches, each a
// transaction taken at its start: two runs at once on one file lose and
// double nothing.
#ifndef KYV_TOOLS_LISTER_HISTORY_H
#define KYV_TOOLS_LISTER_HISTORY_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lister/session.h"
#include "lister/sink.h"

namespace kyv_lister {

// False when the lister was built without SQLite: then --db is refused,
// and kHistoryHelpNote says so at the end of --help (empty otherwise).
extern const bool kHistoryBuilt;
extern const char kHistoryHelpNote[];

// The schema this lister writes and reads.
inline constexpr int kHistorySchemaVersion = 1;

enum class HistoryMode {
  kAdd,   // created with its schema when missing or empty
  kRead,  // must exist; opened read-only
};

enum class HistoryStatus {
  kOpened,
  kNotAHistory,  // not an SQLite database, another program's, or newer
  kFailed,       // cannot be opened, read or written
};

struct HistoryLimits {
  // Sessions added per transaction, held in memory until then (124 bytes
  // each): a large batch, sorted, goes into the table's tree in few places.
  std::size_t batch = 100000;
  // How long a run waits for another one's transaction.
  int busy_timeout_ms = 60000;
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
  // Hands every session to sink in the order of its fields: by start time
  // (sessions without one first), then duration, direction and so on.
  // False on failure.
  virtual bool ReadAll(SessionSink *sink) = 0;
  // The failure, one line.
  virtual const std::string &error() const = 0;
  virtual uint64_t added() const = 0;
  virtual uint64_t already_there() const = 0;
};

// Opens the database at path. On anything but kOpened, *error says why in
// one line and the file is as it was.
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
