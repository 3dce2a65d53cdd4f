// The history in SQLite.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lister/calendar.h"
#include "lister/fields.h"
#include "lister/file_system.h"
#include "lister/formatting.h"
#include "lister/history.h"

namespace kyv_lister {

const bool kHistoryBuilt = true;
const char kHistoryHelpNote[] = "";

namespace {

// "KyQS" in the database header: the file is a quenrix-sessions history.
constexpr int64_t kApplicationId = 0x4b795153;

// The table is its own unique index: a session is there once, and an add
// writes one tree. Its columns are the listing's fields, the start as the
// CSV has it in UTC ("2026-01-08T08:00:02Z", or "" for none), the
// direction "in" or "out".
std::string SchemaSql() {
  std::string columns;
  for (const SessionField &field : kSessionFields) {
    columns += std::string(field.name) + " " + field.sql_type + " NOT NULL, ";
  }
  return "CREATE TABLE sessions (" + columns + "PRIMARY KEY (" +
         JoinFieldNames(", ") + ")) WITHOUT ROWID;" +
         "PRAGMA application_id = " + std::to_string(kApplicationId) +
         ";PRAGMA user_version = " + std::to_string(kHistorySchemaVersion) +
         ";";
}

std::string InsertSql() {
  std::string values;
  for (std::size_t i = 1; i <= kSessionFieldCount; ++i) {
    values += (i == 1 ? "?" : ", ?") + std::to_string(i);
  }
  return "INSERT OR IGNORE INTO sessions (" + JoinFieldNames(", ") +
         ") VALUES (" + values + ")";
}

// In the order of the key, so by start.
std::string SelectSql() {
  return "SELECT " + JoinFieldNames(", ") + " FROM sessions";
}

// Pages of 16 KiB take a large history's adds with fewer splits than the
// default 4 KiB. The size counts only for a database not yet written, and
// asking for it writes nothing.
constexpr char kPageSize[] = "PRAGMA page_size = 16384";
// Sessions of a log come by time, but a history gathers logs of different
// years: the unique index then takes adds all over, and a page cache of
// this size keeps its pages of a large history in memory.
constexpr char kCacheSize[] = "PRAGMA cache_size = -65536";  // KiB

// What the file holds, from its header and its schema.
enum class Content { kEmpty, kOurs, kNewer, kOther, kNotSqlite, kDamaged };

class Statement {
 public:
  Statement() = default;
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
  ~Statement() { sqlite3_finalize(statement_); }
  int Prepare(sqlite3 *db, const char *sql) {
    Finalize();
    return sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
  }
  sqlite3_stmt *get() const { return statement_; }
  void Finalize() {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }

 private:
  sqlite3_stmt *statement_ = nullptr;
};

// What marks the file, read in one statement so that it sees one state of a
// file that another run is creating: the header's two numbers and how many
// tables, indexes and the like the schema has.
constexpr char kMarks[] =
    "SELECT (SELECT application_id FROM pragma_application_id),"
    " (SELECT user_version FROM pragma_user_version),"
    " (SELECT count(*) FROM sqlite_schema)";

// The first row's integers that sql answers.
int QueryIntegers(sqlite3 *db, const char *sql, int64_t *values, int count) {
  Statement statement;
  int rc = statement.Prepare(db, sql);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
  for (int i = 0; i < count; ++i) {
    values[i] = sqlite3_column_int64(statement.get(), i);
  }
  return SQLITE_OK;
}

bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() &&
         v <= std::numeric_limits<int32_t>::max();
}

class SqliteHistory : public History {
 public:
  SqliteHistory(std::string path, const HistoryLimits &limits)
      : path_(std::move(path)), limits_(limits) {}
  ~SqliteHistory() override {
    // A batch not yet committed is dropped: only whole batches are added.
    insert_.Finalize();
    sqlite3_close(db_);
  }

