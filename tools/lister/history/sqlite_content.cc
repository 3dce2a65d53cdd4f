// What a history's file holds, from its header and its schema, and the
// refusal of any file that is not this lister's history.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lister/history/history.h"
#include "lister/history/sqlite_history.h"

namespace kyv_lister::sqlite_history {

namespace {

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

// The table of version 1, as that lister wrote it: keyed by the UTC start.
constexpr char kTableVersion1[] =
    "CREATE TABLE sessions (start TEXT NOT NULL, duration INTEGER NOT NULL, "
    "direction TEXT NOT NULL, speed INTEGER NOT NULL, remote TEXT NOT NULL, "
    "end_first INTEGER NOT NULL, end_second INTEGER NOT NULL, PRIMARY KEY "
    "(start, duration, direction, speed, remote, end_first, end_second)) "
    "WITHOUT ROWID";

// What marks the file: the header's two numbers and its text encoding.
constexpr char kMarks[] =
    "SELECT (SELECT application_id FROM pragma_application_id),"
    " (SELECT user_version FROM pragma_user_version),"
    " (SELECT encoding FROM pragma_encoding) = 'UTF-8'";

// Every entry of the schema, in an order that does not depend on the file.
constexpr char kSchema[] =
    "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name";

}  // namespace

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

namespace {

std::string ColumnText(sqlite3_stmt *s, int column) {
  const auto *text =
      reinterpret_cast<const char *>(sqlite3_column_text(s, column));
  return text != nullptr
             ? std::string(text, std::size_t(sqlite3_column_bytes(s, column)))
             : std::string("(null)");
}

}  // namespace

HistoryStatus SqliteHistory::Refusal(Content content,
                                     std::string *error) const {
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

// The first 100 bytes through SQLite's own handle of the file, before
// SQLite reads them: the journal mode is in bytes 18 and 19.
Content SqliteHistory::HeaderContent() {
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
bool SqliteHistory::Inspect(Content *content, std::string *error) {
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

bool SqliteHistory::InspectInTransaction(Content *content, std::string *error) {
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
    schema_difference_ =
        type == "table" && (name == "sessions" || (has_logs && name == "logs"))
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

}  // namespace kyv_lister::sqlite_history
