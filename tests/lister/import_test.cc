// An import that goes on where the last import of the same file ended,
// against a full re-read of that file: for each way a log changes between
// two imports, the history holds the same rows either way, and the file is
// read whole, on from the mark, or not at all, as the change asks.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lister/command/run.h"
#include "loggen/log_generator.h"
#include "records.h"

namespace {

struct Outcome {
  int status;
  std::string err;
  std::string out;
};

Outcome RunWith(std::vector<std::string> args) {
  args.insert(args.begin(), "quenrix-sessions");
  kyv_test::Captured out, err;
  const int status = kyv_lister::RunLister(args, out.file(), err.file());
  return {status, err.Text(), out.Text()};
}

void WriteFile(const std::string &path, const std::string &bytes,
               const char *mode = "wb") {
  std::FILE *f = std::fopen(path.c_str(), mode);
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Every row of the history's sessions, in the order of its key; or the
// failure.
std::string Rows(const std::string &db_path) {
  sqlite3 *db = nullptr;
  std::string rows;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + db_path;
  }
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT stamp, start, duration, direction, speed, remote, "
                     "end_first, end_second FROM sessions",
                     -1, &s, nullptr);
  while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
    for (int i = 0; i < 8; ++i) {
      const auto *text =
          reinterpret_cast<const char *>(sqlite3_column_text(s, i));
      rows += text != nullptr ? text : "(null)";
      rows += i == 7 ? '\n' : ',';
    }
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

// Forgets every log the history remembers: the next import reads whole.
void ForgetLogs(const std::string &db_path) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "DELETE FROM logs", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

// Today in UTC, so that a log written now ends on its file's date.
kyv_loggen::Date TodayUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  gmtime_s(&tm, &now);
#else
  gmtime_r(&now, &tm);
#endif
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// How the log changes between the two imports, and how the second reads.
enum class Change {
  kAppend,        // bytes added at its end, in place
  kNone,          // left as it was
  kRotate,        // renamed to .1, a new log at its name; both imported
  kAppendRotate,  // bytes added, then rotated as above
  kTruncate,      // cut short in place
  kRewriteSame,   // written anew in place, another log of the same size
  kReplace,       // another file, with the old bytes and more, at its name
};

enum class Read {
  kWhole,
  kOn,
  kNot,
  // On from the mark, until the years of what was appended show that they
  // do not follow from the history's: then whole.
  kOnThenWhole,
};

class Import : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base =
        testing::TempDir() + "import_" +
        testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
        std::to_string(std::random_device{}());
    log_ = base + ".log";
    rotated_ = log_ + ".1";
    incremental_ = base + "_on.db";
    full_ = base + "_full.db";
  }
  void TearDown() override {
    for (const std::string &path : {log_, rotated_, log_ + ".new"}) {
      std::remove(path.c_str());
    }
    for (const std::string &db : {incremental_, full_}) {
      for (const char *end : {"", "-journal"}) {
        std::remove((db + end).c_str());
      }
    }
  }

  std::string log_, rotated_, incremental_, full_;
};

