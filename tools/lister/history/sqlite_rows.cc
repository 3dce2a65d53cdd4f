// The history's sessions: the table's text, and the rows added and read.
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
  return "SELECT " + (version == 1 ? JoinFieldNames(", ") : ColumnNames()) +
         " FROM " + table;
}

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

// The walk along the table gives up, and the rest of the batch is added
// row by row, once it has stepped over this many rows more than the batch
// holds that are none of the batch's: the batch is spread over much of a
// history that holds other logs' sessions between.
constexpr std::size_t kRowsStepped = 4096;

// Text as the key orders it (SQLite's BINARY): byte by byte, a prefix
// first.
int CompareText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareNumbers(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// A row's key as the walk reads it; its stamp as a reading too.
struct RowKey {
  bool has_stamp = false;
  WallSeconds stamp = 0;
  std::string_view stamp_text;
  int64_t duration = 0;
  std::string_view direction;
  int64_t speed = 0;
  std::string_view remote;
  int64_t end_first = 0;
  int64_t end_second = 0;
};

std::string_view TextColumn(sqlite3_stmt *s, int column) {
  const auto *text =
      reinterpret_cast<const char *>(sqlite3_column_text(s, column));
  if (text == nullptr) return std::string_view();
  return std::string_view(text, std::size_t(sqlite3_column_bytes(s, column)));
}

// The columns of ScanKeysSql(): the stamp, then the fields but the start.
constexpr int kKeyColumns = 7;
static_assert(kSessionFieldCount == kKeyColumns && kHistoryUnkeyedField == 0 &&
                  std::string_view(kSessionFields[1].name) == "duration" &&
                  std::string_view(kSessionFields[2].name) == "direction" &&
                  std::string_view(kSessionFields[3].name) == "speed" &&
                  std::string_view(kSessionFields[4].name) == "remote" &&
                  std::string_view(kSessionFields[5].name) == "end_first" &&
                  std::string_view(kSessionFields[6].name) == "end_second",
              "the walk reads the key's columns in this order");

// The key of the walk's row; false for a row this lister would not have
// written (another type, a stamp it cannot read): no session matches it.
bool ReadRowKey(sqlite3_stmt *s, ReadingReader *reader, RowKey *row) {
  for (int column = 0; column < kKeyColumns; ++column) {
    const int type = sqlite3_column_type(s, column);
    const bool text = column == 0 || column == 2 || column == 4;
    if (type != (text ? SQLITE_TEXT : SQLITE_INTEGER)) return false;
  }
  row->stamp_text = TextColumn(s, 0);
  row->has_stamp = !row->stamp_text.empty();
  if (row->has_stamp && !reader->Read(row->stamp_text, &row->stamp)) {
    return false;
  }
  row->duration = sqlite3_column_int64(s, 1);
  row->direction = TextColumn(s, 2);
  row->speed = sqlite3_column_int64(s, 3);
  row->remote = TextColumn(s, 4);
  row->end_first = sqlite3_column_int64(s, 5);
  row->end_second = sqlite3_column_int64(s, 6);
  return true;
}

// A batch's session against a row, in the key's order; a stamp by its
// reading (the same order as its text's for years 0 to 9999; elsewhere the
// walk only misses a row, and the session is added as any other).
int CompareWithRow(const HeldSession &session, std::string_view remote,
                   const RowKey &row) {
  if (session.has_start != row.has_stamp) return session.has_start ? 1 : -1;
  int c = session.has_start
              ? CompareNumbers(session.start + session.offset, row.stamp)
              : 0;
  if (c == 0) c = CompareNumbers(session.duration, row.duration);
  if (c == 0) c = CompareText(DirectionName(session.direction), row.direction);
  if (c == 0) c = CompareNumbers(session.speed, row.speed);
  if (c == 0) c = CompareText(remote, row.remote);
  if (c == 0) c = CompareNumbers(session.end_first, row.end_first);
  if (c == 0) c = CompareNumbers(session.end_second, row.end_second);
  return c;
}

// Whether the row's stamp is, byte for byte, the one the session's row
// would have.
bool SameStampText(const HeldSession &session, const RowKey &row) {
  if (!session.has_start) return row.stamp_text.empty();
  char stamp[kReadingSize];
  const std::size_t size = WriteReading(session.start + session.offset, stamp);
  return row.stamp_text == std::string_view(stamp, size);
}

// A session of a stamp, remote and end numbers: where a log's session is.
constexpr char kFindStampSql[] =
    "SELECT 1 FROM sessions WHERE stamp = ?1 AND remote = ?2 AND "
    "end_first = ?3 AND end_second = ?4 LIMIT 1";

bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() &&
         v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

HeldSession HoldSession(const Session &session, uint32_t remote_at) {
  HeldSession held;
  held.start = session.start;
  held.offset = session.offset;
  held.duration = session.duration;
  held.speed = session.speed;
  held.end_first = session.end_first;
  held.end_second = session.end_second;
  held.remote_at = remote_at;
  held.remote_length = session.remote_length;
  held.direction = session.direction;
  held.has_start = session.has_start;
  return held;
}

bool SqliteHistory::Add(const Session &session) {
  if (batch_.capacity() == 0) batch_.reserve(limits_.batch);
  batch_.push_back(HoldSession(session, uint32_t(batch_remotes_.size())));
  batch_remotes_.append(session.remote, session.remote_length);
  return batch_.size() < limits_.batch || Commit();
}

void SqliteHistory::SortBatch() {
  // Of sessions with the same key, the one of the earliest UTC start is
  // added (a session imported under two zones, say).
  const auto before = [this](const HeldSession &a, const HeldSession &b) {
    if (a.has_start != b.has_start) return b.has_start;
    if (a.has_start && a.start + a.offset != b.start + b.offset) {
      return a.start + a.offset < b.start + b.offset;
    }
    if (a.duration != b.duration) return a.duration < b.duration;
    if (const int c =
            CompareText(DirectionName(a.direction), DirectionName(b.direction));
        c != 0) {
      return c < 0;
    }
    if (a.speed != b.speed) return a.speed < b.speed;
    if (const int c = CompareText(RemoteOf(a), RemoteOf(b)); c != 0) {
      return c < 0;
    }
    if (a.end_first != b.end_first) return a.end_first < b.end_first;
    if (a.end_second != b.end_second) {
      return a.end_second < b.end_second;
    }
    return a.start < b.start;
  };
  // A log's sessions come by time: most batches are in order already.
  if (!std::is_sorted(batch_.begin(), batch_.end(), before)) {
    std::sort(batch_.begin(), batch_.end(), before);
  }
}

bool SqliteHistory::MarkThere() {
  // From the first session's stamp to the last's: a session without one
  // comes first and its stamp is "".
  char first[kReadingSize] = {};
  char last[kReadingSize] = {};
  const HeldSession &front = batch_.front();
  const HeldSession &back = batch_.back();
  const std::size_t first_size =
      front.has_start ? WriteReading(front.start + front.offset, first) : 0;
  const std::size_t last_size =
      back.has_start ? WriteReading(back.start + back.offset, last) : 0;
  sqlite3_stmt *s = scan_.get();
  sqlite3_bind_text(s, 1, first, int(first_size), SQLITE_STATIC);
  sqlite3_bind_text(s, 2, last, int(last_size), SQLITE_STATIC);
  ReadingReader reader;
  RowKey row;
  std::size_t i = 0;
  std::size_t stepped = 0;  // rows that are none of the batch's
  int rc = sqlite3_step(s);
  bool have_row = rc == SQLITE_ROW && ReadRowKey(s, &reader, &row);
  while (rc == SQLITE_ROW && i < batch_.size()) {
    HeldSession &session = batch_[i];
    const int c =
        have_row ? CompareWithRow(session, RemoteOf(session), row) : 1;
    if (c < 0) {
      ++i;  // not there
      continue;
    }
    if (c == 0 && SameStampText(session, row)) {
      // A session twice in the batch matches the same row twice.
      session.there = true;
      ++i;
      continue;
    }
    if (++stepped > batch_.size() + kRowsStepped) break;
    rc = sqlite3_step(s);
    have_row = rc == SQLITE_ROW && ReadRowKey(s, &reader, &row);
  }
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    Failed("cannot read", &error_);
    return false;
  }
  return true;
}

