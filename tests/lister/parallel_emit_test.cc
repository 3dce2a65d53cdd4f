// A placed log's sessions made in shares on several threads against the
// one thread's Emit: the same sessions in the same order into a sink that
// forks and one that cannot, the same sessions left out as seen in an
// earlier file, and a stop as soon as the listing cannot be written.
#include "lister/reading/parallel_emit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "loggen/log_generator.h"
#include "support/memory_source.h"
#include "support/test_support.h"

namespace {

using kyv_lister::Anchor;
using kyv_lister::AnchorKind;
using kyv_lister::OverlapFilter;
using kyv_lister::Session;
using kyv_lister::SessionSink;
using kyv_lister::YearPlacer;

// Every field of each session taken, one line each; a fork keeps its own
// lines, and Join adds them.
class Lines : public SessionSink {
 public:
  explicit Lines(bool can_fork) : can_fork_(can_fork) {}
  void Take(const Session &s) override {
    char line[160];
    std::snprintf(line, sizeof line, "%d %lld %ld %ld %c %ld %ld/%ld ",
                  int(s.has_start), static_cast<long long>(s.start),
                  long(s.offset), long(s.duration), s.direction, long(s.speed),
                  long(s.end_first), long(s.end_second));
    text += line + std::string(s.remote_name()) + "\n";
    ++taken;
  }
  std::unique_ptr<SessionSink> Fork() override {
    if (!can_fork_) return nullptr;
    ++forks;
    return std::make_unique<Lines>(true);
  }
  void Join(SessionSink &fork) override {
    const Lines &lines = static_cast<Lines &>(fork);
    text += lines.text;
    taken += lines.taken;
    ++joins;
  }
  std::string text;
  std::size_t taken = 0;
  std::size_t forks = 0;
  std::size_t joins = 0;

 private:
  bool can_fork_;
};

kyv_lister::LibraryClock &Clock() {
  static kyv_lister::LibraryClock clock(kyv_test::Plugin().GetDateTime,
                                        int64_t(std::time(nullptr)));
  return clock;
}

// Enough sessions for several shares, New Years among them: the records
// of a generated log, walked once.
const std::vector<SessionRecord> &Records() {
  static const std::vector<SessionRecord> records = [] {
    const std::string text =
        kyv_loggen::GenerateLog(kyv_loggen::LogKind::kRealistic, 12u << 20);
    kyv_lister::MemorySource source(text);
    kyv_lister::WalkStats stats;
    std::vector<SessionRecord> walked;
    kyv_lister::WalkLog(
        source, kyv_test::Plugin().GetItem, kyv_test::Plugin().TestBlock,
        kyv_lister::WalkLimits{},
        [&](const SessionRecord &r) { walked.push_back(r); }, &stats);
    return walked;
  }();
  return records;
}

// The log's sessions held and their years arranged.
std::unique_ptr<YearPlacer> Arranged() {
  auto placer = std::make_unique<YearPlacer>(&Clock());
  for (const SessionRecord &r : Records()) placer->Hold(r);
  kyv_lister::LogYears years;
  placer->Arrange({AnchorKind::kEndDate, 1798675199}, &years,
                  placer->ShareStarts(3));
  return placer;
}

// The lines of three files in turn: the log's first half, the whole log
// (in shares on threads, or on one thread when threads is 0), and its
// second half again; each without the sessions an earlier one gave.
std::vector<std::string> ThreeFiles(bool forks, unsigned threads,
                                    std::size_t *joins) {
  const std::size_t held = Records().size();
  OverlapFilter overlap;
  std::vector<std::string> files;
  const auto file = [&](std::size_t from, std::size_t to, bool last) {
    overlap.StartFile(last);
    std::unique_ptr<YearPlacer> placer = Arranged();
    Lines sink(forks);
    std::size_t i = 0;
    placer->Emit([&](const Session &s) {
      if (i >= from && i < to && !overlap.SeenBefore(s)) sink.Take(s);
      ++i;
      return true;
    });
    files.push_back(sink.text);
  };
  file(0, held / 2, false);
  {
    overlap.StartFile(false);
    std::unique_ptr<YearPlacer> placer = Arranged();
    Lines sink(forks);
    if (threads == 0) {
      placer->Emit([&](const Session &s) {
        if (!overlap.SeenBefore(s)) sink.Take(s);
        return true;
      });
    } else {
      EXPECT_TRUE(kyv_lister::EmitInShares(placer.get(), &overlap, &sink,
                                           threads, [] { return true; }));
    }
    EXPECT_EQ(placer->held(), 0u);
    *joins = sink.joins;
    files.push_back(sink.text);
  }
  file(held / 2, held, true);
  return files;
}

TEST(ParallelEmit, SharesGiveTheOneThreadsSessionsAndKeepThemInOrder) {
  ASSERT_GT(Records().size(), kyv_lister::kLeastSharedSessions);
  std::size_t joins = 0;
  const std::vector<std::string> expected = ThreeFiles(false, 0, &joins);
  // The whole log lists its second half alone; then nothing is new.
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_NE(expected[1], "");
  EXPECT_EQ(expected[2], "");
  for (const bool forks : {true, false}) {
    for (const unsigned threads : {1u, 2u, 3u, 7u, 16u}) {
      EXPECT_EQ(ThreeFiles(forks, threads, &joins), expected)
          << (forks ? "forks" : "kept") << " on " << threads;
      if (forks) {
        EXPECT_GT(joins, 2u) << threads;
      }
    }
  }
}

TEST(ParallelEmit, StopsAsSoonAsTheListingCannotBeWritten) {
  for (const bool forks : {true, false}) {
    // A few shares of a fork, or sessions taken one by one.
    for (const std::size_t asked : {1u, 3u, 5000u}) {
      if (forks && asked > 3) continue;
      std::unique_ptr<YearPlacer> placer = Arranged();
      OverlapFilter overlap;
      overlap.StartFile(true);
      Lines sink(forks);
      std::size_t asks = 0;
      EXPECT_FALSE(kyv_lister::EmitInShares(placer.get(), &overlap, &sink, 4,
                                            [&] { return ++asks < asked; }));
      EXPECT_EQ(asks, asked);
      EXPECT_EQ(placer->held(), 0u);
      // One thread stops at the session it could not write; a fork's
      // share is written whole.
      EXPECT_EQ(forks ? sink.joins : sink.taken, asked);
    }
  }
}

}  // namespace
