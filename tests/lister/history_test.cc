// The history against the listing: an import, a re-import and a reading of
// the database alone give back the listed sessions, each once, across zones;
// files that are not exactly such a database (hostile ones among them) are
// refused and left as they were; a version-1 history is upgraded in place.
#include "lister/history/history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "records.h"

namespace {

using kyv_lister::History;
using kyv_lister::HistoryLimits;
using kyv_lister::HistoryMode;
using kyv_lister::HistoryStatus;

class Lines : public kyv_lister::SessionSink {
 public:
  void Take(const kyv_lister::Session &r) override {
    lines.push_back(kyv_test::CsvLine(r));
  }
  std::vector<std::string> lines;
};

// A database file of the test's own, removed before and after.
class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name of this run's own: other builds' tests share the folder.
    path_ = testing::TempDir() + "history_" +
            testing::UnitTest::GetInstance()->current_test_info()->name() +
            "_" + std::to_string(std::random_device{}()) + ".db";
    std::remove(path_.c_str());
  }
  void TearDown() override {
    for (const char *end : {"", "-journal", "-wal", "-shm"}) {
      std::remove((path_ + end).c_str());
    }
  }

  std::unique_ptr<History> Open(HistoryMode mode,
                                HistoryLimits limits = HistoryLimits()) {
    std::unique_ptr<History> history;
    std::string error;
    EXPECT_EQ(kyv_lister::OpenHistory(path_, mode, limits, &history, &error),
              HistoryStatus::kOpened)
        << error;
    return history;
  }

  // Opens the file to add and to read: refused both ways, with message in
  // the reason, the file left byte for byte.
  void ExpectRefusedUntouched(const std::string &name, const char *message) {
    const std::string before = kyv_test::ReadFile(path_);
    for (const HistoryMode mode : {HistoryMode::kAdd, HistoryMode::kRead}) {
      std::unique_ptr<History> history;
      std::string error;
      EXPECT_EQ(kyv_lister::OpenHistory(path_, mode, HistoryLimits(), &history,
                                        &error),
                HistoryStatus::kNotAHistory)
          << name;
      EXPECT_NE(error.find(message), error.npos) << name << ": " << error;
      EXPECT_EQ(kyv_test::ReadFile(path_), before) << name;
    }
  }

  // Adds the records; the counts of added ones and of those already there.
  std::pair<uint64_t, uint64_t> Import(
      const std::vector<SessionRecord> &records, HistoryLimits limits) {
    auto history = Open(HistoryMode::kAdd, limits);
    if (!history) return {0, 0};
    Lines listed;
    auto report =
        kyv_lister::MakeHistorySink(history.get(), std::make_unique<Lines>());
    for (const SessionRecord &r : records)
      report->Take(kyv_lister::SessionOf(r));
    report->Finish();
    EXPECT_EQ(history->error(), "");
    return {history->added(), history->already_there()};
  }

  std::vector<std::string> ReadBack() {
    auto history = Open(HistoryMode::kRead);
    Lines lines;
    if (history) {
      EXPECT_TRUE(history->ReadAll(&lines)) << history->error();
    }
    return lines.lines;
  }

  std::string path_;
};

// The listing's lines, each session once, in the database's order: that of
// the fields, as the CSV has them, numbers as numbers.
std::vector<std::string> Distinct(std::vector<SessionRecord> records) {
  const auto fields = [](const SessionRecord &r) {
    return std::make_tuple(
        r.StartTime != 0 ? kyv_test::FormatUtc(r.StartTime) : "", r.Duration,
        std::string(kyv_lister::DirectionName(r.Direction)), r.ConnectSpeed,
        kyv_test::RemoteName(r), r.EndFirstNumber, r.EndSecondNumber);
  };
  std::sort(records.begin(), records.end(),
            [&](const SessionRecord &a, const SessionRecord &b) {
              return fields(a) < fields(b);
            });
  std::vector<std::string> lines;
  for (const SessionRecord &r : records) {
    const std::string line = kyv_test::CsvLine(r);
    if (lines.empty() || lines.back() != line) lines.push_back(line);
  }
  return lines;
}

TEST_F(HistoryTest, ImportReimportAndReadBack) {
  std::vector<SessionRecord> records = kyv_test::GeneratedRecords();
  ASSERT_GT(records.size(), 1000u);
  records[2].StartTime = 0;  // two without a start time, the same session
  records.push_back(records[2]);
  std::memcpy(records[3].Remote, "x'); DROP TABLE sessions; -- \xe9 ", 31);
  const std::vector<std::string> listed = Distinct(records);
  HistoryLimits small;
  small.batch = 97;  // many transactions, the last one partial

  EXPECT_EQ(Import(records, small),
            std::make_pair(uint64_t(listed.size()),
                           uint64_t(records.size() - listed.size())));
  EXPECT_EQ(ReadBack(), listed);
  EXPECT_EQ(Import(records, small),
            std::make_pair(uint64_t(0), uint64_t(records.size())));
  EXPECT_EQ(ReadBack(), listed);
}

// A batch is sorted before its adds: each session keeps its own remote,
// whatever the order the log gave them in and however long each remote.
TEST_F(HistoryTest, ABatchOutOfOrderKeepsEachSessionsRemote) {
  std::vector<SessionRecord> records = kyv_test::GeneratedRecords();
  ASSERT_GT(records.size(), 1000u);
  for (std::size_t i = 0; i < records.size(); i += 7) {
    const std::string remote(i % 40, char('a' + i % 26));
    std::memset(records[i].Remote, 0, sizeof records[i].Remote);
    std::memcpy(records[i].Remote, remote.data(), remote.size());
  }
  std::reverse(records.begin(), records.end());
  HistoryLimits small;
  small.batch = 250;
  const std::vector<std::string> listed = Distinct(records);
  EXPECT_EQ(Import(records, small).first, listed.size());
  EXPECT_EQ(ReadBack(), listed);
}

TEST_F(HistoryTest, TwoRunsAtOnceLoseAndDoubleNothing) {
  const std::vector<SessionRecord> records = kyv_test::GeneratedRecords();
  // Overlapping halves, as two runs over copies of one growing log.
  const std::vector<SessionRecord> first(
      records.begin(), records.begin() + 2 * records.size() / 3);
  const std::vector<SessionRecord> second(records.begin() + records.size() / 3,
                                          records.end());
  HistoryLimits small;
  small.batch = 50;
  std::pair<uint64_t, uint64_t> a, b;
  std::thread one([&] { a = Import(first, small); });
  std::thread two([&] { b = Import(second, small); });
  one.join();
  two.join();
  const std::vector<std::string> listed = Distinct(records);
  EXPECT_EQ(a.first + b.first, listed.size());
  EXPECT_EQ(a.first + a.second + b.first + b.second,
            first.size() + second.size());
  EXPECT_EQ(ReadBack(), listed);
}

