// The history in SQLite.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lister/common/calendar.h"
#include "lister/common/charset.h"
#include "lister/common/fields.h"
#include "lister/common/formatting.h"
#include "lister/history/history.h"
#include "lister/history/journal.h"
#include "lister/history/sqlite_opens.h"
#include "lister/platform/file_system.h"

namespace kyv_lister {

const bool kHistoryBuilt = true;
const char kHistoryHelpNote[] = "";

namespace {

// "KyQS" in the database header: the file is a quenrix-sessions history.
constexpr int64_t kApplicationId = 0x4b795153;

// The table of version 1, as that lister wrote it: keyed by the UTC start.
constexpr char kTableVersion1[] =
    "CREATE TABLE sessions (start TEXT NOT NULL, duration INTEGER NOT NULL, "
    "direction TEXT NOT NULL, speed INTEGER NOT NULL, remote TEXT NOT NULL, "
    "end_first INTEGER NOT NULL, end_second INTEGER NOT NULL, PRIMARY KEY "
    "(start, duration, direction, speed, remote, end_first, end_second)) "
    "WITHOUT ROWID";

// The table is its own unique index: a session is there once, and an add
// writes one tree. Its columns are the stamp ("2026-01-08T09:00:02", or ""
// for none), then the listing's fields: the start as the CSV has it in UTC
// ("2026-01-08T08:00:02Z", or ""), the direction "in" or "out".
std::string TableSql() {
  std::string columns =
      std::string(kStampField.name) + " " + kStampField.sql_type + " NOT NULL";
  std::string key = kStampField.name;
  for (std::size_t i = 0; i < kSessionFieldCount; ++i) {
    const SessionField &field = kSessionFields[i];
    columns +=
        std::string(", ") + field.name + " " + field.sql_type + " NOT NULL";
    if (i != kHistoryUnkeyedField) key += std::string(", ") + field.name;
  }
  return "CREATE TABLE sessions (" + columns + ", PRIMARY KEY (" + key +
         ")) WITHOUT ROWID";
}

std::string ColumnNames() {
  return std::string(kStampField.name) + ", " + JoinFieldNames(", ");
}

std::string InsertSql() {
  std::string values = "?1";
  for (std::size_t i = 2; i <= kSessionFieldCount + 1; ++i) {
    values += ", ?" + std::to_string(i);
  }
  return "INSERT OR IGNORE INTO sessions (" + ColumnNames() + ") VALUES (" +
         values + ")";
}

// In the order of the key, so by stamp.
std::string SelectSql(int version, const char *table) {
  return "SELECT " + (version == 1 ? JoinFieldNames(", ") : ColumnNames()) +
         " FROM " + table;
}

// A session of a stamp, remote and end numbers: where a log's session is.
constexpr char kFindStampSql[] =
    "SELECT 1 FROM sessions WHERE stamp = ?1 AND remote = ?2 AND "
    "end_first = ?3 AND end_second = ?4 LIMIT 1";

// How often a journal is looked at that another run's commit removed as it
// was read.
constexpr int kJournalLooks = 3;

// Pages of 16 KiB take a large history's adds with fewer splits than the
// default 4 KiB. The size counts only for a database not yet written.
constexpr char kPageSize[] = "PRAGMA page_size = 16384";
// Sessions of a log come by time, but a history gathers logs of different
// years: the unique index then takes adds all over, and a page cache of
// this size keeps its pages of a large history in memory.
constexpr char kCacheSize[] = "PRAGMA cache_size = -65536";  // KiB

// The default VFS, except that it never sees a write-ahead log: a -wal
// file beside a history (left there, or planted) would otherwise be read as
// the file's newest state, and copied into it on close. This lister never
// makes one. The database it opens is the file the lister held and
// checked (t_database, while a history opens on this thread), and every
// other file only when it is a regular one.
constexpr char kVfsName[] = "kyv-history";
sqlite3_vfs *g_base_vfs = nullptr;
sqlite3_vfs g_vfs;
thread_local HeldFile *t_database = nullptr;

bool IsWalName(const char *name) {
  const std::size_t n = name != nullptr ? std::strlen(name) : 0;
  return n >= 4 && std::memcmp(name + n - 4, "-wal", 4) == 0;
}

int OpenWithoutWal(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file,
                   int flags, int *out_flags) {
  const bool database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  if ((flags & SQLITE_OPEN_WAL) != 0 || (database && t_database == nullptr)) {
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  SqliteOpen hook(database ? t_database : nullptr);
  return g_base_vfs->xOpen(g_base_vfs, name, file, flags, out_flags);
}

// A journal beside the name given, even where that name is a link.
int FullPathname(sqlite3_vfs *, const char *name, int size, char *out) {
  return FullPathnameKeepingLinks(g_base_vfs, name, size, out);
}

// SQLite removes the -wal of an empty database: not a file of this lister's.
int DeleteWithoutWal(sqlite3_vfs *, const char *name, int sync_dir) {
  if (IsWalName(name)) return SQLITE_OK;
  return g_base_vfs->xDelete(g_base_vfs, name, sync_dir);
}

int AccessWithoutWal(sqlite3_vfs *, const char *name, int flags, int *out) {
  if (IsWalName(name)) {
    *out = 0;
    return SQLITE_OK;
  }
  return g_base_vfs->xAccess(g_base_vfs, name, flags, out);
}

// Registers the VFS once; false when SQLite has no default one.
bool RegisterVfs() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    g_base_vfs = sqlite3_vfs_find(nullptr);
    if (g_base_vfs == nullptr || !HookSqliteOpens(g_base_vfs)) return;
    // The base's own data stays: its other methods read it from this copy.
    g_vfs = *g_base_vfs;
    g_vfs.zName = kVfsName;
    g_vfs.pNext = nullptr;
    g_vfs.xOpen = OpenWithoutWal;
    g_vfs.xDelete = DeleteWithoutWal;
    g_vfs.xAccess = AccessWithoutWal;
    g_vfs.xFullPathname = FullPathname;
    registered = sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
  });
  return registered;
}

// SQLite reads a name that starts with "file:" as a URI (Debian's builds do
// so by default): such a name is given as a path relative to the folder.
std::string SqliteFileName(const std::string &path) {
  if (path.size() >= 5) {
    std::string start = path.substr(0, 5);
    for (char &c : start) c = char(c | 0x20);
    if (start == "file:") return "./" + path;
  }
  return path;
}

// What the file holds, from its header and its schema.
enum class Content {
  kEmpty,
  kOurs,      // this version's schema, exactly
  kVersion1,  // version 1's schema, exactly
  kVersion2,  // version 2's schema, exactly: this version's table
  kVersion3,  // version 3's schema, exactly: this version's tables, each
              // remote the log's bytes
  kNewer,
  kForeign,  // our marks, but not exactly our schema
  kWal,      // in write-ahead-log mode
  kOther,    // another program's database
  kNotSqlite,
  kDamaged,    // our application id without a known version
  kMalformed,  // an SQLite file that SQLite cannot read (cut short, say)
};