  HistoryStatus Open(HistoryMode mode, std::string *error) {
    std::string reason;
    const FileKind kind = LookUpPath(path_, &reason).kind;
    if (kind == FileKind::kDirectory) {
      *error = path_ + " is a directory, not a database";
      return HistoryStatus::kFailed;
    }
    if (mode == HistoryMode::kRead && kind == FileKind::kMissing) {
      *error = "cannot find the database " + path_;
      return HistoryStatus::kFailed;
    }
    int flags = mode == HistoryMode::kRead
                    ? SQLITE_OPEN_READONLY
                    : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // One thread uses the connection: SQLite need not lock each call. The
    // name is UTF-8, as SQLite takes it on every platform.
    flags |= SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      return Failed("cannot open", error);
    }
    sqlite3_busy_timeout(db_, limits_.busy_timeout_ms);
    Exec(kCacheSize, "", nullptr);
    if (mode == HistoryMode::kAdd) Exec(kPageSize, "", nullptr);
    Content content;
    if (!Inspect(&content, error)) return HistoryStatus::kFailed;
    if (content == Content::kEmpty && mode == HistoryMode::kAdd) {
      // Another run may create the schema at the same time: look again
      // inside the write transaction.
      if (!Exec("BEGIN IMMEDIATE", "cannot write to", error) ||
          !Inspect(&content, error)) {
        return HistoryStatus::kFailed;
      }
      if (content == Content::kEmpty &&
          !Exec(SchemaSql().c_str(), "cannot create the history in", error)) {
        return HistoryStatus::kFailed;
      }
      if (!Exec(content == Content::kEmpty || content == Content::kOurs
                    ? "COMMIT"
                    : "ROLLBACK",
                "cannot write to", error)) {
        return HistoryStatus::kFailed;
      }
      if (content == Content::kEmpty) content = Content::kOurs;
    }
    switch (content) {
      case Content::kOurs:
        break;
      case Content::kEmpty:
        *error = path_ + " holds no history yet";
        return HistoryStatus::kNotAHistory;
      case Content::kNewer:
        *error = path_ + " has a newer history schema than this lister's (" +
                 std::to_string(kHistorySchemaVersion) + "); use a newer one";
        return HistoryStatus::kNotAHistory;
      case Content::kOther:
        *error = path_ + " is another program's SQLite database, not a history";
        return HistoryStatus::kNotAHistory;
      case Content::kNotSqlite:
        *error = path_ + " is not an SQLite database";
        return HistoryStatus::kNotAHistory;
      case Content::kDamaged:
        *error = path_ + " is a history without its schema version";
        return HistoryStatus::kNotAHistory;
    }
    if (mode == HistoryMode::kAdd &&
        insert_.Prepare(db_, InsertSql().c_str()) != SQLITE_OK) {
      return Failed("cannot add to", error);
    }
    return HistoryStatus::kOpened;
  }

  bool Add(const Session &session) override {
    if (batch_.capacity() == 0) batch_.reserve(limits_.batch);
    batch_.push_back(session);
    return batch_.size() < limits_.batch || Commit();
  }

  // Adds the batch in one transaction, taken at its start so that two runs
  // never deadlock, and in the order of start times: the table's tree then
  // takes the adds side by side instead of all over.
  bool Commit() override {
    if (batch_.empty()) return true;
    std::sort(
        batch_.begin(), batch_.end(),
        [](const Session &a, const Session &b) { return a.start < b.start; });
    bool ok = Exec("BEGIN IMMEDIATE", "cannot write to", &error_);
    uint64_t added = 0;
    for (std::size_t i = 0; ok && i < batch_.size(); ++i) {
      ok = Insert(batch_[i], &added);
    }
    ok = ok && Exec("COMMIT", "cannot write to", &error_);
    if (ok) {
      added_ += added;
      already_there_ += batch_.size() - added;
    } else {
      Exec("ROLLBACK", "", nullptr);
    }
    batch_.clear();
    return ok;
  }