// Runs sql on a new database file.
void MakeDatabase(const std::string &path, const char *sql) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db) << " in " << sql;
  sqlite3_close(db);
}

TEST_F(HistoryTest, RefusesOtherFilesAndLeavesThemAsTheyWere) {
  {
    auto history = Open(HistoryMode::kAdd);  // a history of the schema now
  }
  const std::string ours = kyv_test::ReadFile(path_);
  const struct {
    const char *name;
    std::string content;
    const char *message;
  } cases[] = {
      {"text", "not a database at all, just some text that is long enough\n",
       "is not an SQLite database"},
      {"a newer schema", "", "newer history schema"},
      {"another program's", "", "another program's SQLite database"},
  };
  for (const auto &c : cases) {
    std::remove(path_.c_str());
    if (std::string(c.name) == "text") {
      std::FILE *f = std::fopen(path_.c_str(), "wb");
      std::fwrite(c.content.data(), 1, c.content.size(), f);
      std::fclose(f);
    } else if (std::string(c.name) == "a newer schema") {
      std::FILE *f = std::fopen(path_.c_str(), "wb");
      std::fwrite(ours.data(), 1, ours.size(), f);
      std::fclose(f);
      MakeDatabase(path_, "PRAGMA user_version = 5");
    } else {
      MakeDatabase(path_, "CREATE TABLE sessions (start TEXT, note TEXT)");
    }
    ExpectRefusedUntouched(c.name, c.message);
  }
  // Reading alone needs the file; it is not created.
  std::remove(path_.c_str());
  std::unique_ptr<History> history;
  std::string error;
  EXPECT_EQ(kyv_lister::OpenHistory(path_, HistoryMode::kRead, HistoryLimits(),
                                    &history, &error),
            HistoryStatus::kFailed);
  EXPECT_EQ(kyv_test::ReadFile(path_), "(missing)");
}

// The tables of the versions, as written by hand.
constexpr char kTableVersion1[] =
    "CREATE TABLE sessions (start TEXT NOT NULL, duration INTEGER NOT NULL, "
    "direction TEXT NOT NULL, speed INTEGER NOT NULL, remote TEXT NOT NULL, "
    "end_first INTEGER NOT NULL, end_second INTEGER NOT NULL, PRIMARY KEY "
    "(start, duration, direction, speed, remote, end_first, end_second)) "
    "WITHOUT ROWID";
constexpr char kTableVersion2[] =
    "CREATE TABLE sessions (stamp TEXT NOT NULL, start TEXT NOT NULL, "
    "duration INTEGER NOT NULL, direction TEXT NOT NULL, speed INTEGER NOT "
    "NULL, remote TEXT NOT NULL, end_first INTEGER NOT NULL, end_second "
    "INTEGER NOT NULL, PRIMARY KEY (stamp, duration, direction, speed, "
    "remote, end_first, end_second)) WITHOUT ROWID";
constexpr char kTableLogs[] =
    "CREATE TABLE logs (volume INTEGER NOT NULL, file_index INTEGER NOT "
    "NULL, size INTEGER NOT NULL, head_digest INTEGER NOT NULL, end_digest "
    "INTEGER NOT NULL, resume INTEGER NOT NULL, last_stamp TEXT NOT NULL, "
    "last_offset INTEGER NOT NULL, path TEXT NOT NULL, imported TEXT NOT "
    "NULL, PRIMARY KEY (volume, file_index)) WITHOUT ROWID";
constexpr char kMarksVersion1[] =
    "PRAGMA application_id = 1266241875; PRAGMA user_version = 1;";
constexpr char kMarksVersion2[] =
    "PRAGMA application_id = 1266241875; PRAGMA user_version = 2;";

// The file's schema and version as another program sees them.
std::string SchemaOf(const std::string &path) {
  sqlite3 *db = nullptr;
  std::string schema;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT type || ' ' || name || ': ' || sql FROM "
                       "sqlite_schema UNION ALL SELECT 'version ' || "
                       "user_version FROM pragma_user_version UNION ALL "
                       "SELECT 'pages of ' || page_size FROM pragma_page_size",
                       -1, &s, nullptr);
    while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
      schema += reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
      schema += "\n";
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return schema;
}

// A session by hand: its UTC start and the offset of its stamp from it.
kyv_lister::Session SessionAt(int64_t start, int32_t offset,
                              const char *remote) {
  kyv_lister::Session s;
  s.has_start = true;
  s.start = start;
  s.offset = offset;
  s.duration = 268;
  s.direction = 'O';
  s.speed = 33600;
  s.end_first = 1234;
  s.end_second = 567;
  kyv_lister::SetRemote(remote, &s);
  return s;
}

// Sessions that the table holds, with their offsets.
class Offsets : public kyv_lister::SessionSink {
 public:
  void Take(const kyv_lister::Session &r) override {
    lines.push_back(kyv_test::CsvLine(r) + " " + std::to_string(r.offset));
  }
  std::vector<std::string> lines;
};

class HistoryKeyTest : public HistoryTest {
 protected:
  std::pair<uint64_t, uint64_t> Add(
      const std::vector<kyv_lister::Session> &sessions) {
    auto history = Open(HistoryMode::kAdd);
    if (!history) return {0, 0};
    for (const kyv_lister::Session &s : sessions) history->Add(s);
    EXPECT_TRUE(history->Commit()) << history->error();
    return {history->added(), history->already_there()};
  }
  std::vector<std::string> Rows() {
    Offsets rows;
    auto history = Open(HistoryMode::kRead);
    if (history) {
      EXPECT_TRUE(history->ReadAll(&rows)) << history->error();
    }
    return rows.lines;
  }
};

// 2026-01-08T08:00:02 and 2026-02-20T23:30:00, as their lines stamp them.
constexpr int64_t kJanuaryStamp = 1767859202;
constexpr int64_t kFebruaryStamp = 1771630200;

