// The history in SQLite, inside this folder: the class and what its files
// share. Its members are defined by role: history_sqlite.cc opens and closes
// the file, sqlite_held_file.cc holds it and judges its journal,
// sqlite_content.cc tells what it holds, sqlite_upgrade.cc brings an older
// version to this one, sqlite_log_marks.cc keeps what each import remembered
// of its logs, and sqlite_rows.cc adds and reads the sessions.
#ifndef KYV_TOOLS_LISTER_HISTORY_SQLITE_HISTORY_H
#define KYV_TOOLS_LISTER_HISTORY_SQLITE_HISTORY_H

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lister/common/calendar.h"
#include "lister/history/history.h"
#include "lister/history/journal.h"
#include "lister/platform/file_system.h"

namespace kyv_lister::sqlite_history {

// "KyQS" in the database header: the file is a quenrix-sessions history.
inline constexpr int64_t kApplicationId = 0x4b795153;

// sqlite_vfs.cc
extern const char kVfsName[];
extern sqlite3_vfs *g_base_vfs;
extern thread_local HeldFile *t_database;
bool RegisterVfs();
std::string SqliteFileName(const std::string &path);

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

// sqlite_content.cc
int QueryIntegers(sqlite3 *db, const char *sql, int64_t *values, int count);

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

// sqlite_log_marks.cc
extern const char kLogsTable[];

// sqlite_rows.cc
std::string TableSql();
// Adds rows sessions (unless there) in one statement.
std::string InsertSql(std::size_t rows);
// The rows a batch's sessions go in by, but the last few.
inline constexpr std::size_t kRowsPerInsert = 32;
std::string SelectSql(int version, const char *table);
// The keys of the rows from one stamp to another, in the key's order.
std::string ScanKeysSql();

// A session of a batch waiting for its transaction, in a sixth of a
// Session's bytes: its remote is kept in the batch's text, from remote_at.
struct HeldSession {
  int64_t start = 0;
  int32_t offset = 0;
  int32_t duration = 0;
  int32_t speed = 0;
  int32_t end_first = 0;
  int32_t end_second = 0;
  uint32_t remote_at = 0;
  uint8_t remote_length = 0;
  char direction = '?';
  bool has_start = false;
  bool there = false;  // the table holds its row: it is not added
};

// The session's fields but its remote, the remote kept at remote_at.
HeldSession HoldSession(const Session &session, uint32_t remote_at);

class SqliteHistory : public History {
 public:
  SqliteHistory(std::string path, const HistoryLimits &limits)
      : path_(std::move(path)), limits_(limits) {}
  ~SqliteHistory() override;

  HistoryStatus Open(HistoryMode mode, std::string *error);

  // sqlite_rows.cc
  bool Add(const Session &session) override;
  bool Commit() override;
  bool ReadAll(SessionSink *sink) override;

  // sqlite_log_marks.cc
  bool FindLog(uint64_t volume, uint64_t index, LogMark *mark) override;
  bool RememberLogs(const std::vector<LogMark> &marks,
                    const std::vector<std::string> &paths,
                    int64_t imported_at) override;

  const std::string &error() const override { return error_; }
  uint64_t added() const override { return added_; }
  uint64_t already_there() const override { return already_there_; }
  uint64_t upgraded() const override { return upgraded_; }
  uint64_t new_year_repaired() const override { return new_year_repaired_; }
  uint64_t new_year_merged() const override { return new_year_merged_; }
  uint64_t remotes_converted() const override { return remotes_converted_; }

  // sqlite_rows.cc
  bool YearsOfStamp(std::string_view month_day_time, std::string_view remote,
                    int32_t end_first, int32_t end_second, int64_t first_year,
                    int64_t last_year, std::vector<int64_t> *years) override;

 private:
  // history_sqlite.cc
  HistoryStatus OpenFile(HistoryMode mode, std::string *error);
  void Harden();
  HistoryStatus Failed(const char *what, std::string *error);
  int LastSystemError() const;
  bool Exec(const char *sql, const char *what, std::string *error);
  void RemoveCreatedFile();

  // sqlite_held_file.cc
  HistoryStatus HoldDatabase(HistoryMode mode, std::string *error);
  HistoryStatus JournalNameTooLong(std::string *error) const;
  HistoryStatus CheckJournal(HistoryMode mode, std::string *error);
  HistoryStatus JudgeJournalThere(HistoryMode mode, JournalVerdict *verdict,
                                  FileFacts *judged, std::string *error);
  bool JudgeHeldJournal(const HeldFile &journal, JournalVerdict *verdict);
  HistoryStatus HoldForRollback(std::string *error);

  // sqlite_content.cc
  HistoryStatus Refusal(Content content, std::string *error) const;
  Content HeaderContent();
  bool Inspect(Content *content, std::string *error);
  bool InspectInTransaction(Content *content, std::string *error);

  // sqlite_upgrade.cc
  bool SetMarks(std::string *error);
  static bool IsOlderVersion(Content content);
  bool Upgrade(Content content, std::string *error);
  bool StoreRemotesAsUtf8(std::string *error);
  bool RepairNewYear(std::string *error);
  bool MoveVersion1Rows(std::string *error);

  // sqlite_rows.cc
  bool Insert(const Session &session, uint64_t *added);
  bool Insert(const HeldSession &session, std::string_view remote,
              uint64_t *added);
  // The readings' text of a row, kept until its statement has run.
  struct RowText {
    char stamp[kReadingSize];
    char start[kReadingSize + 1];
  };
  // Binds a session's row to the parameters from first on.
  static void BindRow(sqlite3_stmt *s, int first, const HeldSession &session,
                      std::string_view remote, RowText *text);
  // Adds the kRowsPerInsert sessions of the batch numbered in rows.
  bool InsertRows(const std::size_t *rows, uint64_t *added);
  bool StepInsert(sqlite3_stmt *s, uint64_t *added);
  std::string_view RemoteOf(const HeldSession &session) const {
    return std::string_view(batch_remotes_)
        .substr(session.remote_at, session.remote_length);
  }
  // Sorts the batch in the order of the table's key.
  void SortBatch();
  // Marks the sessions of the sorted batch whose rows the table holds, read
  // by one walk along the table from the batch's first stamp; false on
  // failure.
  bool MarkThere();
  static bool ReadInt32(sqlite3_stmt *s, int column, int32_t *value);
  static bool ReadReading(sqlite3_stmt *s, int column, bool zone,
                          ReadingReader *reader, bool *has_reading,
                          WallSeconds *wall);
  bool ReadFields(sqlite3_stmt *s, int first, Session *session);
  bool ReadVersion1Row(sqlite3_stmt *s, Session *session);
  bool ReadRow(sqlite3_stmt *s, Session *session);

  std::string path_;
  HistoryLimits limits_;
  sqlite3 *db_ = nullptr;
  Statement insert_;
  Statement insert_rows_;  // InsertSql(kRowsPerInsert)
  Statement scan_;         // ScanKeysSql()
  int version_ = kHistorySchemaVersion;
  std::vector<HeldSession> batch_;
  std::string batch_remotes_;  // the remotes of the batch's sessions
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

}  // namespace kyv_lister::sqlite_history

#endif  // KYV_TOOLS_LISTER_HISTORY_SQLITE_HISTORY_H