  bool ReadAll(SessionSink *sink) override {
    Statement select;
    if (select.Prepare(db_, SelectSql().c_str()) != SQLITE_OK) {
      Failed("cannot read", &error_);
      return false;
    }
    int rc;
    uint64_t row = 0;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
      ++row;
      Session session;
      if (!ReadRow(select.get(), &session)) {
        error_ = path_ + ": row " + std::to_string(row) +
                 " of sessions holds a field this lister cannot read";
        return false;
      }
      sink->Take(session);
    }
    if (rc != SQLITE_DONE) Failed("cannot read", &error_);
    return rc == SQLITE_DONE;
  }

  const std::string &error() const override { return error_; }
  uint64_t added() const override { return added_; }
  uint64_t already_there() const override { return already_there_; }

 private:
  bool Insert(const Session &session, uint64_t *added) {
    sqlite3_stmt *s = insert_.get();
    // The listing's UTC text, without its allocation.
    char start[kReadingSize + 1];
    std::size_t start_size = 0;
    if (session.has_start) {
      char reading[kReadingSize];
      start_size = WriteReading(session.start, reading);
      std::memcpy(start, reading, start_size);
      start[start_size++] = 'Z';
    }
    sqlite3_bind_text(s, 1, start, int(start_size), SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, session.duration);
    sqlite3_bind_text(s, 3, DirectionName(session.direction), -1,
                      SQLITE_STATIC);
    sqlite3_bind_int64(s, 4, session.speed);
    sqlite3_bind_text(s, 5, session.remote, int(session.remote_length),
                      SQLITE_STATIC);
    sqlite3_bind_int64(s, 6, session.end_first);
    sqlite3_bind_int64(s, 7, session.end_second);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
      Failed("cannot add to", &error_);
      return false;
    }
    *added += uint64_t(sqlite3_changes(db_));
    return true;
  }

  HistoryStatus Failed(const char *what, std::string *error) {
    if (error != nullptr) {
      *error = std::string(what) + " " + path_ + ": " +
               (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    }
    return HistoryStatus::kFailed;
  }

  bool Exec(const char *sql, const char *what, std::string *error) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) {
      return true;
    }
    Failed(what, error);
    return false;
  }

  // Reads the header's numbers and counts the schema's entries; a file that
  // is not a database fails here, before anything could be written.
  bool Inspect(Content *content, std::string *error) {
    int64_t marks[3] = {0, 0, 0};
    const int rc = QueryIntegers(db_, kMarks, marks, 3);
    const int64_t id = marks[0], version = marks[1], entries = marks[2];
    if (rc == SQLITE_NOTADB) {
      *content = Content::kNotSqlite;
      return true;
    }
    if (rc != SQLITE_OK) {
      Failed("cannot read", error);
      return false;
    }
    if (id == kApplicationId) {
      *content = version == kHistorySchemaVersion  ? Content::kOurs
                 : version > kHistorySchemaVersion ? Content::kNewer
                                                   : Content::kDamaged;
    } else {
      *content = id == 0 && version == 0 && entries == 0 ? Content::kEmpty
                                                         : Content::kOther;
    }
    return true;
  }

  static bool ReadInt32(sqlite3_stmt *s, int column, int32_t *value) {
    if (sqlite3_column_type(s, column) != SQLITE_INTEGER) return false;
    const int64_t v = sqlite3_column_int64(s, column);
    if (!FitsInt32(v)) return false;
    *value = int32_t(v);
    return true;
  }

  // The start's text is the listing's in UTC, the reading and "Z", or
  // empty.
  static bool ReadStart(sqlite3_stmt *s, Session *session) {
    const auto *text =
        reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
    const int n = sqlite3_column_bytes(s, 0);
    WallSeconds wall = 0;
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT || text == nullptr) {
      return false;
    }
    if (n == 0) return true;
    if (text[n - 1] != 'Z' ||
        !ParseReading(std::string_view(text, std::size_t(n - 1)), false,
                      &wall)) {
      return false;
    }
    session->has_start = true;
    session->start = wall;
    return true;
  }

  static bool ReadRow(sqlite3_stmt *s, Session *session) {
    const auto *direction =
        reinterpret_cast<const char *>(sqlite3_column_text(s, 2));
    const auto *remote =
        reinterpret_cast<const char *>(sqlite3_column_text(s, 4));
    const auto remote_size = std::size_t(sqlite3_column_bytes(s, 4));
    if (!ReadStart(s, session) || !ReadInt32(s, 1, &session->duration) ||
        !ReadInt32(s, 3, &session->speed) ||
        !ReadInt32(s, 5, &session->end_first) ||
        !ReadInt32(s, 6, &session->end_second) || direction == nullptr ||
        remote == nullptr || remote_size > kRemoteMax ||
        std::memchr(remote, '\0', remote_size) != nullptr) {
      return false;
    }
    if (std::strcmp(direction, "in") == 0) {
      session->direction = 'I';
    } else if (std::strcmp(direction, "out") == 0) {
      session->direction = 'O';
    } else {
      session->direction = '?';
    }
    SetRemote(std::string_view(remote, remote_size), session);
    return true;
  }

  std::string path_;
  HistoryLimits limits_;
  sqlite3 *db_ = nullptr;
  Statement insert_;
  std::vector<Session> batch_;
  uint64_t added_ = 0;
  uint64_t already_there_ = 0;
  std::string error_;
};

}  // namespace

HistoryStatus OpenHistory(const std::string &path, HistoryMode mode,
                          const HistoryLimits &limits,
                          std::unique_ptr<History> *history,
                          std::string *error) {
  auto opened = std::make_unique<SqliteHistory>(path, limits);
  const HistoryStatus status = opened->Open(mode, error);
  if (status == HistoryStatus::kOpened) *history = std::move(opened);
  return status;
}

}  // namespace kyv_lister
