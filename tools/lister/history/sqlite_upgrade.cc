// The upgrade of an older history's schema and rows to this version's,
// with the repair of sessions over New Year's midnight.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lister/common/calendar.h"
#include "lister/common/charset.h"
#include "lister/history/history.h"
#include "lister/history/sqlite_history.h"

namespace kyv_lister::sqlite_history {

namespace {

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
    return sqlite_history::NewYearDuration(start,
                                           sqlite3_value_int64(values_[1]));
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

}  // namespace

bool SqliteHistory::SetMarks(std::string *error) {
  const std::string marks =
      "PRAGMA application_id = " + std::to_string(kApplicationId) +
      ";PRAGMA user_version = " + std::to_string(kHistorySchemaVersion);
  return Exec(marks.c_str(), "cannot create the history in", error);
}

bool SqliteHistory::IsOlderVersion(Content content) {
  return content == Content::kVersion1 || content == Content::kVersion2 ||
         content == Content::kVersion3;
}

// Brings an older version's rows to this version, in the open write
// transaction, and marks the file with it.
bool SqliteHistory::Upgrade(Content content, std::string *error) {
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
bool SqliteHistory::StoreRemotesAsUtf8(std::string *error) {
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
    rows.emplace_back(KeyValues(select.get()), ToUtf8(bytes, Charset::kLatin1));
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
bool SqliteHistory::RepairNewYear(std::string *error) {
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
bool SqliteHistory::MoveVersion1Rows(std::string *error) {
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
  if (insert_.Prepare(db_, InsertSql(1).c_str()) != SQLITE_OK) {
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

}  // namespace kyv_lister::sqlite_history