// Adds the batch in one transaction, taken at its start so that two runs
// never deadlock, and in the order of the table's key: the table's tree
// then takes the adds side by side instead of all over. The sessions the
// table holds already are found by one walk along it, not one look-up
// each; the rest go in as rows that are added unless there.
bool SqliteHistory::Commit() {
  if (batch_.empty()) return true;
  SortBatch();
  bool ok = Exec("BEGIN IMMEDIATE", "cannot write to", &error_) && MarkThere();
  // The rest a statement of many rows at a time: one statement's work
  // for them all.
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < batch_.size(); ++i) {
    if (!batch_[i].there) missing.push_back(i);
  }
  uint64_t added = 0;
  std::size_t done = 0;
  for (; ok && missing.size() - done >= kRowsPerInsert;
       done += kRowsPerInsert) {
    ok = InsertRows(missing.data() + done, &added);
  }
  for (; ok && done < missing.size(); ++done) {
    const HeldSession &held = batch_[missing[done]];
    ok = Insert(held, RemoteOf(held), &added);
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
  batch_remotes_.clear();
  return ok;
}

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
      error_ = path_ + ": row " + std::to_string(row) +
               " of sessions holds a field this lister cannot read";
      return false;
    }
    sink->Take(session);
  }
  if (rc != SQLITE_DONE) Failed("cannot read", &error_);
  return rc == SQLITE_DONE;
}

bool SqliteHistory::YearsOfStamp(std::string_view month_day_time,
                                 std::string_view remote, int32_t end_first,
                                 int32_t end_second, int64_t first_year,
                                 int64_t last_year,
                                 std::vector<int64_t> *years) {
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

bool SqliteHistory::Insert(const Session &session, uint64_t *added) {
  return Insert(HoldSession(session, 0), session.remote_name(), added);
}

void SqliteHistory::BindRow(sqlite3_stmt *s, int first,
                            const HeldSession &session, std::string_view remote,
                            RowText *text) {
  // The readings' text, without an allocation.
  std::size_t stamp_size = 0, start_size = 0;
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

bool SqliteHistory::InsertRows(const std::size_t *rows, uint64_t *added) {
  sqlite3_stmt *s = insert_rows_.get();
  RowText text[kRowsPerInsert];
  for (std::size_t i = 0; i < kRowsPerInsert; ++i) {
    const HeldSession &session = batch_[rows[i]];
    BindRow(s, int(i * (kSessionFieldCount + 1) + 1), session,
            RemoteOf(session), &text[i]);
  }
  return StepInsert(s, added);
}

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
bool SqliteHistory::ReadFields(sqlite3_stmt *s, int first, Session *session) {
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

bool SqliteHistory::ReadVersion1Row(sqlite3_stmt *s, Session *session) {
  if (!ReadFields(s, 0, session)) return false;
  if (!session->has_start) return true;
  const int64_t offset = limits_.stamp_of_utc(session->start) - session->start;
  if (!FitsInt32(offset)) return false;
  session->offset = int32_t(offset);
  return true;
}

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