uint32_t Big32(const unsigned char *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
         uint32_t(p[3]);
}

// What is wrong with an SQLite file that SQLite finds malformed, from its
// header: the page size (1 for 65536), the commit counter, the page count
// and the counter it is valid for.
std::string DamageOf(const unsigned char (&header)[100], uint64_t size,
                     const char *sqlite_says) {
  uint32_t page = uint32_t(header[16]) << 8 | header[17];
  if (page == 1) page = 65536;
  const uint32_t pages = Big32(header + 28);
  const bool counted = std::memcmp(header + 24, header + 92, 4) == 0;
  if (size < 100) {
    return "it is cut short, " + std::to_string(size) + " bytes";
  }
  if (page >= 512 && counted && uint64_t(pages) * page > size) {
    return "it is cut short: " + std::to_string(size) +
           " bytes, where its header counts " + std::to_string(pages) +
           " pages of " + std::to_string(page) + " bytes";
  }
  return std::string("SQLite says: ") + sqlite_says;
}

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

// What marks the file: the header's two numbers and its text encoding.
constexpr char kMarks[] =
    "SELECT (SELECT application_id FROM pragma_application_id),"
    " (SELECT user_version FROM pragma_user_version),"
    " (SELECT encoding FROM pragma_encoding) = 'UTF-8'";

// Every entry of the schema, in an order that does not depend on the file.
constexpr char kSchema[] =
    "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name";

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

std::string ColumnText(sqlite3_stmt *s, int column) {
  const auto *text =
      reinterpret_cast<const char *>(sqlite3_column_text(s, column));
  return text != nullptr
             ? std::string(text, std::size_t(sqlite3_column_bytes(s, column)))
             : std::string("(null)");
}

bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() &&
         v <= std::numeric_limits<int32_t>::max();
}

// Reads the readings of rows that come by stamp: a day's rows come
// together, so the date of "YYYY-MM-DDTHH:MM:SS" is worked out once a day
// and the time of day read by hand. The same readings as ParseReading.
class ReadingReader {
 public:
  bool Read(std::string_view text, WallSeconds *wall) {
    if (text.size() == kDateTimeSize && has_date_ &&
        std::memcmp(text.data(), date_, kDateSize) == 0) {
      return ReadTimeOfDay(text.data() + kDateSize, wall);
    }
    if (!ParseReading(text, false, wall)) return false;
    has_date_ = text.size() == kDateTimeSize;
    if (has_date_) {
      std::memcpy(date_, text.data(), kDateSize);
      day_start_ = *wall - SecondOfDay(*wall);
    }
    return true;
  }

 private:
  static constexpr std::size_t kDateSize = 10;      // "YYYY-MM-DD"
  static constexpr std::size_t kDateTimeSize = 19;  // and "THH:MM:SS"

  // "THH:MM:SS" on the date held.
  bool ReadTimeOfDay(const char *p, WallSeconds *wall) const {
    if (p[0] != 'T' || p[3] != ':' || p[6] != ':') return false;
    unsigned hour = 0, minute = 0, second = 0;
    if (!TwoDigits(p + 1, &hour) || !TwoDigits(p + 4, &minute) ||
        !TwoDigits(p + 7, &second) || hour > 23 || minute > 59 || second > 59) {
      return false;
    }
    *wall = day_start_ + hour * 3600 + minute * 60 + second;
    return true;
  }
  static bool TwoDigits(const char *p, unsigned *value) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
    *value = unsigned(p[0] - '0') * 10 + unsigned(p[1] - '0');
    return true;
  }

  bool has_date_ = false;
  char date_[kDateSize] = {};
  WallSeconds day_start_ = 0;
};

// What each import remembered of a log file it read (log_mark.h), by the
// file's identity: the numbers as unsigned 64-bit values in SQLite's signed
// ones; the last session's stamp as "YYYY-MM-DDTHH:MM:SS", "" for none; the
// path as the user named it, and when the import was, in UTC.
constexpr char kLogsTable[] =
    "CREATE TABLE logs (volume INTEGER NOT NULL, file_index INTEGER NOT "
    "NULL, size INTEGER NOT NULL, head_digest INTEGER NOT NULL, end_digest "
    "INTEGER NOT NULL, resume INTEGER NOT NULL, last_stamp TEXT NOT NULL, "
    "last_offset INTEGER NOT NULL, path TEXT NOT NULL, imported TEXT NOT "
    "NULL, PRIMARY KEY (volume, file_index)) WITHOUT ROWID";
constexpr char kFindLog[] =
    "SELECT size, head_digest, end_digest, resume, last_stamp, last_offset "
    "FROM logs WHERE volume = ?1 AND file_index = ?2";
constexpr char kRememberLog[] =
    "INSERT OR REPLACE INTO logs VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
    "?10)";

int64_t AsSigned(uint64_t v) { return static_cast<int64_t>(v); }
uint64_t AsUnsigned(int64_t v) { return static_cast<uint64_t>(v); }

// The rows that may be sessions over New Year's midnight stored with their
// end a year early: a start of December and a negative duration. Their
// keys, the stamp and the duration first.
constexpr char kNewYearCandidates[] =
    "SELECT stamp, duration, direction, speed, remote, end_first, end_second "
    "FROM sessions WHERE duration < 0 AND substr(stamp, 6, 2) = '12'";
// A row's key is ?2 to ?8 (?1 to ?7): the new duration is ?1. OR IGNORE
// leaves the row as it is where the repaired one is there already.
constexpr char kNewYearUpdate[] =
    "UPDATE OR IGNORE sessions SET duration = ?1 WHERE stamp = ?2 AND "
    "duration = ?3 AND direction = ?4 AND speed = ?5 AND remote = ?6 AND "
    "end_first = ?7 AND end_second = ?8";
constexpr char kNewYearDelete[] =
    "DELETE FROM sessions WHERE stamp = ?1 AND duration = ?2 AND direction = "
    "?3 AND speed = ?4 AND remote = ?5 AND end_first = ?6 AND end_second = ?7";
constexpr int kKeyColumns = 7;
// Every row's key, for the upgrade of the remotes; the remote is its fifth
// column. ?1 is the remote as UTF-8, the key ?2 to ?8.
constexpr char kEveryKey[] =
    "SELECT stamp, duration, direction, speed, remote, end_first, end_second "
    "FROM sessions";
constexpr int kRemoteKeyColumn = 4;
constexpr char kRemoteUpdate[] =
    "UPDATE sessions SET remote = ?1 WHERE stamp = ?2 AND duration = ?3 AND "
    "direction = ?4 AND speed = ?5 AND remote = ?6 AND end_first = ?7 AND "
    "end_second = ?8";

