// The history against the listing: an import, a re-import and a reading of
// the database alone give back the listed sessions, each once; files that
// are not such a database are refused and left as they were.
#include "lister/history.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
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
    path_ = testing::TempDir() + "history_" +
            testing::UnitTest::GetInstance()->current_test_info()->name() +
            ".db";
    std::remove(path_.c_str());
  }
  void TearDown() override { std::remove(path_.c_str()); }

  std::unique_ptr<History> Open(HistoryMode mode,
                                HistoryLimits limits = HistoryLimits()) {
    std::unique_ptr<History> history;
    std::string error;
    EXPECT_EQ(kyv_lister::OpenHistory(path_, mode, limits, &history, &error),
              HistoryStatus::kOpened)
        << error;
    return history;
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
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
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
      MakeDatabase(path_, "PRAGMA user_version = 2");
    } else {
      MakeDatabase(path_, "CREATE TABLE sessions (start TEXT, note TEXT)");
    }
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
    }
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

}  // namespace
