// Several threads call the exports at once on the same text; each must get
// what a single thread gets. Run under the thread sanitizer as well.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr int kSessions = 400;
constexpr int kThreads = 6;

// Sessions of both directions, both answer layouts, and a dial that fails.
std::string MakeLog() {
  std::string log;
  char line[160];
  for (int i = 0; i < kSessions; ++i) {
    const int day = 1 + i % 28, month = 1 + (i / 28) % 12;
    const int hour = i % 24, minute = i % 60;
    std::snprintf(line, sizeof line, "%02d.%02d %02d:%02d:00 ", day, month,
                  hour, minute);
    const std::string stamp = line;
    if (i % 3 == 0) {
      log += stamp + "Dial: 555-" + std::to_string(i) + " |\r\nNO CARRIER\r\n";
    }
    if (i % 2 == 0) {
      log += stamp + "Dial: 555-0100 |ABC\r\nCONNECT 2400/ARQ\r\n";
    } else {
      log += stamp + "Incoming call: CONNECT 9600\r\n";
    }
    log += stamp + "Remote info\r\n";
    log += stamp + "NODE" + std::to_string(i) + " text\r\n";
    std::snprintf(line, sizeof line, "%02d.%02d %02d:%02d:45 ", day, month,
                  hour, minute);
    log += std::string(line) + "End EMSI session: " + std::to_string(i) + "/" +
           std::to_string(i * 7) + "\r\n";
  }
  return log;
}

struct Found {
  const char *position;
  SessionRecord record;
  LogTime endTime;
};

std::vector<Found> Walk(const char *text) {
  const auto &plugin = kyv_test::Plugin();
  std::vector<Found> found;
  const char *position = text;
  for (;;) {
    Found f;
    std::memset(&f.record, 0, sizeof f.record);
    f.position = plugin.GetItem(position, &f.record);
    if (f.position == nullptr) return found;
    f.endTime = plugin.GetDateTime(f.position);
    found.push_back(f);
    position = f.position;
  }
}

bool Same(const std::vector<Found> &a, const std::vector<Found> &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].position != b[i].position || a[i].endTime != b[i].endTime ||
        std::memcmp(&a[i].record, &b[i].record, sizeof a[i].record) != 0) {
      return false;
    }
  }
  return true;
}

TEST(Concurrency, ThreadsGetWhatOneThreadGets) {
  const kyv_test::ExactText log(MakeLog());
  const std::vector<Found> expected = Walk(log.get());
  ASSERT_EQ(expected.size(), std::size_t(kSessions));

  PluginInfo info{};
  info.Size = sizeof info;
  ASSERT_EQ(kyv_test::Plugin().GetPluginInfo(&info), 1);

  std::vector<int> agreed(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      PluginInfo mine{};
      mine.Size = sizeof mine;
      const bool identity = kyv_test::Plugin().GetPluginInfo(&mine) == 1 &&
                            mine.Name == info.Name &&
                            mine.Description == info.Description;
      agreed[std::size_t(t)] = identity && Same(Walk(log.get()), expected);
    });
  }
  for (auto &thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(agreed[std::size_t(t)]) << t;
}

}  // namespace