// The duration of a session that began at start (a reading of December)
// and whose end of January was read in the start's year, duration before
// it; -1 for a row that is no such session. Its end lies a year of the
// library's later, 365 or 366 days, which the row does not tell: the one
// that leaves the session under a day, else the shorter that ends it in
// January.
int64_t NewYearDuration(WallSeconds start, int64_t duration) {
  const Date start_date = DateOfDay(DayOf(start));
  if (start_date.month != 12 || duration >= 0) return -1;
  int64_t found = -1;
  for (const int64_t days : {365, 366}) {
    const int64_t repaired = duration + days * kSecondsPerDay;
    if (repaired < 0) continue;
    const Date end = DateOfDay(DayOf(start + repaired));
    if (end.year != start_date.year + 1 || end.month != 1) continue;
    if (repaired < kSecondsPerDay) return repaired;
    if (found < 0) found = repaired;
  }
  return found;
}

// A row's key as SQLite holds it, bound back exactly as it was read.
class KeyValues {
 public:
  explicit KeyValues(sqlite3_stmt *s) {
    for (int i = 0; i < kKeyColumns; ++i) {
      values_[i] = sqlite3_value_dup(sqlite3_column_value(s, i));
    }
  }
  KeyValues(KeyValues &&other) noexcept {
    for (int i = 0; i < kKeyColumns; ++i) {
      values_[i] = other.values_[i];
      other.values_[i] = nullptr;
    }
  }
  KeyValues(const KeyValues &) = delete;
  KeyValues &operator=(const KeyValues &) = delete;
  KeyValues &operator=(KeyValues &&) = delete;
  ~KeyValues() {
    for (sqlite3_value *v : values_) sqlite3_value_free(v);
  }

  // The repaired duration, or -1 (NewYearDuration).
  int64_t NewYearDuration() const {
    if (values_[0] == nullptr || values_[1] == nullptr ||
        sqlite3_value_type(values_[0]) != SQLITE_TEXT ||
        sqlite3_value_type(values_[1]) != SQLITE_INTEGER) {
      return -1;
    }
    const auto *text =
        reinterpret_cast<const char *>(sqlite3_value_text(values_[0]));
    WallSeconds start = 0;
    if (text == nullptr ||
        !ParseReading(std::string_view(
                          text, std::size_t(sqlite3_value_bytes(values_[0]))),
                      false, &start)) {
      return -1;
    }
    return kyv_lister::NewYearDuration(start, sqlite3_value_int64(values_[1]));
  }

  // Binds the key to the parameters from first on.
  void Bind(sqlite3_stmt *s, int first) const {
    for (int i = 0; i < kKeyColumns; ++i) {
      sqlite3_bind_value(s, first + i, values_[i]);
    }
  }

 private:
  sqlite3_value *values_[kKeyColumns] = {};
};

class SqliteHistory : public History {
 public:
  SqliteHistory(std::string path, const HistoryLimits &limits)
      : path_(std::move(path)), limits_(limits) {}
  ~SqliteHistory() override {
    // A batch not yet committed is dropped: only whole batches are added.
    insert_.Finalize();
    if (created_ && failed_ && added_ == 0) {
      RemoveCreatedFile();
    } else {
      sqlite3_close(db_);
    }
    ReleaseHeld(&database_);
  }

