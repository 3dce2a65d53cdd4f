// Several threads call the exports at once on the same text; each must get
// what a single thread gets. Run under the thread sanitizer as well.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "loggen/log_generator.h"
#include "support/test_support.h"

namespace {

constexpr int kThreads = 6;
// Enough sessions of every form for the threads to overlap.
constexpr std::size_t kLogSize = 128 * 1024;

// One step of a walk: the position GetItem returned, the record it filled and the time GetDateTime
// read there.
struct Found {
  const char *position;
  SessionRecord record;
  LogTime end_time;
};

// Feeds each returned position back to GetItem, as a host does, until it returns null.
std::vector<Found> Walk(const char *text) {
  const auto &plugin = kyv_test::Plugin();
  std::vector<Found> found;
  const char *position = text;
  for (;;) {
    Found f;
    // Same compares records byte by byte, so any byte GetItem leaves unwritten must start out
    // equal in both walks.
    std::memset(&f.record, 0, sizeof f.record);
    f.position = plugin.GetItem(position, &f.record);
    if (f.position == nullptr) return found;
    f.end_time = plugin.GetDateTime(f.position);
    found.push_back(f);
    position = f.position;
  }
}

bool Same(const std::vector<Found> &a, const std::vector<Found> &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Positions are compared as pointers, so both walks must run over the same buffer.
    if (a[i].position != b[i].position || a[i].end_time != b[i].end_time ||
        std::memcmp(&a[i].record, &b[i].record, sizeof a[i].record) != 0) {
      return false;
    }
  }
  return true;
}

TEST(Concurrency, ThreadsGetWhatOneThreadGets) {
  const kyv_test::ExactText log(
      kyv_loggen::GenerateLog(kyv_loggen::LogKind::kRealistic, kLogSize));
  const std::vector<Found> expected = Walk(log.get());
  ASSERT_GT(expected.size(), 100u);

  PluginInfo info{};
  info.Size = sizeof info;
  ASSERT_EQ(kyv_test::Plugin().GetPluginInfo(&info), 1);

  // One int per thread: elements of std::vector<bool> share storage, and concurrent writes to
  // neighbours would race.
  std::vector<int> agreed(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      PluginInfo mine{};
      mine.Size = sizeof mine;
      // Name and Description are compared with ==, so each thread must get the same pointers, not
      // just equal text.
      const bool identity = kyv_test::Plugin().GetPluginInfo(&mine) == 1 &&
                            mine.Name == info.Name &&
                            mine.Description == info.Description;
      agreed[std::size_t(t)] = identity && Same(Walk(log.get()), expected);
    });
  }
  // Joining first makes the threads' writes to agreed visible to the checks below.
  for (auto &thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(agreed[std::size_t(t)]) << t;
}

}  // namespace