TEST_F(Import, GivesTheHistoryAFullReReadWouldGive) {
  const kyv_loggen::Date today = TodayUtc();
  const std::string log = kyv_loggen::GenerateLog(
      kyv_loggen::LogKind::kRealistic, 300 << 10, 7, today);
  const std::string other = kyv_loggen::GenerateLog(
      kyv_loggen::LogKind::kRealistic, 300 << 10, 8, today);
  // Places in the log: a line's end; inside a session's end line, and
  // before it, so that the session is cut at the old end.
  const std::size_t end_line = log.find("End EMSI session:", log.size() / 2);
  const std::size_t end_line_start = log.rfind('\n', end_line) + 1;
  const std::size_t line_end = log.find('\n', log.size() * 3 / 5) + 1;
  const std::size_t dial = log.find("Dial: ", end_line + 4000);
  const std::size_t after_dial = log.find('\n', dial) + 1;
  const struct {
    const char *name;
    std::size_t first;  // the bytes of the log the first import reads
    Change change;
    Read read;  // how the second reads the log at the first one's path
    bool a_year_later = false;  // the first import placed a year too late
  } cases[] = {
      {"appended after a whole line", line_end, Change::kAppend, Read::kOn},
      {"appended inside an end line", end_line + 5, Change::kAppend, Read::kOn},
      {"appended before an end line", end_line_start, Change::kAppend,
       Read::kOn},
      {"appended after a dial", after_dial, Change::kAppend, Read::kOn},
      {"appended inside a stamp", after_dial + 7, Change::kAppend, Read::kOn},
      {"nothing appended", log.size(), Change::kNone, Read::kNot},
      {"rotated", line_end, Change::kRotate, Read::kWhole},
      {"appended, then rotated", end_line + 5, Change::kAppendRotate,
       Read::kWhole},
      {"truncated", line_end, Change::kTruncate, Read::kWhole},
      {"rewritten with the same size", line_end, Change::kRewriteSame,
       Read::kWhole},
      {"replaced", line_end, Change::kReplace, Read::kWhole},
      {"appended after an import in the wrong year", line_end, Change::kAppend,
       Read::kOnThenWhole, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    const std::string first = log.substr(0, c.first);
    WriteFile(log_, first);
    const std::string end_date = std::to_string(today.year + 1) + "-12-31";
    for (const std::string &db : {incremental_, full_}) {
      std::vector<std::string> first_args = {"--db", db, "--csv", log_};
      if (c.a_year_later) {
        first_args.insert(first_args.end() - 1, {"--end-date", end_date});
      }
      const Outcome o = RunWith(first_args);
      ASSERT_EQ(o.status, 0) << o.err;
    }
    ForgetLogs(full_);
    std::vector<std::string> logs = {log_};
    switch (c.change) {
      case Change::kAppend:
        WriteFile(log_, log.substr(c.first), "ab");
        break;
      case Change::kNone:
        break;
      case Change::kAppendRotate:
        WriteFile(log_, log.substr(c.first, line_end + 2000 - c.first), "ab");
        [[fallthrough]];
      case Change::kRotate:
        std::filesystem::rename(log_, rotated_);
        WriteFile(log_, log.substr(
                            std::size_t(std::filesystem::file_size(rotated_))));
        logs.insert(logs.begin(), rotated_);
        break;
      case Change::kTruncate:
        WriteFile(log_, log.substr(0, c.first / 2));
        break;
      case Change::kRewriteSame:
        WriteFile(log_, other.substr(0, c.first));
        break;
      case Change::kReplace:
        WriteFile(log_ + ".new", log);
        std::filesystem::rename(log_ + ".new", log_);
        break;
    }
    std::vector<std::string> args = {"--db", "", "--csv"};
    args.insert(args.end(), logs.begin(), logs.end());
    args[1] = full_;
    const Outcome full = RunWith(args);
    args[1] = incremental_;
    const Outcome on = RunWith(args);
    EXPECT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(on.status, 0) << on.err;
    EXPECT_EQ(Rows(incremental_), Rows(full_));
    EXPECT_NE(Rows(full_), "");
    const bool read_on =
        on.err.find(log_ + ": read from byte") != std::string::npos;
    const bool not_read =
        on.err.find(log_ + ": imported before, and nothing was appended") !=
        std::string::npos;
    const bool then_whole =
        on.err.find(log_ + ": the years of what was appended do not follow") !=
        std::string::npos;
    EXPECT_EQ(read_on, c.read == Read::kOn || c.read == Read::kOnThenWhole)
        << on.err;
    EXPECT_EQ(then_whole, c.read == Read::kOnThenWhole) << on.err;
    EXPECT_EQ(not_read, c.read == Read::kNot) << on.err;
    // The rotated copy is the file imported before: read on from its mark,
    // or not at all.
    if (c.change == Change::kRotate || c.change == Change::kAppendRotate) {
      const bool rotated_on =
          on.err.find(rotated_ + (c.change == Change::kRotate
                                      ? ": imported before, and nothing"
                                      : ": read from byte")) !=
          std::string::npos;
      EXPECT_TRUE(rotated_on) << on.err;
    }
    // A third import of the same files adds nothing and reads nothing.
    const Outcome again = RunWith(args);
    EXPECT_NE(again.err.find(" 0 added"), std::string::npos) << again.err;
    EXPECT_EQ(again.err.find(": read from byte"), std::string::npos)
        << again.err;
    EXPECT_EQ(Rows(incremental_), Rows(full_));
  }
}

// A report of the log as a whole (totals, links, the HTML report, metrics,
// alerts) has all the log's figures, with --db too: of the whole history,
// which holds the first half, after an import of what was appended; with
// --run-only, of the log read whole.
TEST_F(Import, AReportOfTheWholeLogReadsItWhole) {
  const std::string log = kyv_loggen::GenerateLog(
      kyv_loggen::LogKind::kRealistic, 100 << 10, 3, TodayUtc());
  const std::size_t half = log.find('\n', log.size() / 2) + 1;
  WriteFile(log_, log.substr(0, half));
  ASSERT_EQ(RunWith({"--db", incremental_, log_}).status, 0);
  WriteFile(log_, log.substr(half), "ab");
  const Outcome whole = RunWith({"--by", "day", log_});
  const Outcome imported = RunWith({"--db", incremental_, "--by", "day", log_});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, whole.out);
  EXPECT_NE(imported.err.find("read from byte"), std::string::npos)
      << imported.err;
  const Outcome run_only =
      RunWith({"--db", incremental_, "--run-only", "--by", "day", log_});
  EXPECT_EQ(run_only.status, 0) << run_only.err;
  EXPECT_EQ(run_only.out, whole.out);
  EXPECT_EQ(run_only.err.find("read from byte"), std::string::npos)
      << run_only.err;
  EXPECT_EQ(run_only.err.find("not read again"), std::string::npos)
      << run_only.err;
}

}  // namespace