  HistoryStatus Open(HistoryMode mode, std::string *error) {
    const HistoryStatus status = OpenFile(mode, error);
    if (status != HistoryStatus::kOpened) failed_ = true;
    return status;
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
      failed_ = true;
    }
    batch_.clear();
    return ok;
  }

  bool ReadAll(SessionSink *sink) override {
    Statement select;
    if (select.Prepare(db_, SelectSql(version_, "sessions").c_str()) !=
        SQLITE_OK) {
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

  bool FindLog(uint64_t volume, uint64_t index, LogMark *mark) override {
    Statement find;
    if (find.Prepare(db_, kFindLog) != SQLITE_OK) {
      Failed("cannot read", &error_);
      return false;
    }
    sqlite3_bind_int64(find.get(), 1, AsSigned(volume));
    sqlite3_bind_int64(find.get(), 2, AsSigned(index));
    const int rc = sqlite3_step(find.get());
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) Failed("cannot read", &error_);
      return false;
    }
    sqlite3_stmt *s = find.get();
    LogMark found;
    found.volume = volume;
    found.index = index;
    int64_t numbers[4];
    for (int i = 0; i < 4; ++i) {
      if (sqlite3_column_type(s, i) != SQLITE_INTEGER) return false;
      numbers[i] = sqlite3_column_int64(s, i);
    }
    found.size = AsUnsigned(numbers[0]);
    found.head_digest = AsUnsigned(numbers[1]);
    found.end_digest = AsUnsigned(numbers[2]);
    found.resume = AsUnsigned(numbers[3]);
    ReadingReader reader;
    if (!ReadReading(s, 4, false, &reader, &found.has_last,
                     &found.last_stamp) ||
        !ReadInt32(s, 5, &found.last_offset)) {
      return false;  // not a mark this lister wrote: the log is read whole
    }
    *mark = found;
    return true;
  }

  bool RememberLogs(const std::vector<LogMark> &marks,
                    const std::vector<std::string> &paths,
                    int64_t imported_at) override {
    if (marks.empty()) return true;
    Statement remember;
    bool ok = Exec("BEGIN IMMEDIATE", "cannot write to", &error_);
    if (ok && remember.Prepare(db_, kRememberLog) != SQLITE_OK) {
      ok = false;
      Failed("cannot write to", &error_);
    }
    char reading[kReadingSize];
    char imported[kReadingSize + 1];
    std::size_t imported_size = WriteReading(imported_at, reading);
    std::memcpy(imported, reading, imported_size);
    imported[imported_size++] = 'Z';
    for (std::size_t i = 0; ok && i < marks.size(); ++i) {
      const LogMark &m = marks[i];
      sqlite3_stmt *s = remember.get();
      char stamp[kReadingSize];
      const std::size_t stamp_size =
          m.has_last ? WriteReading(m.last_stamp, stamp) : 0;
      sqlite3_bind_int64(s, 1, AsSigned(m.volume));
      sqlite3_bind_int64(s, 2, AsSigned(m.index));
      sqlite3_bind_int64(s, 3, AsSigned(m.size));
      sqlite3_bind_int64(s, 4, AsSigned(m.head_digest));
      sqlite3_bind_int64(s, 5, AsSigned(m.end_digest));
      sqlite3_bind_int64(s, 6, AsSigned(m.resume));
      sqlite3_bind_text(s, 7, stamp, int(stamp_size), SQLITE_STATIC);
      sqlite3_bind_int64(s, 8, m.has_last ? m.last_offset : 0);
      sqlite3_bind_text(s, 9, paths[i].data(), int(paths[i].size()),
                        SQLITE_STATIC);
      sqlite3_bind_text(s, 10, imported, int(imported_size), SQLITE_STATIC);
      ok = sqlite3_step(s) == SQLITE_DONE;
      sqlite3_reset(s);
      if (!ok) Failed("cannot write to", &error_);
    }
    remember.Finalize();
    if (ok) ok = Exec("COMMIT", "cannot write to", &error_);
    if (!ok) Exec("ROLLBACK", "", nullptr);
    return ok;
  }

  const std::string &error() const override { return error_; }
  uint64_t added() const override { return added_; }
  uint64_t already_there() const override { return already_there_; }
  uint64_t upgraded() const override { return upgraded_; }
  uint64_t new_year_repaired() const override { return new_year_repaired_; }
  uint64_t new_year_merged() const override { return new_year_merged_; }
  uint64_t remotes_converted() const override { return remotes_converted_; }

  bool YearsOfStamp(std::string_view month_day_time, std::string_view remote,
                    int32_t end_first, int32_t end_second, int64_t first_year,
                    int64_t last_year, std::vector<int64_t> *years) override {
    years->clear();
    if (version_ == 1 || month_day_time.size() != 14) return true;
    // The stamp leads the key: one look-up a year.
    Statement find;
    if (find.Prepare(db_, kFindStampSql) != SQLITE_OK) {
      Failed("cannot read", &error_);
      return false;
    }
    sqlite3_stmt *s = find.get();
    sqlite3_bind_text(s, 2, remote.data(), int(remote.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 3, end_first);
    sqlite3_bind_int64(s, 4, end_second);
    for (int64_t year = std::max<int64_t>(first_year, 0);
         year <= std::min<int64_t>(last_year, 9999); ++year) {
      char stamp[24];
      std::snprintf(stamp, sizeof stamp, "%04d-%.14s", int(year),
                    month_day_time.data());
      sqlite3_bind_text(s, 1, stamp, -1, SQLITE_TRANSIENT);
      const int rc = sqlite3_step(s);
      sqlite3_reset(s);
      if (rc == SQLITE_ROW) {
        years->push_back(year);
      } else if (rc != SQLITE_DONE) {
        Failed("cannot read", &error_);
        return false;
      }
    }
    return true;
  }

 private:
  HistoryStatus OpenFile(HistoryMode mode, std::string *error) {
    if (!RegisterVfs()) {
      *error = "cannot open " + path_ + ": SQLite has no file system";
      return HistoryStatus::kFailed;
    }
    if (const HistoryStatus held = HoldDatabase(mode, error);
        held != HistoryStatus::kOpened) {
      return held;
    }
    if (const HistoryStatus journal = CheckJournal(mode, error);
        journal != HistoryStatus::kOpened) {
      RemoveCreatedFile();
      return journal;
    }
    // A read alone that rolls back a killed run's journal writes the file
    // for that alone.
    int flags = mode == HistoryMode::kAdd
                    ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                : rolls_back_ ? SQLITE_OPEN_READWRITE
                              : SQLITE_OPEN_READONLY;
    // One thread uses the connection: SQLite need not lock each call. No
    // SQLITE_OPEN_URI: the path is a file name. The name is UTF-8, as SQLite
    // takes it on every platform.
    flags |= SQLITE_OPEN_NOMUTEX;
    t_database = &database_;
    const int rc =
        sqlite3_open_v2(SqliteFileName(path_).c_str(), &db_, flags, kVfsName);
    t_database = nullptr;
    const bool handed_over = database_.handle == -1;
    ReleaseHeld(&database_);
    if (rc != SQLITE_OK) return Failed("cannot open", error);
    opened_ = handed_over;
    if (!handed_over) {
      *error = "cannot open " + path_ + ": SQLite opened another file";
      return HistoryStatus::kFailed;
    }
    Harden();
    sqlite3_busy_timeout(db_, limits_.busy_timeout_ms);
    Content content;
    if (!Inspect(&content, error)) return HistoryStatus::kFailed;
    if (rolls_back_ && !Exec("PRAGMA query_only = 1", "cannot read", error)) {
      return HistoryStatus::kFailed;
    }
    if (mode == HistoryMode::kAdd &&
        (content == Content::kEmpty || IsOlderVersion(content))) {
      // The page size counts only when set outside a transaction (asking
      // for it waits for no lock). Another run may create or upgrade the
      // schema at the same time: look again inside the write transaction.
      if (content == Content::kEmpty) Exec(kPageSize, "", nullptr);
      if (!Exec("BEGIN IMMEDIATE", "cannot write to", error) ||
          !Inspect(&content, error)) {
        return HistoryStatus::kFailed;
      }
      bool ok = true;
      if (content == Content::kEmpty) {
        ok = Exec(TableSql().c_str(), "cannot create the history in", error) &&
             Exec(kLogsTable, "cannot create the history in", error) &&
             SetMarks(error);
      } else if (IsOlderVersion(content)) {
        ok = Upgrade(content, error);
      }
      if (!ok || !Exec(content == Content::kEmpty || IsOlderVersion(content) ||
                               content == Content::kOurs
                           ? "COMMIT"
                           : "ROLLBACK",
                       "cannot write to", error)) {
        Exec("ROLLBACK", "", nullptr);
        upgraded_ = 0;
        remotes_converted_ = 0;
        return HistoryStatus::kFailed;
      }
      if (content == Content::kEmpty || IsOlderVersion(content)) {
        content = Content::kOurs;
      }
    }
    if (const HistoryStatus refused = Refusal(content, error);
        refused != HistoryStatus::kOpened) {
      return refused;
    }
    version_ = content == Content::kVersion1   ? 1
               : content == Content::kVersion2 ? 2
               : content == Content::kVersion3 ? 3
                                               : kHistorySchemaVersion;
    remotes_as_latin1_ = version_ < 4;
    if (version_ == 1 && !limits_.stamp_of_utc) {
      *error = path_ +
               " is a history of version 1, whose stamps only the library "
               "can give, and the library is not loaded";
      return HistoryStatus::kFailed;
    }
    // The schema is read by now: the cache's size waits for no lock.
    Exec(kCacheSize, "", nullptr);
    if (mode == HistoryMode::kAdd &&
        insert_.Prepare(db_, InsertSql().c_str()) != SQLITE_OK) {
      return Failed("cannot add to", error);
    }
    return HistoryStatus::kOpened;
  }

  HistoryStatus Refusal(Content content, std::string *error) const {
    switch (content) {
      case Content::kOurs:
      case Content::kVersion1:
      case Content::kVersion2:
      case Content::kVersion3:
        return HistoryStatus::kOpened;
      case Content::kEmpty:
        *error = path_ + " holds no history yet";
        break;
      case Content::kNewer:
        *error = path_ + " has a newer history schema than this lister's (" +
                 std::to_string(kHistorySchemaVersion) + "); use a newer one";
        break;
      case Content::kForeign:
        *error = path_ +
                 " is marked as a history, but its schema is not the "
                 "one this lister makes: " +
                 schema_difference_;
        break;
      case Content::kWal:
        *error = path_ +
                 " is in write-ahead-log mode, which no history of "
                 "this lister is in";
        break;
      case Content::kOther:
        *error = path_ + " is another program's SQLite database, not a history";
        break;
      case Content::kNotSqlite:
        *error = path_ + " is not an SQLite database";
        break;
      case Content::kDamaged:
        *error = path_ + " is a history without its schema version";
        break;
      case Content::kMalformed:
        *error = path_ +
                 (Big32(header_ + 68) == uint32_t(kApplicationId)
                      ? " is a damaged history: "
                      : " is a damaged SQLite database, not a history: ") +
                 damage_;
        break;
    }
    return HistoryStatus::kNotAHistory;
  }

  // Opens the database file itself, as it is at the path, for SQLite to
  // take over: never through a symbolic link, and only a regular file. A
  // run that adds makes it when it is missing (and no journal is in the
  // way).
  HistoryStatus HoldDatabase(HistoryMode mode, std::string *error) {
    std::string reason;
    // A read alone beside a journal holds the file to be written where it
    // may, for a rollback: closing another handle of it later would drop
    // the locks SQLite then holds through it.
    const bool journal_there =
        LookUpPath(path_ + "-journal", &reason).kind != FileKind::kMissing;
    HoldResult held = HoldResult::kFailed;
    if (mode == HistoryMode::kAdd || journal_there) {
      held = HoldFile(path_, HoldMode::kReadWrite, &database_, &reason);
      writable_ = held == HoldResult::kHeld;
    }
    if (mode == HistoryMode::kRead && !writable_) {
      held = HoldFile(path_, HoldMode::kRead, &database_, &reason);
    }
    if (held == HoldResult::kMissing && mode == HistoryMode::kAdd) {
      const std::string journal = path_ + "-journal";
      HeldFile probe;
      const HoldResult there =
          HoldFile(journal, HoldMode::kRead, &probe, &reason);
      ReleaseHeld(&probe);
      if (there == HoldResult::kNameTooLong) return JournalNameTooLong(error);
      if (there != HoldResult::kMissing) {
        *error = "cannot create " + path_ + ": " + journal +
                 " is in the way (remove it)";
        return HistoryStatus::kFailed;
      }
      held = HoldFile(path_, HoldMode::kCreate, &database_, &reason);
      created_ = held == HoldResult::kHeld;
      created_facts_ = database_.facts;
      if (held == HoldResult::kExists) {  // made by another run just now
        held = HoldFile(path_, HoldMode::kReadWrite, &database_, &reason);
      }
      if (held == HoldResult::kMissing) {
        *error = "cannot create " + path_ + ": its folder does not exist";
        return HistoryStatus::kFailed;
      }
    }
    switch (held) {
      case HoldResult::kHeld:
        return HistoryStatus::kOpened;
      case HoldResult::kMissing:
        *error = "cannot find the database " + path_;
        break;
      case HoldResult::kLink:
        *error = path_ +
                 " is a symbolic link: a history is used at its own path "
                 "only, where its journal is";
        break;
      case HoldResult::kNotRegular:
        *error = path_ + (database_.facts.kind == FileKind::kDirectory
                              ? " is a directory, not a database"
                              : " is not a regular file (a FIFO or a "
                                "device), not a database");
        break;
      case HoldResult::kNameTooLong:
        *error = "cannot open " + path_ + ": its name is too long";
        break;
      case HoldResult::kExists:
      case HoldResult::kFailed:
        *error = "cannot open " + path_ + ": " + reason;
        break;
    }
    return HistoryStatus::kFailed;
  }

  HistoryStatus JournalNameTooLong(std::string *error) const {
    *error = "cannot write to " + path_ + ": the name of its journal, " +
             path_ + "-journal, is too long";
    return HistoryStatus::kFailed;
  }

  // A hot journal beside the history is rolled back into it as it is
  // opened, when it is the history's own (see journal.h): that undoes the
  // batch of a run that was killed. Any other is refused, and both files
  // left as they are. A read alone rolls it back where it may write the
  // file and its folder.
  HistoryStatus CheckJournal(HistoryMode mode, std::string *error) {
    const std::string journal = path_ + "-journal";
    JournalVerdict verdict;
    // A journal judged foreign by its pages that is gone from its name then
    // was another run's, read as that run committed: look again.
    for (int look = 0; look < kJournalLooks; ++look) {
      FileFacts judged;
      if (const HistoryStatus status =
              JudgeJournalThere(mode, &verdict, &judged, error);
          status != HistoryStatus::kOpened) {
        return status;
      }
      std::string reason;
      const FileFacts now = LookUpPath(journal, &reason);
      if (verdict.finding != JournalFinding::kForeign ||
          judged.kind != FileKind::kRegular ||
          (now.kind == FileKind::kRegular && SameFile(now, judged))) {
        break;
      }
      verdict = JournalVerdict{};
    }
    if (verdict.finding == JournalFinding::kForeign) {
      *error = journal + " is not this history's journal: " + verdict.why +
               "; both are left as they are (if " + path_ +
               " was restored from a backup, remove " + journal + ")";
      return HistoryStatus::kForeignJournal;
    }
    // Another program's database is not rolled back either: not a byte of
    // it is changed.
    if (verdict.finding == JournalFinding::kOwn && !marked_) {
      *error = path_ +
               " is not a history (its header is not this lister's), and "
               "the transaction a killed program left in " +
               journal +
               " is not this lister's to roll back; both are left "
               "as they are";
      return HistoryStatus::kNotAHistory;
    }
    if (verdict.finding == JournalFinding::kOwn && mode == HistoryMode::kRead) {
      return HoldForRollback(error);
    }
    return HistoryStatus::kOpened;
  }

  // What is at the journal's name now; *judged is the file whose pages
  // were read.
  HistoryStatus JudgeJournalThere(HistoryMode mode, JournalVerdict *verdict,
                                  FileFacts *judged, std::string *error) {
    const std::string journal = path_ + "-journal";
    HeldFile held;
    std::string reason;
    const HoldResult result =
        HoldFile(journal, HoldMode::kRead, &held, &reason);
    *verdict = JournalVerdict{};
    if (result == HoldResult::kMissing) return HistoryStatus::kOpened;
    if (result == HoldResult::kNameTooLong) {
      // No journal can be there; a run that adds could make none.
      return mode == HistoryMode::kRead ? HistoryStatus::kOpened
                                        : JournalNameTooLong(error);
    }
    if (result == HoldResult::kFailed) {
      *error = "cannot read " + journal + ": " + reason;
      return HistoryStatus::kFailed;
    }
    if (result == HoldResult::kLink) {
      *verdict = {JournalFinding::kForeign, "it is a symbolic link"};
    } else if (result != HoldResult::kHeld) {
      *verdict = {JournalFinding::kForeign, "it is not a regular file"};
    } else if (held.facts.owner != database_.facts.owner) {
      *verdict = {JournalFinding::kForeign, "it is another owner's"};
    } else if (!JudgeHeldJournal(held, verdict)) {
      ReleaseHeld(&held);
      *error = "cannot read " + journal;
      return HistoryStatus::kFailed;
    } else {
      *judged = held.facts;
    }
    ReleaseHeld(&held);
    return HistoryStatus::kOpened;
  }

  bool JudgeHeldJournal(const HeldFile &journal, JournalVerdict *verdict) {
    unsigned char header[100] = {};
    std::size_t got = 0;
    if (!ReadHeld(database_, 0, reinterpret_cast<char *>(header), sizeof header,
                  &got)) {
      return false;
    }
    marked_ = Big32(header + 68) == uint32_t(kApplicationId);
    return JudgeJournal(
        [&journal](uint64_t offset, char *buffer, std::size_t size,
                   std::size_t *count) {
          return ReadHeld(journal, offset, buffer, size, count);
        },
        journal.facts.size, header, database_.facts.size, verdict);
  }

  // A read alone that rolls back: the rollback writes the file, and removes
  // the journal from its folder.
  HistoryStatus HoldForRollback(std::string *error) {
    const std::string journal = path_ + "-journal";
    HeldFile journal_writable;
    std::string reason;
    const bool may = writable_ && FolderWritable(path_) &&
                     HoldFile(journal, HoldMode::kReadWrite, &journal_writable,
                              &reason) == HoldResult::kHeld;
    ReleaseHeld(&journal_writable);
    if (!may) {
      *error = path_ + " holds a transaction that a killed run left in " +
               journal +
               ", which only a run that may write both and their folder can "
               "roll back; this one may not";
      return HistoryStatus::kFailed;
    }
    rolls_back_ = true;
    return HistoryStatus::kOpened;
  }

  // The file is not trusted: its schema runs no trigger and no view, and
  // nothing in it can change the schema behind SQLite's back.
  void Harden() {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  }

  bool SetMarks(std::string *error) {
    const std::string marks =
        "PRAGMA application_id = " + std::to_string(kApplicationId) +
        ";PRAGMA user_version = " + std::to_string(kHistorySchemaVersion);
    return Exec(marks.c_str(), "cannot create the history in", error);
  }

  static bool IsOlderVersion(Content content) {
    return content == Content::kVersion1 || content == Content::kVersion2 ||
           content == Content::kVersion3;
  }

  // Brings an older version's rows to this version, in the open write
  // transaction, and marks the file with it.
  bool Upgrade(Content content, std::string *error) {
    if (content != Content::kVersion3) {
      if (content == Content::kVersion1 && !MoveVersion1Rows(error)) {
        return false;
      }
      if (!RepairNewYear(error) || !Exec(kLogsTable, "cannot upgrade", error)) {
        return false;
      }
    }
    return StoreRemotesAsUtf8(error) && SetMarks(error);
  }

  // Before version 4 a remote was stored as the log's bytes: each with a
  // byte from 128 up is read as Latin-1, which keeps every byte, and
  // stored as UTF-8. Two remotes never become one.
  bool StoreRemotesAsUtf8(std::string *error) {
    Statement select;
    if (select.Prepare(db_, kEveryKey) != SQLITE_OK) {
      Failed("cannot upgrade", error);
      return false;
    }
    // Gathered first, as the table changes under a running select; such
    // remotes are few.
    std::vector<std::pair<KeyValues, std::string>> rows;
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
      const auto *remote = reinterpret_cast<const char *>(
          sqlite3_column_text(select.get(), kRemoteKeyColumn));
      const std::string_view bytes(
          remote != nullptr ? remote : "",
          std::size_t(sqlite3_column_bytes(select.get(), kRemoteKeyColumn)));
      if (IsAscii(bytes)) continue;
      rows.emplace_back(KeyValues(select.get()),
                        ToUtf8(bytes, Charset::kLatin1));
    }
    select.Finalize();
    Statement update;
    if (rc != SQLITE_DONE || update.Prepare(db_, kRemoteUpdate) != SQLITE_OK) {
      Failed("cannot upgrade", error);
      return false;
    }
    for (const auto &[key, text] : rows) {
      sqlite3_bind_text(update.get(), 1, text.data(), int(text.size()),
                        SQLITE_STATIC);
      key.Bind(update.get(), 2);
      rc = sqlite3_step(update.get());
      sqlite3_reset(update.get());
      if (rc != SQLITE_DONE) {
        Failed("cannot upgrade", error);
        return false;
      }
      ++remotes_converted_;
    }
    return true;
  }

  // Sessions over New Year's midnight that a library reading each stamp's
  // year from today alone gave in December: their end of January read in
  // the start's year, a year before the end. Each row gets the duration to
  // its end in the next year; where the same session is there already with
  // it (an import in another month), its one row is kept.
  bool RepairNewYear(std::string *error) {
    Statement select;
    if (select.Prepare(db_, kNewYearCandidates) != SQLITE_OK) {
      Failed("cannot upgrade", error);
      return false;
    }
    // The rows are gathered first: the table changes under a running
    // select. There are a few a year.
    std::vector<KeyValues> rows;
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
      rows.emplace_back(select.get());
    }
    select.Finalize();
    Statement update, remove;
    if (rc != SQLITE_DONE || update.Prepare(db_, kNewYearUpdate) != SQLITE_OK ||
        remove.Prepare(db_, kNewYearDelete) != SQLITE_OK) {
      Failed("cannot upgrade", error);
      return false;
    }
    for (const KeyValues &row : rows) {
      const int64_t duration = row.NewYearDuration();
      if (duration < 0) continue;
      row.Bind(update.get(), 2);
      sqlite3_bind_int64(update.get(), 1, duration);
      rc = sqlite3_step(update.get());
      sqlite3_reset(update.get());
      if (rc != SQLITE_DONE) break;
      ++new_year_repaired_;
      if (sqlite3_changes(db_) != 0) continue;
      // Ignored: the repaired row is there already.
      row.Bind(remove.get(), 1);
      rc = sqlite3_step(remove.get());
      sqlite3_reset(remove.get());
      if (rc != SQLITE_DONE) break;
      ++new_year_merged_;
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
      Failed("cannot upgrade", error);
      return false;
    }
    return true;
  }

  // Moves the rows of version 1 into this version's table: each gets the
  // stamp its UTC start had on the clock that stamp_of_utc reads. The table
  // is renamed first, so that the new one is made with exactly its own
  // text.
  bool MoveVersion1Rows(std::string *error) {
    if (!limits_.stamp_of_utc) {
      *error = path_ +
               " is a history of version 1, which this run cannot "
               "upgrade";
      return false;
    }
    if (!Exec("ALTER TABLE sessions RENAME TO sessions_version1",
              "cannot upgrade", error) ||
        !Exec(TableSql().c_str(), "cannot upgrade", error)) {
      return false;
    }
    if (insert_.Prepare(db_, InsertSql().c_str()) != SQLITE_OK) {
      Failed("cannot upgrade", error);
      return false;
    }
    Statement select;
    if (select.Prepare(db_, SelectSql(1, "sessions_version1").c_str()) !=
        SQLITE_OK) {
      Failed("cannot upgrade", error);
      return false;
    }
    int rc;
    uint64_t added = 0;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
      Session session;
      if (!ReadVersion1Row(select.get(), &session)) {
        *error = path_ +
                 ": a row of its version-1 table holds a field this "
                 "lister cannot read";
        return false;
      }
      if (!Insert(session, &added)) {
        *error = error_;
        return false;
      }
      ++upgraded_;
    }
    select.Finalize();
    insert_.Finalize();
    if (rc != SQLITE_DONE) {
      Failed("cannot upgrade", error);
      return false;
    }
    return Exec("DROP TABLE sessions_version1", "cannot upgrade", error);
  }

  bool Insert(const Session &session, uint64_t *added) {
    sqlite3_stmt *s = insert_.get();
    // The readings' text, without an allocation.
    char stamp[kReadingSize];
    char start[kReadingSize + 1];
    std::size_t stamp_size = 0, start_size = 0;
    if (session.has_start) {
      stamp_size = WriteReading(session.start + session.offset, stamp);
      char reading[kReadingSize];
      start_size = WriteReading(session.start, reading);
      std::memcpy(start, reading, start_size);
      start[start_size++] = 'Z';
    }
    sqlite3_bind_text(s, 1, stamp, int(stamp_size), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, start, int(start_size), SQLITE_STATIC);
    sqlite3_bind_int64(s, 3, session.duration);
    sqlite3_bind_text(s, 4, DirectionName(session.direction), -1,
                      SQLITE_STATIC);
    sqlite3_bind_int64(s, 5, session.speed);
    sqlite3_bind_text(s, 6, session.remote, int(session.remote_length),
                      SQLITE_STATIC);
    sqlite3_bind_int64(s, 7, session.end_first);
    sqlite3_bind_int64(s, 8, session.end_second);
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
    if (error == nullptr) return HistoryStatus::kFailed;
    *error = std::string(what) + " " + path_ + ": " +
             (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    // A write past a size limit, say: the system's reason too.
    const int code = db_ != nullptr ? sqlite3_errcode(db_) : SQLITE_OK;
    if (code == SQLITE_IOERR || code == SQLITE_FULL ||
        code == SQLITE_CANTOPEN) {
      if (const int system = LastSystemError(); system != 0) {
        *error += " (" + SystemErrorText(system) + ")";
      }
    }
    return HistoryStatus::kFailed;
  }

  // The system's error of the last call that failed: SQLite's record of
  // it, or the one the database's file or its journal kept.
  int LastSystemError() const {
    int error = sqlite3_system_errno(db_);
    sqlite3_file *journal = nullptr;
    if (error == 0) {
      sqlite3_file_control(db_, "main", SQLITE_FCNTL_LAST_ERRNO, &error);
    }
    if (error == 0 &&
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER,
                             &journal) == SQLITE_OK &&
        journal != nullptr && journal->pMethods != nullptr) {
      journal->pMethods->xFileControl(journal, SQLITE_FCNTL_LAST_ERRNO, &error);
    }
    return error;
  }

  bool Exec(const char *sql, const char *what, std::string *error) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) {
      return true;
    }
    Failed(what, error);
    return false;
  }

  // The first 100 bytes through SQLite's own handle of the file, before
  // SQLite reads them: the journal mode is in bytes 18 and 19.
  Content HeaderContent() {
    sqlite3_file *file = nullptr;
    unsigned char header[100] = {};
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) !=
            SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr) {
      return Content::kEmpty;  // SQLite's own reading then tells
    }
    const int rc = file->pMethods->xRead(file, header, sizeof header, 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) {
      return Content::kEmpty;
    }
    std::memcpy(header_, header, sizeof header);
    sqlite3_int64 size = 0;
    file->pMethods->xFileSize(file, &size);
    file_size_ = size > 0 ? uint64_t(size) : 0;
    static const unsigned char kMagic[16] = "SQLite format 3";
    const bool blank = std::all_of(header, header + sizeof header,
                                   [](unsigned char c) { return c == 0; });
    if (blank) return Content::kEmpty;
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) {
      return Content::kNotSqlite;
    }
    if (header[18] == 2 || header[19] == 2) return Content::kWal;
    return Content::kOurs;  // for now: a rollback-journal database
  }

  // Reads the header's numbers and the schema in one read transaction, so
  // that they are of one state of a file that another run is creating; a
  // file that is not a database fails here, before anything is written.
  bool Inspect(Content *content, std::string *error) {
    const Content header = HeaderContent();
    if (header == Content::kNotSqlite || header == Content::kWal) {
      *content = header;
      return true;
    }
    const bool own_transaction = sqlite3_get_autocommit(db_) != 0;
    if (own_transaction && !Exec("BEGIN", "cannot read", error)) return false;
    const bool ok = InspectInTransaction(content, error);
    if (own_transaction) Exec("COMMIT", "", nullptr);
    return ok;
  }

  bool InspectInTransaction(Content *content, std::string *error) {
    int64_t marks[3] = {0, 0, 0};
    int rc = QueryIntegers(db_, kMarks, marks, 3);
    const int64_t id = marks[0], version = marks[1], utf8 = marks[2];
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
      // An SQLite file that SQLite cannot read: cut short, or with a
      // schema it cannot parse.
      static const unsigned char kMagic[16] = "SQLite format 3";
      if (std::memcmp(header_, kMagic, sizeof kMagic) != 0) {
        *content = Content::kNotSqlite;
        return true;
      }
      *content = Content::kMalformed;
      damage_ = DamageOf(header_, file_size_, sqlite3_errmsg(db_));
      return true;
    }
    if (rc != SQLITE_OK) {
      Failed("cannot read", error);
      return false;
    }
    std::vector<std::string> entries;
    Statement schema;
    rc = schema.Prepare(db_, kSchema);
    while (rc == SQLITE_OK && (rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
      std::string entry;
      for (int i = 0; i < 4; ++i) {
        if (i != 0) entry += '\x1f';
        entry += ColumnText(schema.get(), i);
      }
      entries.push_back(entry);
      rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE) {
      Failed("cannot read", error);
      return false;
    }
    if (id != kApplicationId) {
      *content = id == 0 && version == 0 && entries.empty() ? Content::kEmpty
                                                            : Content::kOther;
      return true;
    }
    if (version > kHistorySchemaVersion) {
      *content = Content::kNewer;
      return true;
    }
    if (version != 1 && version != 2 && version != 3 &&
        version != kHistorySchemaVersion) {
      *content = Content::kDamaged;
      return true;
    }
    const std::string table =
        std::string("table\x1fsessions\x1fsessions\x1f") +
        (version == 1 ? std::string(kTableVersion1) : TableSql());
    *content = version == 1   ? Content::kVersion1
               : version == 2 ? Content::kVersion2
               : version == 3 ? Content::kVersion3
                              : Content::kOurs;
    schema_difference_.clear();
    if (utf8 == 0) schema_difference_ = "its text is not UTF-8";
    // The table first: a changed one brings its autoindex along.
    const std::string sessions = "table\x1fsessions\x1f";
    std::stable_partition(
        entries.begin(), entries.end(), [&](const std::string &entry) {
          return entry.compare(0, sessions.size(), sessions) == 0;
        });
    // From version 3 on, the logs imported have a table of their own.
    const std::string logs =
        std::string("table\x1flogs\x1flogs\x1f") + kLogsTable;
    const bool has_logs = version >= 3;
    for (const std::string &entry : entries) {
      if (!schema_difference_.empty()) break;
      if (entry == table || (has_logs && entry == logs)) continue;
      const std::size_t type_end = entry.find('\x1f');
      const std::string type = entry.substr(0, type_end);
      const std::string name = entry.substr(
          type_end + 1, entry.find('\x1f', type_end + 1) - type_end - 1);
      schema_difference_ = type == "table" && (name == "sessions" ||
                                               (has_logs && name == "logs"))
                               ? "its table " + name + " differs"
                               : "it has the " + type + " " + name;
    }
    if (schema_difference_.empty() &&
        std::find(entries.begin(), entries.end(), table) == entries.end()) {
      schema_difference_ = "it has no table sessions";
    }
    if (schema_difference_.empty() && has_logs &&
        std::find(entries.begin(), entries.end(), logs) == entries.end()) {
      schema_difference_ = "it has no table logs";
    }
    if (!schema_difference_.empty()) *content = Content::kForeign;
    return true;
  }

  // Removes the file that this run created and added nothing to. Under an
  // exclusive lock, with no session in it: no other run is in it then, and
  // one that opened it before finds it moved when it writes.
  void RemoveCreatedFile() {
    if (!created_) {
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    std::string name;
    bool removed = false;
    std::string ignored;
    Content content = Content::kOther;
    if (db_ != nullptr &&
        sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) ==
            SQLITE_OK &&
        Inspect(&content, &ignored)) {
      int64_t count = 1;
      if (content == Content::kEmpty ||
          (content == Content::kOurs &&
           QueryIntegers(db_, "SELECT count(*) FROM sessions", &count, 1) ==
               SQLITE_OK &&
           count == 0)) {
        name = sqlite3_db_filename(db_, "main");
        // Where the system lets an open file be removed, it goes under the
        // lock; elsewhere once closed.
        removed = g_base_vfs->xDelete(g_base_vfs, name.c_str(), 0) == SQLITE_OK;
      }
    }
    if (db_ != nullptr)
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
    ReleaseHeld(&database_);
    // Before SQLite had it: still empty, and still the file at the path.
    std::string reason;
    const FileFacts now = LookUpPath(path_, &reason);
    if (name.empty() && !opened_ && !IsSymlink(path_) &&
        SameFile(now, created_facts_) && now.size == 0) {
      name = path_;
    }
    created_ = false;
    if (name.empty()) return;
    if (!removed) g_base_vfs->xDelete(g_base_vfs, name.c_str(), 0);
    if (opened_) {
      g_base_vfs->xDelete(g_base_vfs, (name + "-journal").c_str(), 0);
    }
  }

  static bool ReadInt32(sqlite3_stmt *s, int column, int32_t *value) {
    if (sqlite3_column_type(s, column) != SQLITE_INTEGER) return false;
    const int64_t v = sqlite3_column_int64(s, column);
    if (!FitsInt32(v)) return false;
    *value = int32_t(v);
    return true;
  }

  // A reading's text, with zone ("...Z") or without; empty is none.
  static bool ReadReading(sqlite3_stmt *s, int column, bool zone,
                          ReadingReader *reader, bool *has_reading,
                          WallSeconds *wall) {
    if (sqlite3_column_type(s, column) != SQLITE_TEXT) return false;
    const auto *text =
        reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    const int n = sqlite3_column_bytes(s, column);
    if (text == nullptr) return false;
    *has_reading = n != 0;
    if (n == 0) return true;
    if (zone && text[n - 1] != 'Z') return false;
    return reader->Read(std::string_view(text, std::size_t(n - (zone ? 1 : 0))),
                        wall);
  }

  // The listed fields from column first on.
  bool ReadFields(sqlite3_stmt *s, int first, Session *session) {
    const auto *direction =
        reinterpret_cast<const char *>(sqlite3_column_text(s, first + 2));
    const auto *remote =
        reinterpret_cast<const char *>(sqlite3_column_text(s, first + 4));
    const auto remote_size = std::size_t(sqlite3_column_bytes(s, first + 4));
    if (!ReadReading(s, first, true, &start_reader_, &session->has_start,
                     &session->start) ||
        !ReadInt32(s, first + 1, &session->duration) ||
        !ReadInt32(s, first + 3, &session->speed) ||
        !ReadInt32(s, first + 5, &session->end_first) ||
        !ReadInt32(s, first + 6, &session->end_second) ||
        direction == nullptr || remote == nullptr ||
        remote_size > kRemoteTextMax ||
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
    // A row of a version before 4 holds the log's bytes: read as Latin-1,
    // as the upgrade stores them (which moves version-1 rows as they are,
    // then converts them).
    const std::string_view text(remote, remote_size);
    SetRemote(remotes_as_latin1_ ? RemoteText(text, Charset::kLatin1)
                                 : std::string(text),
              session);
    return true;
  }

  bool ReadVersion1Row(sqlite3_stmt *s, Session *session) {
    if (!ReadFields(s, 0, session)) return false;
    if (!session->has_start) return true;
    const int64_t offset =
        limits_.stamp_of_utc(session->start) - session->start;
    if (!FitsInt32(offset)) return false;
    session->offset = int32_t(offset);
    return true;
  }

  bool ReadRow(sqlite3_stmt *s, Session *session) {
    if (version_ == 1) return ReadVersion1Row(s, session);
    bool has_stamp = false;
    WallSeconds stamp = 0;
    if (!ReadReading(s, 0, false, &stamp_reader_, &has_stamp, &stamp) ||
        !ReadFields(s, 1, session) || has_stamp != session->has_start) {
      return false;
    }
    const int64_t offset = stamp - session->start;
    if (!FitsInt32(offset)) return false;
    session->offset = int32_t(offset);
    return true;
  }

  std::string path_;
  HistoryLimits limits_;
  sqlite3 *db_ = nullptr;
  Statement insert_;
  int version_ = kHistorySchemaVersion;
  std::vector<Session> batch_;
  // The rows' stamps and starts, each read on the day of the one before.
  ReadingReader stamp_reader_;
  ReadingReader start_reader_;
  bool created_ = false;  // this run made the file
  FileFacts created_facts_;
  bool opened_ = false;  // SQLite opened it
  // The file, held from its check until SQLite takes it over.
  HeldFile database_;
  bool writable_ = false;    // held to be written
  bool marked_ = false;      // the header carries this lister's mark
  bool rolls_back_ = false;  // a read alone that rolls back a journal
  unsigned char header_[100] = {};
  uint64_t file_size_ = 0;
  std::string damage_;
  bool failed_ = false;
  uint64_t added_ = 0;
  uint64_t already_there_ = 0;
  uint64_t upgraded_ = 0;
  uint64_t new_year_repaired_ = 0;
  uint64_t new_year_merged_ = 0;
  uint64_t remotes_converted_ = 0;
  // A history of a version before 4, read as it is: its remotes are the
  // log's bytes.
  bool remotes_as_latin1_ = false;
  std::string schema_difference_;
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
