// The followed file's folder watch: a write to a file in the folder, made
// while waiting or before the wait, ends the wait long before its limit; a
// folder that cannot be watched waits the limit out.
#include "lister/platform/change_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Far longer than any notification takes, so that a wait ended by one
// tells itself apart from one that ran out.
constexpr int kLongWaitMs = 20000;
constexpr double kNotifiedWithinSeconds = 5;

class ChangeWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("kyv_change_watch_" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "quenrix.log").string();
    Append("first line\r\n");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Append(const std::string &text) {
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    out << text;
  }
  // The seconds that a long wait lasted.
  static double TimedWait(kyv_lister::ChangeWatch &watch) {
    const auto begin = Clock::now();
    watch.Wait(kLongWaitMs);
    return std::chrono::duration<double>(Clock::now() - begin).count();
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(ChangeWatchTest, AWriteWhileWaitingEndsTheWait) {
  kyv_lister::ChangeWatch watch(path_);
  ASSERT_TRUE(watch.notifies());
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Append("a session's end line\r\n");
  });
  EXPECT_LT(TimedWait(watch), kNotifiedWithinSeconds);
  writer.join();
}

TEST_F(ChangeWatchTest, AWriteBeforeTheWaitIsNotMissed) {
  kyv_lister::ChangeWatch watch(path_);
  ASSERT_TRUE(watch.notifies());
  Append("written between a look and the wait\r\n");
  EXPECT_LT(TimedWait(watch), kNotifiedWithinSeconds);
}

TEST_F(ChangeWatchTest, ARotationEndsTheWait) {
  kyv_lister::ChangeWatch watch(path_);
  ASSERT_TRUE(watch.notifies());
  std::thread rotator([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fs::rename(path_, path_ + ".1");
  });
  EXPECT_LT(TimedWait(watch), kNotifiedWithinSeconds);
  rotator.join();
}

TEST_F(ChangeWatchTest, AFolderThatCannotBeWatchedWaitsTheLimit) {
  kyv_lister::ChangeWatch watch((dir_ / "no-such-folder" / "q.log").string());
  EXPECT_FALSE(watch.notifies());
  const auto begin = Clock::now();
  watch.Wait(300);
  EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(250));
}

}  // namespace