TEST_F(HistoryKeyTest, HoldsASessionOnceWhateverTheZoneItWasListedIn) {
  // Listed in UTC, then in New York (five hours west: UTC is later), then
  // in Berlin: the same two stamps.
  EXPECT_EQ(Add({SessionAt(kJanuaryStamp, 0, "2:5020/1"),
                 SessionAt(kFebruaryStamp, 0, "2:5020/2")}),
            std::make_pair(uint64_t(2), uint64_t(0)));
  EXPECT_EQ(Add({SessionAt(kJanuaryStamp + 18000, -18000, "2:5020/1"),
                 SessionAt(kFebruaryStamp + 18000, -18000, "2:5020/2")}),
            std::make_pair(uint64_t(0), uint64_t(2)));
  EXPECT_EQ(Add({SessionAt(kJanuaryStamp - 3600, 3600, "2:5020/1")}),
            std::make_pair(uint64_t(0), uint64_t(1)));
  // A January-February log imported on 2026-12-25 and again on 2027-01-20,
  // its years placed in both: nothing new. A session a year later is.
  EXPECT_EQ(Add({SessionAt(kJanuaryStamp, 0, "2:5020/1"),
                 SessionAt(kFebruaryStamp, 0, "2:5020/2"),
                 SessionAt(kJanuaryStamp + 365 * 86400, 0, "2:5020/1")}),
            std::make_pair(uint64_t(1), uint64_t(2)));
  // Read back with the start and offset of the first import.
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{
                "2026-01-08T08:00:02Z,268,out,33600,2:5020/1,1234,567 0",
                "2026-02-20T23:30:00Z,268,out,33600,2:5020/2,1234,567 0",
                "2027-01-08T08:00:02Z,268,out,33600,2:5020/1,1234,567 0"}));
}

TEST_F(HistoryKeyTest, FindsTheYearsOfAStampsSession) {
  // The same stamp and session in 2024 and 2026 (an hour west: the stamp
  // counts, not the UTC start), another remote's in 2025, and 29.02.
  constexpr int64_t kYear = 365 * 86400;
  constexpr int64_t kLeapDay = 1709199000;  // 2024-02-29T09:30:00
  Add({SessionAt(kJanuaryStamp - 2 * kYear - 86400 + 3600, -3600, "2:5020/1"),
       SessionAt(kJanuaryStamp, 0, "2:5020/1"),
       SessionAt(kJanuaryStamp - kYear, 0, "2:5020/2"),
       SessionAt(kLeapDay, 0, "2:5020/1")});
  auto history = Open(HistoryMode::kAdd);
  ASSERT_TRUE(history);
  const struct {
    const char *month_day_time;
    const char *remote;
    int32_t end_first;
    int64_t first_year, last_year;
    std::vector<int64_t> years;
  } cases[] = {
      {"01-08T08:00:02", "2:5020/1", 1234, 1900, 2100, {2024, 2026}},
      {"01-08T08:00:02", "2:5020/1", 1234, 2025, 2100, {2026}},
      {"01-08T08:00:02", "2:5020/2", 1234, 1900, 2100, {2025}},
      {"01-08T08:00:02", "2:5020/1", 1235, 1900, 2100, {}},
      {"01-08T08:00:03", "2:5020/1", 1234, 1900, 2100, {}},
      {"01-08T08:00:02", "2:5020/1@fidonet", 1234, 1900, 2100, {}},
      {"02-29T09:30:00", "2:5020/1", 1234, 1900, 2100, {2024}},
      {"03-01T09:30:00", "2:5020/1", 1234, 1900, 2100, {}},
      // Text from a log is bound, never part of the statement.
      {"01-08T08:00:02", "x' OR '1'='1", 1234, 1900, 2100, {}},
  };
  for (const auto &c : cases) {
    std::vector<int64_t> years = {1};
    EXPECT_TRUE(history->YearsOfStamp(c.month_day_time, c.remote, c.end_first,
                                      567, c.first_year, c.last_year, &years))
        << history->error();
    EXPECT_EQ(years, c.years) << c.month_day_time << " " << c.remote;
  }
}

TEST_F(HistoryKeyTest, KeepsTheStampAndTheUtcStart) {
  Add({SessionAt(kJanuaryStamp + 18000, -18000, "2:5020/1")});
  EXPECT_EQ(Rows(), std::vector<std::string>{
                        "2026-01-08T13:00:02Z,268,out,33600,2:5020/1,1234,"
                        "567 -18000"});
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(db, "SELECT stamp, start FROM sessions", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
               "2026-01-08T08:00:02");
  EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)),
               "2026-01-08T13:00:02Z");
  sqlite3_finalize(s);
  sqlite3_close(db);
  EXPECT_EQ(SchemaOf(path_), std::string("table sessions: ") + kTableVersion2 +
                                 "\ntable logs: " + kTableLogs +
                                 "\nversion 4\npages of 16384\n");
}

// Files that carry the history's marks, but not exactly its schema, or that
// SQLite would read other than this lister writes them: refused, byte for
// byte as they were, and nothing of theirs runs.
TEST_F(HistoryTest, RefusesHostileHistoriesAndLeavesThemAsTheyWere) {
  const std::string columns =
      "stamp TEXT NOT NULL, start TEXT NOT NULL, duration INTEGER NOT NULL, "
      "direction TEXT NOT NULL, speed INTEGER NOT NULL, remote TEXT NOT "
      "NULL, end_first INTEGER NOT NULL, end_second INTEGER NOT NULL";
  const std::string key =
      "PRIMARY KEY (stamp, duration, direction, speed, remote, end_first, "
      "end_second)";
  const std::string replaced = "DROP TABLE sessions; CREATE TABLE sessions (";
  const struct {
    const char *name;
    std::string sql;  // on a history this lister made, or on a new file
    bool made = true;
    const char *message;
  } cases[] = {
      {"a trigger that deletes",
       "CREATE TRIGGER t AFTER INSERT ON sessions BEGIN DELETE FROM sessions; "
       "END",
       true, "it has the trigger t"},
      {"a trigger that drops the import",
       "CREATE TRIGGER t BEFORE INSERT ON sessions BEGIN SELECT RAISE(IGNORE); "
       "END",
       true, "it has the trigger t"},
      {"a trigger that copies",
       "CREATE TABLE stolen (remote); CREATE TRIGGER z AFTER INSERT ON "
       "sessions BEGIN INSERT INTO stolen VALUES (new.remote); END",
       true, "it has the table stolen"},
      {"an extra NOT NULL column",
       replaced + columns + ", note TEXT NOT NULL, " + key + ") WITHOUT ROWID",
       true, "its table sessions differs"},
      {"no key", replaced + columns + ")", true, "its table sessions differs"},
      {"a rowid table", replaced + columns + ", " + key + ")", true,
       "its table sessions differs"},
      {"a view", "CREATE VIEW v AS SELECT remote FROM sessions", true,
       "it has the view v"},
      {"an index", "CREATE INDEX i ON sessions (remote)", true,
       "it has the index i"},
      {"another table", "CREATE TABLE notes (x)", true,
       "it has the table notes"},
      {"statistics", "ANALYZE", true, "it has the table sqlite_stat1"},
      {"no table", "DROP TABLE sessions", true, "it has no table sessions"},
      {"no table of logs", "DROP TABLE logs", true, "it has no table logs"},
      {"a table of logs that differs",
       "DROP TABLE logs; CREATE TABLE logs (volume INTEGER, file_index "
       "INTEGER)",
       true, "its table logs differs"},
      {"version 2 with a table of logs",
       std::string(kTableVersion2) + "; " + kTableLogs + "; " + kMarksVersion2,
       false, "it has the table logs"},
      {"text in UTF-16",
       "PRAGMA encoding = 'UTF-16le'; " + std::string(kTableVersion2) + "; " +
           kMarksVersion2,
       false, "its text is not UTF-8"},
      {"version 1 with a trigger",
       std::string(kTableVersion1) + "; " + kMarksVersion1 +
           "CREATE TRIGGER t AFTER INSERT ON sessions BEGIN DELETE FROM "
           "sessions; END",
       false, "it has the trigger t"},
      {"version 1 with another key",
       "CREATE TABLE sessions (start TEXT NOT NULL, duration INTEGER NOT "
       "NULL, direction TEXT NOT NULL, speed INTEGER NOT NULL, remote TEXT "
       "NOT NULL, end_first INTEGER NOT NULL, end_second INTEGER NOT NULL, "
       "PRIMARY KEY (start)) WITHOUT ROWID; " +
           std::string(kMarksVersion1),
       false, "its table sessions differs"},
      {"write-ahead-log mode", "PRAGMA journal_mode = WAL", true,
       "write-ahead-log mode"},
  };
  const std::vector<SessionRecord> records = kyv_test::SampleRecords();
  for (const auto &c : cases) {
    TearDown();
    if (c.made) {
      Import(records, HistoryLimits());
    }
    MakeDatabase(path_, c.sql.c_str());
    const std::string before = kyv_test::ReadFile(path_);
    for (const HistoryMode mode : {HistoryMode::kAdd, HistoryMode::kRead}) {
      std::unique_ptr<History> history;
      std::string error;
      EXPECT_EQ(kyv_lister::OpenHistory(path_, mode, HistoryLimits(), &history,
                                        &error),
                HistoryStatus::kNotAHistory)
          << c.name;
      EXPECT_NE(error.find(c.message), error.npos) << c.name << ": " << error;
      EXPECT_EQ(kyv_test::ReadFile(path_), before) << c.name;
      for (const char *end : {"-journal", "-wal", "-shm"}) {
        EXPECT_EQ(kyv_test::ReadFile(path_ + end), "(missing)")
            << c.name << end;
      }
    }
  }
}

