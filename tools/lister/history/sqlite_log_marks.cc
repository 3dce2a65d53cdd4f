// What each import remembered of the log files it read, kept in the
// history's table logs.
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lister/common/calendar.h"
#include "lister/history/sqlite_history.h"
#include "lister/reading/log_mark.h"

namespace kyv_lister::sqlite_history {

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

namespace {

// FindLog reads these columns by position, 0 to 5, so a change of order here must be made there
// too. The identity is not selected, as the caller gave it.
constexpr char kFindLog[] =
    "SELECT size, head_digest, end_digest, resume, last_stamp, last_offset "
    "FROM logs WHERE volume = ?1 AND file_index = ?2";
// The values name no columns, so ?1 to ?10 must follow the order in kLogsTable. REPLACE keeps one
// row for an identity: a later import of the same file overwrites what the earlier one left.
constexpr char kRememberLog[] =
    "INSERT OR REPLACE INTO logs VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
    "?10)";

// The bits are kept and only their reading changes: 2^64 - 1 is stored as -1 and AsUnsigned gives
// 2^64 - 1 back. Equality holds in SQL, but the order of large values does not.
int64_t AsSigned(uint64_t v) { return static_cast<int64_t>(v); }
uint64_t AsUnsigned(int64_t v) { return static_cast<uint64_t>(v); }

}  // namespace

// Writes *mark only when it returns true; every field is read into a local mark first.
bool SqliteHistory::FindLog(uint64_t volume, uint64_t index, LogMark *mark) {
  Statement find;
  if (find.Prepare(db_, kFindLog) != SQLITE_OK) {
    Failed("cannot read", &error_);
    return false;
  }
  sqlite3_bind_int64(find.get(), 1, AsSigned(volume));
  sqlite3_bind_int64(find.get(), 2, AsSigned(index));
  const int rc = sqlite3_step(find.get());
  if (rc != SQLITE_ROW) {
    // No row is an answer, not a failure: it too returns false, but without a message from Failed.
    if (rc != SQLITE_DONE) Failed("cannot read", &error_);
    return false;
  }
  sqlite3_stmt *s = find.get();
  LogMark found;
  found.volume = volume;
  found.index = index;
  int64_t numbers[4];
  for (int i = 0; i < 4; ++i) {
    // SQLite would turn a text into a number without complaint, so the type is asked before the
    // value.
    if (sqlite3_column_type(s, i) != SQLITE_INTEGER) return false;
    numbers[i] = sqlite3_column_int64(s, i);
  }
  found.size = AsUnsigned(numbers[0]);
  found.head_digest = AsUnsigned(numbers[1]);
  found.end_digest = AsUnsigned(numbers[2]);
  found.resume = AsUnsigned(numbers[3]);
  ReadingReader reader;
  if (!ReadReading(s, 4, false, &reader, &found.has_last, &found.last_stamp) ||
      !ReadInt32(s, 5, &found.last_offset)) {
    return false;  // not a mark this lister wrote: the log is read whole
  }
  *mark = found;
  return true;
}

// Writes the marks in one transaction, so that all of them are kept or none. paths runs parallel
// to marks and needs an entry for each. No transaction may be open already, as SQLite does not
// nest BEGIN.
bool SqliteHistory::RememberLogs(const std::vector<LogMark> &marks,
                                 const std::vector<std::string> &paths,
                                 int64_t imported_at) {
  if (marks.empty()) return true;
  Statement remember;
  // IMMEDIATE takes the write lock now, so another writer is met here and not halfway through the
  // marks.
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
    // Without a last session the size is 0 and the pointer is not null, which binds "" and not
    // NULL: the column is NOT NULL, and FindLog reads "" as none. The buffer need only last until
    // this turn's step.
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
  // This also runs when BEGIN itself failed; its result is ignored, and with no string to write to
  // it leaves the first failure's message in error_.
  if (!ok) Exec("ROLLBACK", "", nullptr);
  return ok;
}

}  // namespace kyv_lister::sqlite_history
