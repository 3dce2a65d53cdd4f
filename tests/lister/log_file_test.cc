// The log file as the walk's source: what it says when the file shrinks,
// is replaced or grows while it is read, with and without following it.
#include "lister/reading/log_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kyv_lister::LogFile;
using kyv_lister::OpenResult;
using kyv_lister::SourceEnd;

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("kyv_log_file_" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "quenrix.log").string();
    Write(path_, "first line\r\nsecond line\r\n");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static void Write(const std::string &path, const std::string &text,
                    std::ios::openmode mode = std::ios::trunc) {
    std::ofstream out(path, std::ios::binary | mode);
    out << text;
  }

  // Puts a new file with text in path's place; false when the system keeps
  // an open file from being replaced (Windows may).
  static bool Replace(const std::string &path, const fs::path &dir,
                      const std::string &text) {
    const std::string other = (dir / "new.log").string();
    Write(other, text);
    std::error_code ec;
    fs::rename(other, path, ec);
    return !ec;
  }

  // Reads the whole file as the walk does, until Read gives no more.
  static std::string ReadAll(LogFile &file) {
    std::string text;
    char block[7];
    std::size_t count = 0;
    while (file.Read(block, sizeof block, &count) && count != 0) {
      text.append(block, count);
    }
    return text;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(LogFileTest, SaysWhenTheFileShrankOrWasReplaced) {
  const struct {
    const char *name;
    // False when the system would not make the change.
    bool (*change)(const std::string &path, const fs::path &dir);
    SourceEnd expected;
    const char *said;
  } cases[] = {
      {"unchanged", [](const std::string &, const fs::path &) { return true; },
       SourceEnd::kEnd, ""},
      {"grown",
       [](const std::string &path, const fs::path &) {
         Write(path, "third line\r\n", std::ios::app);
         return true;
       },
       SourceEnd::kEnd, ""},
      {"truncated",
       [](const std::string &path, const fs::path &) {
         fs::resize_file(path, 5);
         return true;
       },
       SourceEnd::kChanged, "shrank"},
      {"replaced",
       [](const std::string &path, const fs::path &dir) {
         return Replace(path, dir,
                        "another log, longer than the first one\r\n");
       },
       SourceEnd::kChanged, "replaced"},
  };
  for (const auto &c : cases) {
    Write(path_, "first line\r\nsecond line\r\n");
    LogFile file;
    std::string reason;
    ASSERT_EQ(file.Open(path_, &reason), OpenResult::kOpened) << reason;
    EXPECT_EQ(ReadAll(file), "first line\r\nsecond line\r\n") << c.name;
    if (!c.change(path_, dir_)) {
      std::printf("%s: this system keeps an open file from being replaced\n",
                  c.name);
      continue;
    }
    EXPECT_EQ(file.AtEnd(), c.expected) << c.name;
    EXPECT_NE(file.change().find(c.said), std::string::npos)
        << c.name << ": " << file.change();
  }
}

TEST_F(LogFileTest, FollowsAGrowingFileAndStartsAgainAfterTruncation) {
  kyv_lister::StopFlag stop{0};
  LogFile file;
  std::string reason;
  ASSERT_EQ(file.Open(path_, &reason), OpenResult::kOpened) << reason;
  file.Follow(&stop);
  EXPECT_EQ(ReadAll(file), "first line\r\nsecond line\r\n");
  Write(path_, "third line\r\n", std::ios::app);
  EXPECT_EQ(file.AtEnd(), SourceEnd::kGrown);
  EXPECT_EQ(ReadAll(file), "third line\r\n");
  // Copy and truncate, then the mail program writes on.
  fs::resize_file(path_, 0);
  EXPECT_EQ(file.AtEnd(), SourceEnd::kRestarted);
  EXPECT_NE(file.change().find("shrank"), std::string::npos);
  Write(path_, "after rotation\r\n", std::ios::app);
  EXPECT_EQ(file.AtEnd(), SourceEnd::kGrown);
  EXPECT_EQ(ReadAll(file), "after rotation\r\n");
  // Moved away and a new log made in its place.
  if (Replace(path_, dir_, "new log\r\n")) {
    EXPECT_EQ(file.AtEnd(), SourceEnd::kRestarted);
    EXPECT_EQ(ReadAll(file), "new log\r\n");
  }
  // The signal handler's flag ends the log where it is, read or not.
  Write(path_, "never read\r\n", std::ios::app);
  stop = 1;
  EXPECT_EQ(ReadAll(file), "");
  EXPECT_EQ(file.AtEnd(), SourceEnd::kEnd);
}

// Copy and truncate, then at once more than was read, with the first 4 KiB
// as before (the same first lines): the bytes before where the file was
// read tell the new text from the old.
TEST_F(LogFileTest, SeesARewriteThatKeepsTheFirstBytes) {
  const std::string head(5000, 'h');
  Write(path_, head + "old text\r\n");
  kyv_lister::StopFlag stop{0};
  LogFile file;
  std::string reason;
  ASSERT_EQ(file.Open(path_, &reason), OpenResult::kOpened) << reason;
  file.Follow(&stop);
  EXPECT_EQ(ReadAll(file), head + "old text\r\n");
  Write(path_, head + "new text, longer than the old\r\n");
  EXPECT_EQ(file.AtEnd(), SourceEnd::kRestarted);
  EXPECT_NE(file.change().find("written anew"), std::string::npos)
      << file.change();
  EXPECT_EQ(ReadAll(file), head + "new text, longer than the old\r\n");
  // Growing alone is no rewrite, read a few bytes at a time.
  Write(path_, "more\r\n", std::ios::app);
  EXPECT_EQ(file.AtEnd(), SourceEnd::kGrown);
  EXPECT_EQ(ReadAll(file), "more\r\n");
}

}  // namespace