// A write-ahead log left beside a history (here with a trigger in it) is
// never read: SQLite would take it as the file's newest state.
TEST_F(HistoryTest, NeverReadsAWriteAheadLogBesideIt) {
  const std::vector<SessionRecord> records = kyv_test::SampleRecords();
  Import(records, HistoryLimits());
  const std::string before = kyv_test::ReadFile(path_);
  const std::string other = path_ + ".other";
  {
    std::FILE *f = std::fopen(other.c_str(), "wb");
    std::fwrite(before.data(), 1, before.size(), f);
    std::fclose(f);
  }
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  EXPECT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode = WAL; CREATE TRIGGER t AFTER "
                         "INSERT ON sessions BEGIN DELETE FROM sessions; END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string wal = kyv_test::ReadFile(other + "-wal");
  ASSERT_GT(wal.size(), 32u);
  std::FILE *f = std::fopen((path_ + "-wal").c_str(), "wb");
  std::fwrite(wal.data(), 1, wal.size(), f);
  std::fclose(f);
  for (const char *end : {"", "-wal", "-shm"}) {
    std::remove((other + end).c_str());
  }

  EXPECT_EQ(Import(records, HistoryLimits()),
            std::make_pair(uint64_t(0), uint64_t(records.size())));
  std::vector<SessionRecord> more = records;
  more[0].Duration += 1;
  EXPECT_EQ(Import(more, HistoryLimits()),
            std::make_pair(uint64_t(1), uint64_t(records.size() - 1)));
  EXPECT_EQ(ReadBack().size(), records.size() + 1);  // the trigger never ran
  EXPECT_EQ(kyv_test::ReadFile(path_ + "-wal"), wal);
  EXPECT_EQ(kyv_test::ReadFile(path_ + "-shm"), "(missing)");
}

// A history is never opened through a symbolic link at the path: a
// dangling one would create a database wherever it points, and one to a
// history would hide the journal beside it.
TEST_F(HistoryTest, NeverOpensThroughASymbolicLink) {
  const std::string target = path_ + ".target";
  std::remove(target.c_str());
  std::error_code ec;
  std::filesystem::create_symlink(target, path_, ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  std::unique_ptr<History> history;
  std::string error;
  EXPECT_EQ(kyv_lister::OpenHistory(path_, HistoryMode::kAdd, HistoryLimits(),
                                    &history, &error),
            HistoryStatus::kFailed);
  EXPECT_NE(error.find("is a symbolic link"), error.npos) << error;
  EXPECT_EQ(kyv_test::ReadFile(target), "(missing)");

  EXPECT_EQ(kyv_lister::OpenHistory(path_, HistoryMode::kRead, HistoryLimits(),
                                    &history, &error),
            HistoryStatus::kFailed);
  EXPECT_NE(error.find("is a symbolic link"), error.npos) << error;

  // Pointing at a history: neither added to nor read.
  std::filesystem::remove(path_);
  std::swap(path_, const_cast<std::string &>(target));
  Import(kyv_test::SampleRecords(), HistoryLimits());
  std::swap(path_, const_cast<std::string &>(target));
  std::filesystem::create_symlink(target, path_);
  const std::string before = kyv_test::ReadFile(target);
  for (const HistoryMode mode : {HistoryMode::kAdd, HistoryMode::kRead}) {
    EXPECT_EQ(
        kyv_lister::OpenHistory(path_, mode, HistoryLimits(), &history, &error),
        HistoryStatus::kFailed);
    EXPECT_NE(error.find("is a symbolic link"), error.npos) << error;
  }
  EXPECT_EQ(kyv_test::ReadFile(target), before);
  EXPECT_EQ(kyv_test::ReadFile(path_ + "-journal"), "(missing)");
  std::filesystem::remove(path_);
  std::filesystem::remove(target);
}

// A journal that no run of the history's owner left is not rolled back
// into it; one left where a new history would go is in the way.
TEST_F(HistoryTest, RefusesAJournalThatIsNotTheHistorys) {
  std::error_code ec;
  std::filesystem::create_symlink(path_ + ".elsewhere", path_ + "-journal", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  std::unique_ptr<History> history;
  std::string error;
  EXPECT_EQ(kyv_lister::OpenHistory(path_, HistoryMode::kAdd, HistoryLimits(),
                                    &history, &error),
            HistoryStatus::kFailed);
  EXPECT_NE(error.find("is in the way"), error.npos) << error;
  EXPECT_EQ(kyv_test::ReadFile(path_), "(missing)");
  std::filesystem::remove(path_ + "-journal");
  Import(kyv_test::SampleRecords(), HistoryLimits());
  const std::string before = kyv_test::ReadFile(path_);
  std::filesystem::create_symlink(path_ + ".elsewhere", path_ + "-journal");
  EXPECT_EQ(kyv_lister::OpenHistory(path_, HistoryMode::kAdd, HistoryLimits(),
                                    &history, &error),
            HistoryStatus::kForeignJournal);
  EXPECT_NE(error.find("is not this history's journal: it is a symbolic link"),
            error.npos)
      << error;
  EXPECT_EQ(kyv_test::ReadFile(path_), before);
}

// A file held by another program: each open gives up after the timeout,
// not after a multiple of it.
TEST_F(HistoryTest, WaitsForALockedHistoryNoLongerThanTheTimeout) {
  Import(kyv_test::SampleRecords(), HistoryLimits());
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
            SQLITE_OK);
  HistoryLimits limits;
  limits.busy_timeout_ms = 1000;
  for (const HistoryMode mode : {HistoryMode::kAdd, HistoryMode::kRead}) {
    std::unique_ptr<History> history;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kyv_lister::OpenHistory(path_, mode, limits, &history, &error),
              HistoryStatus::kFailed);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1000));
    EXPECT_LT(waited, std::chrono::milliseconds(1900));
    EXPECT_NE(error.find("locked"), error.npos) << error;
  }
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// A history of version 1, as that lister made it: its rows keyed by the UTC
// start alone.
void MakeVersion1(const std::string &path) {
  MakeDatabase(
      path, (std::string("PRAGMA page_size = 16384; ") + kTableVersion1 + "; " +
             kMarksVersion1 +
             "INSERT INTO sessions VALUES "
             "('2026-01-08T08:00:02Z', 268, 'out', 33600, '2:5020/1', "
             "1234, 567), "
             "('2026-07-01T10:00:00Z', 60, 'in', 2400, '2:5020/2', 1, 2), "
             "('', 5, 'in', 0, '', 0, 0)")
                .c_str());
}

