// The history in SQLite: opening the file and closing it.
#include <sqlite3.h>

#include <memory>
#include <string>

#include "lister/history/history.h"
#include "lister/history/sqlite_history.h"
#include "lister/platform/file_system.h"

namespace kyv_lister {

const bool kHistoryBuilt = true;
const char kHistoryHelpNote[] = "";

namespace sqlite_history {

namespace {

// Pages of 16 KiB take a large history's adds with fewer splits than the
// default 4 KiB. The size counts only for a database not yet written.
constexpr char kPageSize[] = "PRAGMA page_size = 16384";
// Sessions of a log come by time, and a batch is sorted: its adds and
// look-ups walk the table's tree from left to right, so a cache of its
// upper levels and of the pages a batch touches is enough. A larger cache
// would only fill, up to its size, with pages read once.
constexpr char kCacheSize[] = "PRAGMA cache_size = -4096";  // KiB

}  // namespace

SqliteHistory::~SqliteHistory() {
  // A batch not yet committed is dropped: only whole batches are added.
  insert_.Finalize();
  insert_rows_.Finalize();
  scan_.Finalize();
  if (created_ && failed_ && added_ == 0) {
    RemoveCreatedFile();
  } else {
    sqlite3_close(db_);
  }
  ReleaseHeld(&database_);
}

HistoryStatus SqliteHistory::Open(HistoryMode mode, std::string *error) {
  const HistoryStatus status = OpenFile(mode, error);
  if (status != HistoryStatus::kOpened) failed_ = true;
  return status;
}

HistoryStatus SqliteHistory::OpenFile(HistoryMode mode, std::string *error) {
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
      (insert_.Prepare(db_, InsertSql(1).c_str()) != SQLITE_OK ||
       insert_rows_.Prepare(db_, InsertSql(kRowsPerInsert).c_str()) !=
           SQLITE_OK ||
       scan_.Prepare(db_, ScanKeysSql().c_str()) != SQLITE_OK)) {
    return Failed("cannot add to", error);
  }
  return HistoryStatus::kOpened;
}

// The file is not trusted: its schema runs no trigger and no view, and
// nothing in it can change the schema behind SQLite's back.
void SqliteHistory::Harden() {
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

HistoryStatus SqliteHistory::Failed(const char *what, std::string *error) {
  if (error == nullptr) return HistoryStatus::kFailed;
  *error = std::string(what) + " " + path_ + ": " +
           (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
  // A write past a size limit, say: the system's reason too.
  const int code = db_ != nullptr ? sqlite3_errcode(db_) : SQLITE_OK;
  if (code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN) {
    if (const int system = LastSystemError(); system != 0) {
      *error += " (" + SystemErrorText(system) + ")";
    }
  }
  return HistoryStatus::kFailed;
}

// The system's error of the last call that failed: SQLite's record of
// it, or the one the database's file or its journal kept.
int SqliteHistory::LastSystemError() const {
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

bool SqliteHistory::Exec(const char *sql, const char *what,
                         std::string *error) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) {
    return true;
  }
  Failed(what, error);
  return false;
}

// Removes the file that this run created and added nothing to. Under an
// exclusive lock, with no session in it: no other run is in it then, and
// one that opened it before finds it moved when it writes.
void SqliteHistory::RemoveCreatedFile() {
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
  if (db_ != nullptr) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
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

}  // namespace sqlite_history

HistoryStatus OpenHistory(const std::string &path, HistoryMode mode,
                          const HistoryLimits &limits,
                          std::unique_ptr<History> *history,
                          std::string *error) {
  auto opened = std::make_unique<sqlite_history::SqliteHistory>(path, limits);
  const HistoryStatus status = opened->Open(mode, error);
  if (status == HistoryStatus::kOpened) *history = std::move(opened);
  return status;
}

}  // namespace kyv_lister
