// The history's sessions: the table's text, and the rows added and read
// (the batch they are added in: sqlite_batch.cc).
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "lister/common/calendar.h"
#include "lister/common/charset.h"
#include "lister/common/fields.h"
#include "lister/common/formatting.h"
#include "lister/history/sqlite_history.h"

namespace kyv_lister::sqlite_history {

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
    // One field stays out of the key: two rows that differ in it alone are the same session, and
    // INSERT OR IGNORE keeps the one already there.
    if (i != kHistoryUnkeyedField) key += std::string(", ") + field.name;
  }
  return "CREATE TABLE sessions (" + columns + ", PRIMARY KEY (" + key +
         ")) WITHOUT ROWID";
}

namespace {

std::string ColumnNames() {
  return std::string(kStampField.name) + ", " + JoinFieldNames(", ");
}

}  // namespace

// Numbers the parameters straight through all the rows, the stamp and then the fields in each.
// BindRow fills eight a row, so the first row has ?1 to ?8 and the second ?9 to ?16.
std::string InsertSql(std::size_t rows) {
  std::string values;
  std::size_t parameter = 1;
  for (std::size_t row = 0; row < rows; ++row) {
    values += row == 0 ? "(" : ", (";
    for (std::size_t i = 0; i <= kSessionFieldCount; ++i) {
      values += (i == 0 ? "?" : ", ?") + std::to_string(parameter++);
    }
    values += ")";
  }
  return "INSERT OR IGNORE INTO sessions (" + ColumnNames() + ") VALUES " +
         values;
}

// In the order of the key, so by stamp.
std::string SelectSql(int version, const char *table) {
  // Version 1 has no stamp column, so its fields start at column 0 and not at 1; ReadVersion1Row
  // and ReadRow count on that.
  return "SELECT " + (version == 1 ? JoinFieldNames(", ") : ColumnNames()) +
         " FROM " + table;
}

// Must leave out the same field as the key in TableSql: with the same columns in the same order,
// the table can be walked as it lies, without a sort. Both ends of the range are included, and
// stamps of one fixed width compare as text in the order of time.
std::string ScanKeysSql() {
  std::string key = kStampField.name;
  for (std::size_t i = 0; i < kSessionFieldCount; ++i) {
    if (i != kHistoryUnkeyedField) {
      key += std::string(", ") + kSessionFields[i].name;
    }
  }
  return "SELECT " + key + " FROM sessions WHERE " + kStampField.name +
         " BETWEEN ?1 AND ?2 ORDER BY " + key;
}

namespace {

// A session of a stamp, remote and end numbers: where a log's session is.
constexpr char kFindStampSql[] =
    "SELECT 1 FROM sessions WHERE stamp = ?1 AND remote = ?2 AND "
    "end_first = ?3 AND end_second = ?4 LIMIT 1";

// Asked before a 64-bit value is narrowed, which would otherwise change it silently.
bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() &&
         v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

// Hands each row to the sink as it is read, so when this returns false the sink may already have
// taken the rows before the bad one.
bool SqliteHistory::ReadAll(SessionSink *sink) {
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
      // SQLite reported no error here, so the message is made by hand, with the row counted from
      // 1.
      error_ = path_ + ": row " + std::to_string(row) +
               " of sessions holds a field this lister cannot read";
      return false;
    }
    sink->Take(session);
  }
  if (rc != SQLITE_DONE) Failed("cannot read", &error_);
  return rc == SQLITE_DONE;
}