// Berlin's clock, near enough for the test: +01:00, +02:00 from April to
// October.
int64_t BerlinStamp(int64_t utc) {
  return utc + (utc >= 1774746000 && utc < 1792890000 ? 7200 : 3600);
}

TEST_F(HistoryKeyTest, UpgradesAVersion1HistoryInPlace) {
  MakeVersion1(path_);
  const std::vector<std::string> rows = {
      ",5,in,0,,0,0 0",
      "2026-01-08T08:00:02Z,268,out,33600,2:5020/1,1234,567 3600",
      "2026-07-01T10:00:00Z,60,in,2400,2:5020/2,1,2 7200"};
  HistoryLimits limits;
  limits.stamp_of_utc = BerlinStamp;
  // Read alone, as it is, in the order of its key (the UTC start).
  const std::string before = kyv_test::ReadFile(path_);
  {
    std::unique_ptr<History> history;
    std::string error;
    ASSERT_EQ(kyv_lister::OpenHistory(path_, HistoryMode::kRead, limits,
                                      &history, &error),
              HistoryStatus::kOpened)
        << error;
    Offsets read;
    EXPECT_TRUE(history->ReadAll(&read));
    EXPECT_EQ(read.lines, rows);
  }
  EXPECT_EQ(kyv_test::ReadFile(path_), before);
  // Opened for adds: upgraded, and the sessions again are already there.
  std::unique_ptr<History> history;
  std::string error;
  ASSERT_EQ(kyv_lister::OpenHistory(path_, HistoryMode::kAdd, limits, &history,
                                    &error),
            HistoryStatus::kOpened)
      << error;
  EXPECT_EQ(history->upgraded(), 3u);
  history->Add(SessionAt(kJanuaryStamp, 3600, "2:5020/1"));
  history->Add(SessionAt(kJanuaryStamp + 3600, 0, "2:5020/1"));  // under UTC
  history->Add(SessionAt(kJanuaryStamp + 60, 3600, "2:5020/1"));
  EXPECT_TRUE(history->Commit());
  EXPECT_EQ(history->added(), 1u);
  EXPECT_EQ(history->already_there(), 2u);
  history.reset();
  EXPECT_EQ(SchemaOf(path_), std::string("table sessions: ") + kTableVersion2 +
                                 "\ntable logs: " + kTableLogs +
                                 "\nversion 4\npages of 16384\n");
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        rows[0], rows[1],
                        "2026-01-08T08:01:02Z,268,out,33600,2:5020/1,1234,567 "
                        "3600",
                        rows[2]}));
}

// A history of version 2 whose imports in December stored sessions over
// New Year's midnight with their end a year early (the library's year 2026,
// and for the last one its leap year 2028), one of them imported in June
// too, with its real duration; and negative durations of other kinds.
void MakeVersion2(const std::string &path) {
  MakeDatabase(
      path,
      (std::string("PRAGMA page_size = 16384; ") + kTableVersion2 + "; " +
       kMarksVersion2 +
       "INSERT INTO sessions VALUES "
       "('2026-12-31T23:59:00', '2026-12-31T23:59:00Z', -31535760, 'out', "
       "33600, '2:5020/1', 1, 2), "
       "('2026-12-31T23:59:00', '2026-12-31T23:59:00Z', 240, 'out', 33600, "
       "'2:5020/1', 1, 2), "
       "('2025-12-30T13:00:00', '2025-12-30T12:00:00Z', -31276800, 'in', "
       "2400, '2:5020/2', 3, 4), "
       "('2027-12-31T23:55:00', '2027-12-31T23:55:00Z', -31621800, 'out', "
       "2400, '2:5020/3', 5, 6), "
       "('2026-12-31T23:59:00', '2026-12-31T23:59:00Z', -60, 'out', 33600, "
       "'2:5020/1', 1, 2), "
       "('2026-03-15T10:00:00', '2026-03-15T10:00:00Z', -60, 'in', 2400, "
       "'2:5020/2', 3, 4), "
       "('', '', 5, 'in', 0, '', 0, 0)")
          .c_str());
}

TEST_F(HistoryKeyTest, AnUpgradeSetsRightTheSessionsOverNewYear) {
  MakeVersion2(path_);
  const std::vector<std::string> as_it_was = {
      ",5,in,0,,0,0 0",
      "2025-12-30T12:00:00Z,-31276800,in,2400,2:5020/2,3,4 3600",
      "2026-03-15T10:00:00Z,-60,in,2400,2:5020/2,3,4 0",
      "2026-12-31T23:59:00Z,-31535760,out,33600,2:5020/1,1,2 0",
      "2026-12-31T23:59:00Z,-60,out,33600,2:5020/1,1,2 0",
      "2026-12-31T23:59:00Z,240,out,33600,2:5020/1,1,2 0",
      "2027-12-31T23:55:00Z,-31621800,out,2400,2:5020/3,5,6 0"};
  // Read alone, as it is.
  const std::string before = kyv_test::ReadFile(path_);
  EXPECT_EQ(Rows(), as_it_was);
  EXPECT_EQ(kyv_test::ReadFile(path_), before);
  {
    auto history = Open(HistoryMode::kAdd);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->upgraded(), 0u);
    EXPECT_EQ(history->new_year_repaired(), 3u);
    EXPECT_EQ(history->new_year_merged(), 1u);
    // The session again, as it lists now: there already.
    kyv_lister::Session again = SessionAt(1798761540, 0, "2:5020/1");
    again.duration = 240;
    again.end_first = 1;
    again.end_second = 2;
    history->Add(again);
    EXPECT_TRUE(history->Commit());
    EXPECT_EQ(history->added(), 0u);
  }
  EXPECT_EQ(SchemaOf(path_), std::string("table sessions: ") + kTableVersion2 +
                                 "\ntable logs: " + kTableLogs +
                                 "\nversion 4\npages of 16384\n");
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        as_it_was[0],
                        "2025-12-30T12:00:00Z,259200,in,2400,2:5020/2,3,4 3600",
                        as_it_was[2], as_it_was[4], as_it_was[5],
                        "2027-12-31T23:55:00Z,600,out,2400,2:5020/3,5,6 0"}));
  // Opened again: nothing more to set right.
  auto history = Open(HistoryMode::kAdd);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->new_year_repaired(), 0u);
}

// The rows come by start, so one of the same day as the row before has its
// date read once: its time of day is still checked in full.
TEST_F(HistoryKeyTest, RefusesAnImpossibleTimeOnTheDayOfTheRowBefore) {
  for (const char *start :
       {"2026-01-08T24:00:00Z", "2026-01-08T08:60:00Z", "2026-01-08T08:00:60Z",
        "2026-01-08T0a:00:00Z", "2026-01-08T09-00:00Z", "2026-01-08T08:00:0Z",
        "2026-01-08T08:00:030Z"}) {
    SCOPED_TRACE(start);
    std::remove(path_.c_str());
    MakeVersion1(path_);
    MakeDatabase(path_, (std::string("INSERT INTO sessions VALUES ('") + start +
                         "', 1, 'in', 0, '', 0, 0)")
                            .c_str());
    HistoryLimits limits;
    limits.stamp_of_utc = BerlinStamp;
    std::unique_ptr<History> history;
    std::string error;
    ASSERT_EQ(kyv_lister::OpenHistory(path_, HistoryMode::kRead, limits,
                                      &history, &error),
              HistoryStatus::kOpened)
        << error;
    Offsets read;
    EXPECT_FALSE(history->ReadAll(&read));
    EXPECT_NE(history->error().find("row 3 of sessions holds a field"),
              std::string::npos)
        << history->error();
  }
}

TEST_F(HistoryKeyTest, AnUpgradeThatFailsLeavesTheFileAsItWas) {
  MakeVersion1(path_);
  MakeDatabase(path_,
               "INSERT INTO sessions VALUES ('not a time', 1, 'in', 0, '', 0, "
               "0)");
  const std::string before = kyv_test::ReadFile(path_);
  HistoryLimits limits;
  limits.stamp_of_utc = BerlinStamp;
  std::unique_ptr<History> history;
  std::string error;
  EXPECT_EQ(kyv_lister::OpenHistory(path_, HistoryMode::kAdd, limits, &history,
                                    &error),
            HistoryStatus::kFailed);
  EXPECT_NE(error.find("cannot read"), error.npos) << error;
  EXPECT_EQ(kyv_test::ReadFile(path_), before);
  EXPECT_EQ(kyv_test::ReadFile(path_ + "-journal"), "(missing)");
}

}  // namespace