// Tries the stamp in each year of the range and lists, in rising order, those with a matching row.
// With "01-08T09:00:02" and the years 2025 to 2026 it looks for "2025-01-08T09:00:02", then
// "2026-01-08T09:00:02". On failure years may hold those found so far.
bool SqliteHistory::YearsOfStamp(std::string_view month_day_time,
                                 std::string_view remote, int32_t end_first,
                                 int32_t end_second, int64_t first_year,
                                 int64_t last_year,
                                 std::vector<int64_t> *years) {
  years->clear();
  // True with an empty list: version 1 has no stamp to look up, and 14 is the length of
  // "MM-DDTHH:MM:SS".
  if (version_ == 1 || month_day_time.size() != 14) return true;
  // The stamp leads the key: one look-up a year.
  Statement find;
  if (find.Prepare(db_, kFindStampSql) != SQLITE_OK) {
    Failed("cannot read", &error_);
    return false;
  }
  sqlite3_stmt *s = find.get();
  // The remote and the end numbers are bound once, since a reset keeps the bindings; only the
  // stamp changes from year to year.
  sqlite3_bind_text(s, 2, remote.data(), int(remote.size()), SQLITE_STATIC);
  sqlite3_bind_int64(s, 3, end_first);
  sqlite3_bind_int64(s, 4, end_second);
  // Held to 0 to 9999 so that %04d gives just four digits and the stamp its 19 characters.
  for (int64_t year = std::max<int64_t>(first_year, 0);
       year <= std::min<int64_t>(last_year, 9999); ++year) {
    char stamp[24];
    // The precision stops the read at 14 characters, as a string_view need not end in a null.
    std::snprintf(stamp, sizeof stamp, "%04d-%.14s", int(year),
                  month_day_time.data());
    sqlite3_bind_text(s, 1, stamp, -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    // Reset before the result is judged: SQLite refuses to bind the next year's stamp to a
    // statement still on a row.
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

bool SqliteHistory::Insert(const Session &session, uint64_t *added) {
  // The place 0 is never looked up, as the remote is passed beside the held session and not taken
  // from batch_remotes_.
  return Insert(HoldSession(session, 0), session.remote_name(), added);
}

// Binds pointers, not copies: text and the remote's bytes must stay unchanged until the statement
// has stepped. The order is that of ColumnNames.
void SqliteHistory::BindRow(sqlite3_stmt *s, int first,
                            const HeldSession &session, std::string_view remote,
                            RowText *text) {
  // The readings' text, without an allocation.
  std::size_t stamp_size = 0, start_size = 0;
  // The stamp is the start moved by the offset: a start of 08:00:02 UTC with an offset of 3600
  // gives the stamp "...T09:00:02" and the start "...T08:00:02Z". Without a start both sizes stay
  // 0, which binds "" and not NULL.
  if (session.has_start) {
    stamp_size = WriteReading(session.start + session.offset, text->stamp);
    char reading[kReadingSize];
    start_size = WriteReading(session.start, reading);
    std::memcpy(text->start, reading, start_size);
    text->start[start_size++] = 'Z';
  }
  sqlite3_bind_text(s, first, text->stamp, int(stamp_size), SQLITE_STATIC);
  sqlite3_bind_text(s, first + 1, text->start, int(start_size), SQLITE_STATIC);
  sqlite3_bind_int64(s, first + 2, session.duration);
  sqlite3_bind_text(s, first + 3, DirectionName(session.direction), -1,
                    SQLITE_STATIC);
  sqlite3_bind_int64(s, first + 4, session.speed);
  sqlite3_bind_text(s, first + 5, remote.data(), int(remote.size()),
                    SQLITE_STATIC);
  sqlite3_bind_int64(s, first + 6, session.end_first);
  sqlite3_bind_int64(s, first + 7, session.end_second);
}

bool SqliteHistory::Insert(const HeldSession &session, std::string_view remote,
                           uint64_t *added) {
  RowText text;
  BindRow(insert_.get(), 1, session, remote, &text);
  return StepInsert(insert_.get(), added);
}

// rows must hold kRowsPerInsert places in batch_, and insert_rows_ must be prepared for as many
// rows.
bool SqliteHistory::InsertRows(const std::size_t *rows, uint64_t *added) {
  sqlite3_stmt *s = insert_rows_.get();
  // A text for each row, as all of them are read by the one step at the end.
  RowText text[kRowsPerInsert];
  for (std::size_t i = 0; i < kRowsPerInsert; ++i) {
    const HeldSession &session = batch_[rows[i]];
    // Each row starts where the one before ended: row 0 at parameter 1, row 1 at 9, row 31 at 249.
    BindRow(s, int(i * (kSessionFieldCount + 1) + 1), session,
            RemoteOf(session), &text[i]);
  }
  return StepInsert(s, added);
}

// Adds to *added only the rows that went in: sqlite3_changes leaves out those that OR IGNORE
// passed over, so 32 sessions of which 5 were there add 27.
bool SqliteHistory::StepInsert(sqlite3_stmt *s, uint64_t *added) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    Failed("cannot add to", &error_);
    return false;
  }
  *added += uint64_t(sqlite3_changes(db_));
  return true;
}

bool SqliteHistory::ReadInt32(sqlite3_stmt *s, int column, int32_t *value) {
  // A text or a real would be converted to some integer, so any other type is refused first.
  if (sqlite3_column_type(s, column) != SQLITE_INTEGER) return false;
  const int64_t v = sqlite3_column_int64(s, column);
  if (!FitsInt32(v)) return false;
  *value = int32_t(v);
  return true;
}

// A reading's text, with zone ("...Z") or without; empty is none.
bool SqliteHistory::ReadReading(sqlite3_stmt *s, int column, bool zone,
                                ReadingReader *reader, bool *has_reading,
                                WallSeconds *wall) {
  // The type is asked before the text, because sqlite3_column_text may convert the value and so
  // change what the type call says.
  if (sqlite3_column_type(s, column) != SQLITE_TEXT) return false;
  const auto *text =
      reinterpret_cast<const char *>(sqlite3_column_text(s, column));
  const int n = sqlite3_column_bytes(s, column);
  if (text == nullptr) return false;
  *has_reading = n != 0;
  // *wall is left as it was; the caller must go by *has_reading.
  if (n == 0) return true;
  if (zone && text[n - 1] != 'Z') return false;
  return reader->Read(std::string_view(text, std::size_t(n - (zone ? 1 : 0))),
                      wall);
}

// The listed fields from column first on.
bool SqliteHistory::ReadFields(sqlite3_stmt *s, int first, Session *session) {
  // These pointers belong to the statement and hold until its next step or reset, so the remote is
  // copied into the session before this returns.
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
      !ReadInt32(s, first + 6, &session->end_second) || direction == nullptr ||
      remote == nullptr || remote_size > kRemoteTextMax ||
      std::memchr(remote, '\0', remote_size) != nullptr) {
    return false;
  }
  // Any other text is read as an unknown direction and does not fail the row.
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

// Version 1 kept no stamp, so the offset is worked out from the start by stamp_of_utc: 09:00:02
// for a start of 08:00:02 gives 3600.
bool SqliteHistory::ReadVersion1Row(sqlite3_stmt *s, Session *session) {
  if (!ReadFields(s, 0, session)) return false;
  if (!session->has_start) return true;
  const int64_t offset = limits_.stamp_of_utc(session->start) - session->start;
  if (!FitsInt32(offset)) return false;
  session->offset = int32_t(offset);
  return true;
}

// The reverse of BindRow: the offset is not stored but is the stamp less the start. Stamp and
// start must both be there or both be empty. Each has its own reader, since near midnight they
// fall on different days and would keep replacing one shared date.
bool SqliteHistory::ReadRow(sqlite3_stmt *s, Session *session) {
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

}  // namespace kyv_lister::sqlite_history