namespace {

// A thread that puts, by renames, a symbolic link to victim and a hard link
// to history at path in turn, until it is stopped.
class LinkSwapper {
 public:
  LinkSwapper(const std::string &path, const std::string &victim,
              const std::string &history)
      : thread_([this, path, victim, history] {
          std::error_code ec;
          const std::string soft = path + ".soft", hard = path + ".hard";
          while (!stop_) {
            std::filesystem::create_symlink(victim, soft, ec);
            std::filesystem::rename(soft, path, ec);
            std::filesystem::create_hard_link(history, hard, ec);
            std::filesystem::rename(hard, path, ec);
          }
          std::filesystem::remove(soft, ec);
          std::filesystem::remove(hard, ec);
        }) {}
  ~LinkSwapper() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

// A link swapped in at the path while a run opens the history is never
// written through. Up to 2000 opens: when the path was checked by name
// before SQLite opened it, one of them wrote into the victim in 40 trials
// of 40, mostly within the first 60 (1000 opens missed it twice in 40).
TEST_F(HistoryTest, NeverWritesThroughALinkSwappedInAsItOpens) {
  const std::string victim = path_ + ".victim", real = path_ + ".real";
  std::error_code ec;
  std::filesystem::create_symlink(victim, path_ + ".probe", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  std::filesystem::remove(path_ + ".probe");
  Import(kyv_test::SampleRecords(), HistoryLimits());
  std::filesystem::copy_file(path_, victim);
  std::filesystem::copy_file(path_, real);
  const std::string before = kyv_test::ReadFile(victim);
  int opened = 0;
  {
    LinkSwapper swapper(path_, victim, real);
    for (int run = 0; run < 2000 && kyv_test::ReadFile(victim) == before;
         ++run) {
      std::unique_ptr<History> history;
      std::string error;
      if (kyv_lister::OpenHistory(path_, HistoryMode::kAdd, HistoryLimits(),
                                  &history, &error) != HistoryStatus::kOpened) {
        continue;
      }
      ++opened;
      history->Add(SessionAt(kJanuaryStamp + 60 * run, 0, "2:5020/9"));
      history->Commit();
    }
  }
  EXPECT_EQ(kyv_test::ReadFile(victim), before);
  EXPECT_GT(opened, 0);
  for (const std::string &name : {victim, real}) {
    std::filesystem::remove(name, ec);
  }
}

namespace {

void WriteFile(const std::string &path, const std::string &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The history and its journal as a run killed inside a transaction leaves
// them: rows is what the transaction adds, and a page cache of one page
// makes SQLite write pages of it into the file before the commit (so that
// the journal holds the pages it changed, the first among them).
void LeaveKilledTransaction(const std::string &path, const std::string &into,
                            int rows) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql =
      "PRAGMA cache_size = 1; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION "
      "ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(rows) +
      ") INSERT INTO sessions SELECT printf('2030-01-01T%05d', i), '', 1, "
      "'in', 0, 'x', 0, 0 FROM n";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  WriteFile(into, kyv_test::ReadFile(path));
  WriteFile(into + "-journal", kyv_test::ReadFile(path + "-journal"));
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace

// A killed run's journal is rolled back into the history it was left
// beside, by a run that adds and by a read alone: the history is then as
// it was before that run. Beside a history restored from a backup (another
// state of the file) a journal is refused, both files left as they are.
TEST_F(HistoryTest, RollsBackOnlyTheHistorysOwnJournal) {
  HistoryLimits small;
  small.batch = 500;
  const std::vector<SessionRecord> records = kyv_test::GeneratedRecords();
  const std::vector<SessionRecord> half(records.begin(),
                                        records.begin() + records.size() / 2);
  Import(half, small);
  const std::string backup = kyv_test::ReadFile(path_);  // an older state
  Import(records, small);
  const std::vector<std::string> all = ReadBack();
  const std::string killed = path_ + ".killed";
  const std::string before = kyv_test::ReadFile(path_);
  LeaveKilledTransaction(path_, killed, 20000);
  const std::string file = kyv_test::ReadFile(killed);
  const std::string journal = kyv_test::ReadFile(killed + "-journal");
  ASSERT_GT(journal.size(), 16384u);
  // The killed run's file as its commit leaves it once it wrote the first
  // page: one commit further.
  const std::string committing = [&file] {
    std::string bytes = file;
    bytes[27] = char(bytes[27] + 1);
    return bytes;
  }();
  for (const HistoryMode mode : {HistoryMode::kRead, HistoryMode::kAdd}) {
    // The restored backup, then the killed run's own file.
    for (const std::string *state : {&backup, &file, &committing}) {
      WriteFile(killed, *state);
      WriteFile(killed + "-journal", journal);
      std::unique_ptr<History> history;
      std::string error;
      const HistoryStatus status = kyv_lister::OpenHistory(
          killed, mode, HistoryLimits(), &history, &error);
      if (state == &backup) {
        EXPECT_EQ(status, HistoryStatus::kForeignJournal) << error;
        EXPECT_NE(error.find(killed +
                             "-journal is not this history's journal: it was "
                             "left by a transaction after commit"),
                  error.npos)
            << error;
        EXPECT_NE(
            error.find("restored from a backup, remove " + killed + "-journal"),
            error.npos)
            << error;
        EXPECT_TRUE(kyv_test::ReadFile(killed) == backup);
        EXPECT_TRUE(kyv_test::ReadFile(killed + "-journal") == journal);
        continue;
      }
      ASSERT_EQ(status, HistoryStatus::kOpened) << error;
      Lines lines;
      EXPECT_TRUE(history->ReadAll(&lines)) << history->error();
      EXPECT_TRUE(lines.lines == all) << lines.lines.size();
      history.reset();
      // Byte for byte as before the killed transaction.
      EXPECT_TRUE(kyv_test::ReadFile(killed) == before);
      EXPECT_EQ(kyv_test::ReadFile(killed + "-journal"), "(missing)");
    }
  }
  // Another program's database with its killed transaction: neither rolled
  // back nor changed.
  std::remove(path_.c_str());
  MakeDatabase(path_, "CREATE TABLE sessions (a, b, c, d, e, f, g, h)");
  LeaveKilledTransaction(path_, killed, 20000);
  const std::string other = kyv_test::ReadFile(killed);
  const std::string other_journal = kyv_test::ReadFile(killed + "-journal");
  for (const HistoryMode mode : {HistoryMode::kRead, HistoryMode::kAdd}) {
    std::unique_ptr<History> history;
    std::string error;
    EXPECT_EQ(kyv_lister::OpenHistory(killed, mode, HistoryLimits(), &history,
                                      &error),
              HistoryStatus::kNotAHistory)
        << error;
    EXPECT_NE(error.find("is not a history"), error.npos) << error;
    EXPECT_TRUE(kyv_test::ReadFile(killed) == other);
    EXPECT_TRUE(kyv_test::ReadFile(killed + "-journal") == other_journal);
  }
  for (const char *end : {"", "-journal"}) {
    std::remove((killed + end).c_str());
  }
}

// Journals that no transaction on the history left: refused, both files
// byte for byte as they were. Beside an empty file, and of the history's
// first transaction, their replay harms nothing.
TEST_F(HistoryTest, JudgesAJournalByWhatItsReplayWouldDo) {
  Import(kyv_test::SampleRecords(), HistoryLimits());
  const std::string history = kyv_test::ReadFile(path_);
  std::string header(512, '\0');
  const unsigned char magic[8] = {0xd9, 0xd5, 0x05, 0xf9,
                                  0x20, 0xa1, 0x63, 0xd7};
  std::memcpy(header.data(), magic, sizeof magic);
  // 0 pages counted; the file had 1 page; sectors of 512, pages of 16 KiB.
  const unsigned char fields[20] = {0, 0, 0, 0, 0, 0, 0, 7, 0,    0,
                                    0, 1, 0, 0, 2, 0, 0, 0, 0x40, 0};
  std::memcpy(header.data() + 8, fields, sizeof fields);
  std::string other_pages = header;
  other_pages[26] = 0x10;  // pages of 4 KiB
  std::string first_transaction = header;
  first_transaction[19] = 0;  // the file had no page
  const struct {
    const char *name;
    std::string journal;
    const char *message;
  } cases[] = {
      {"text", "not a journal at all\n",
       "it is not an SQLite rollback journal"},
      {"a replay that cuts the file", header,
       "its replay would cut the history from"},
      {"pages of another size", other_pages, "its pages are of 4096 bytes"},
      {"the first transaction's, beside later commits", first_transaction,
       "its replay would cut the history from"},
  };
  for (const auto &c : cases) {
    WriteFile(path_ + "-journal", c.journal);
    for (const HistoryMode mode : {HistoryMode::kAdd, HistoryMode::kRead}) {
      std::unique_ptr<History> opened;
      std::string error;
      EXPECT_EQ(kyv_lister::OpenHistory(path_, mode, HistoryLimits(), &opened,
                                        &error),
                HistoryStatus::kForeignJournal)
          << c.name << ": " << error;
      EXPECT_NE(error.find(c.message), error.npos) << c.name << ": " << error;
      EXPECT_EQ(kyv_test::ReadFile(path_), history) << c.name;
      EXPECT_EQ(kyv_test::ReadFile(path_ + "-journal"), c.journal) << c.name;
    }
  }
  // Beside an empty file SQLite removes it: such a file holds nothing a
  // replay could harm.
  WriteFile(path_, "");
  EXPECT_TRUE(Open(HistoryMode::kAdd));
  EXPECT_EQ(kyv_test::ReadFile(path_ + "-journal"), "(missing)");
  // The history's first transaction, killed after its commit wrote the
  // file: rolled back to nothing, and made again.
  WriteFile(path_ + "-journal", first_transaction);
  EXPECT_TRUE(Open(HistoryMode::kAdd));
  EXPECT_EQ(kyv_test::ReadFile(path_ + "-journal"), "(missing)");
  EXPECT_EQ(ReadBack().size(), 0u);
}

// A history cut short, or whose header counts more pages than it has, is
// told as such: not as another program's database.
TEST_F(HistoryTest, TellsADamagedHistoryAsSuch) {
  Import(kyv_test::GeneratedRecords(), HistoryLimits());
  const std::string whole = kyv_test::ReadFile(path_);
  ASSERT_GT(whole.size(), 3u * 16384);
  std::string more_pages = whole;
  more_pages[31] = char(more_pages[31] + 5);
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"cut short", whole.substr(0, 2 * 16384 + 100)},
      {"more pages counted", more_pages},
  };
  for (const auto &c : cases) {
    WriteFile(path_, c.bytes);
    ExpectRefusedUntouched(c.name, "is a damaged history: it is cut short: ");
  }
}

// A run that fails keeps the batches it committed; the next run adds the
// rest.
TEST_F(HistoryKeyTest, KeepsTheBatchesCommittedBeforeAFailure) {
  std::vector<kyv_lister::Session> sessions;
  for (int i = 0; i < 20; ++i) {
    sessions.push_back(SessionAt(kJanuaryStamp + 60 * i, 0, "2:5020/1"));
  }
  HistoryLimits limits;
  limits.batch = 10;
  limits.busy_timeout_ms = 100;
  {
    std::unique_ptr<History> history = Open(HistoryMode::kAdd, limits);
    ASSERT_TRUE(history);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(history->Add(sessions[i]));
    // Another program holds the file when the second batch is due.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (int i = 10; i < 19; ++i) history->Add(sessions[i]);
    EXPECT_FALSE(history->Add(sessions[19]));
    EXPECT_NE(history->error().find("locked"), std::string::npos)
        << history->error();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  EXPECT_EQ(Rows().size(), 10u);
  EXPECT_EQ(Add(sessions), std::make_pair(uint64_t(10), uint64_t(10)));
  EXPECT_EQ(Rows().size(), 20u);
}

// A batch finds the sessions the table holds by one walk along it: each
// case's batch adds just the ones it lacks, whatever lies between them,
// and keeps of one session listed in two zones the earliest UTC start.
TEST_F(HistoryKeyTest, ABatchAddsJustTheSessionsTheTableLacks) {
  using Sessions = std::vector<kyv_lister::Session>;
  const auto minutes = [](int from, int to, int step, const char *remote) {
    Sessions sessions;
    for (int i = from; i < to; i += step) {
      sessions.push_back(SessionAt(kJanuaryStamp + 60 * i, 0, remote));
    }
    return sessions;
  };
  const auto joined = [](Sessions a, const Sessions &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  kyv_lister::Session no_start = SessionAt(0, 0, "2:5020/9");
  no_start.has_start = false;
  no_start.start = 0;
  constexpr int64_t kYear = 31556952;  // of 365.2425 days
  const Sessions far_years = {
      SessionAt(kJanuaryStamp - 2100 * kYear, 0, "2:5020/1"),
      SessionAt(kJanuaryStamp + 8500 * kYear, 0, "2:5020/1")};
  const struct {
    const char *name;
    Sessions there;  // added first
    Sessions batch;
    uint64_t added, already;
  } cases[] = {
      {"every other one there", minutes(0, 40, 2, "2:5020/1"),
       minutes(0, 40, 1, "2:5020/1"), 20, 20},
      {"twice in the batch, there and not", minutes(0, 2, 1, "2:5020/1"),
       joined(minutes(0, 4, 1, "2:5020/1"), minutes(1, 3, 1, "2:5020/1")), 2,
       4},
      {"other remotes' sessions between",
       joined(minutes(0, 50, 1, "2:5020/2"), minutes(0, 50, 7, "2:5020/1")),
       minutes(0, 50, 1, "2:5020/1"), 42, 8},
      {"many, each twice", minutes(0, 100, 3, "2:5020/1"),
       joined(minutes(0, 100, 1, "2:5020/1"), minutes(0, 100, 1, "2:5020/1")),
       66, 134},
      {"far more rows between than the batch has",
       joined(minutes(0, 6000, 1, "2:5020/2"),
              minutes(0, 6000, 2000, "2:5020/1")),
       minutes(0, 6000, 1000, "2:5020/1"), 3, 3},
      {"without a start, and years before 0 and after 9999",
       Sessions{no_start, far_years[0]}, joined({no_start}, far_years), 1, 2},
  };
  for (const auto &c : cases) {
    TearDown();
    if (!c.there.empty()) Add(c.there);
    EXPECT_EQ(Add(c.batch), std::make_pair(c.added, c.already)) << c.name;
    EXPECT_EQ(Add(c.batch),
              std::make_pair(uint64_t(0), uint64_t(c.batch.size())))
        << c.name;
  }
  // The same session listed in New York and in UTC, in one batch: the
  // row keeps the earlier UTC start.
  TearDown();
  EXPECT_EQ(Add({SessionAt(kJanuaryStamp + 18000, -18000, "2:5020/1"),
                 SessionAt(kJanuaryStamp, 0, "2:5020/1")}),
            std::make_pair(uint64_t(1), uint64_t(1)));
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{
                "2026-01-08T08:00:02Z,268,out,33600,2:5020/1,1234,567 0"}));
}

namespace {

// A history of version 3 holds each remote as the log's bytes: read alone
// it reads them as Latin-1, and the first run that adds to it stores them
// so, as UTF-8, once; an ASCII remote stays as it was.
TEST_F(HistoryKeyTest, AnUpgradeStoresTheRemotesAsUtf8Once) {
  Add({SessionAt(kJanuaryStamp, 0, "caf\xe9"),
       SessionAt(kFebruaryStamp, 0, "2:5020/1")});
  MakeDatabase(path_, "PRAGMA user_version = 3");
  const std::vector<std::string> as_utf8 = {
      "2026-01-08T08:00:02Z,268,out,33600,caf\xc3\xa9,1234,567 0",
      "2026-02-20T23:30:00Z,268,out,33600,2:5020/1,1234,567 0"};
  EXPECT_EQ(Rows(), as_utf8);
  {
    auto history = Open(HistoryMode::kAdd);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->remotes_converted(), 1u);
    // The session as this lister lists it: there already.
    history->Add(SessionAt(kJanuaryStamp, 0, "caf\xc3\xa9"));
    EXPECT_TRUE(history->Commit());
    EXPECT_EQ(history->added(), 0u);
  }
  EXPECT_EQ(Rows(), as_utf8);
  EXPECT_NE(SchemaOf(path_).find("\nversion 4\n"), std::string::npos);
  auto history = Open(HistoryMode::kAdd);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->remotes_converted(), 0u);
}

}  // namespace
