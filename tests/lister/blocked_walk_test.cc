// The lister's blocked walk: whatever the block size, it lists exactly the
// sessions that a walk over the whole text lists, in bounded memory.
#include "lister/reading/blocked_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "lister/reading/block_scan.h"
#include "loggen/log_generator.h"
#include "support/memory_source.h"
#include "support/test_support.h"

namespace {

using kyv_lister::MemorySource;
using kyv_lister::WalkLimits;
using kyv_lister::WalkStats;
using kyv_lister::WalkStatus;
using kyv_loggen::GenerateLog;
using kyv_loggen::LogKind;

class FailingSource : public kyv_lister::ByteSource {
 public:
  bool Read(char *, std::size_t, std::size_t *count) override {
    *count = 0;
    return false;
  }
};

// Every field of a record, the Remote field's bytes included, in one line.
std::string Describe(const SessionRecord &r) {
  char text[256];
  std::snprintf(text, sizeof text,
                "start %ld dur %ld speed %ld dir %c end %ld/%ld remote ",
                long(r.StartTime), long(r.Duration), long(r.ConnectSpeed),
                r.Direction, long(r.EndFirstNumber), long(r.EndSecondNumber));
  std::string described = text;
  described.append(r.Remote, strnlen(r.Remote, sizeof r.Remote));
  return described;
}

// The text as the lister hands it to the library: NUL bytes read as line
// feeds, every line feed with the CRs before it made CR LF, and a last line
// without a line feed left out.
std::string AsHanded(std::string text) {
  std::replace(text.begin(), text.end(), '\0', '\n');
  std::string handed;
  std::size_t crs = 0;
  for (const char c : text) {
    if (c == '\r') {
      ++crs;
      continue;
    }
    if (c == '\n') {
      handed += "\r\n";
    } else {
      handed.append(crs, '\r');
      handed += c;
    }
    crs = 0;
  }
  return handed.substr(0, handed.rfind('\n') + 1);
}

// The reference: GetItem from each returned position over the whole text,
// as the lister hands it.
std::vector<std::string> WalkWholeText(const std::string &log) {
  kyv_test::ExactText exact(AsHanded(log));
  std::vector<std::string> listed;
  const char *p = exact.get();
  SessionRecord record{};
  while ((p = kyv_test::Plugin().GetItem(p, &record)) != nullptr) {
    listed.push_back(Describe(record));
  }
  return listed;
}

// The walk's listing; *status null: the walk must reach the log's end.
std::vector<std::string> WalkInBlocks(const std::string &text,
                                      const WalkLimits &limits,
                                      WalkStats *stats,
                                      WalkStatus *status = nullptr) {
  MemorySource source(text);
  std::vector<std::string> listed;
  const WalkStatus walked = kyv_lister::WalkLog(
      source, kyv_test::Plugin().GetItem, kyv_test::Plugin().TestBlock, limits,
      [&](const SessionRecord &r) { listed.push_back(Describe(r)); }, stats);
  if (status != nullptr) {
    *status = walked;
  } else {
    EXPECT_EQ(walked, WalkStatus::kDone);
  }
  return listed;
}

std::string SampleLog() {
  const std::string text =
      kyv_test::ReadFile(kyv_host::ExecutableDir() + "sample.log");
  EXPECT_NE(text, "(missing)") << "sample.log beside the test";
  return text;
}

// Small windows, so that growing, settling and skipping happen on small
// texts; the largest window still holds the longest generated session.
WalkLimits SmallLimits() {
  WalkLimits limits;
  limits.window_min = 64;
  limits.window_max = 32 * 1024;
  limits.settle_margin = 128;
  limits.line_max = 4096;
  limits.test_bytes = 4096;
  return limits;
}

// The most a walk may hold: a window, a line being read and a block as
// read, with room for the buffer's growth and for a block whose line feeds
// all become CR LF.
std::size_t MemoryBound(const WalkLimits &limits) {
  const std::size_t held =
      std::max(limits.window_max + limits.line_max, limits.test_bytes);
  return 2 * (held + 2 * limits.block_size) + limits.block_size + 64;
}

const std::size_t kBlockSizes[] = {1,   7,    40,   64,    100,
                                   333, 1024, 4096, 65536, 1 << 20};

void ExpectSameAsWholeText(const char *name, const std::string &text,
                           const WalkLimits &base, std::size_t min_sessions) {
  const std::vector<std::string> whole = WalkWholeText(text);
  ASSERT_GE(whole.size(), min_sessions) << name;
  for (const std::size_t block : kBlockSizes) {
    WalkLimits limits = base;
    limits.block_size = block;
    WalkStats stats;
    const std::vector<std::string> blocked = WalkInBlocks(text, limits, &stats);
    EXPECT_EQ(blocked, whole) << name << ", blocks of " << block
                              << " bytes, margin " << limits.settle_margin;
    EXPECT_LE(stats.peak_buffer, MemoryBound(limits))
        << name << ", blocks of " << block << " bytes";
  }
}

TEST(BlockedWalk, ListsWhatTheWholeTextWalkLists) {
  const std::string sample = SampleLog();
  std::string barren = sample;
  // Busy lines only, far longer than the small limits' largest window.
  for (int i = 0; barren.size() < sample.size() + 100 * 1024; ++i) {
    const char minute[2] = {char('0' + i % 10), '\0'};
    barren.append("09.01 08:0").append(minute);
    barren.append(":03 Dial: 2:5020/1 (555-0100) |\r\nBUSY\r\n");
  }
  barren += sample;
  // End lines whose numbers stand on an unstamped line of their own, and
  // sessions without a "Remote " line, which take the next session's.
  std::string numbers_below = sample;
  for (std::size_t at = 0;
       (at = numbers_below.find("session: ", at)) != std::string::npos;) {
    numbers_below.replace(at, 9, "session:\r\n");
  }
  std::string no_remote = sample;
  std::size_t remote_line = 0;
  for (std::size_t at = 0;
       (at = no_remote.find("Remote system:", at)) != std::string::npos; ++at) {
    if (++remote_line % 7 == 3) no_remote.replace(at, 6, "Peer  ");
  }
  // Runs of NULs and of empty lines between entries, the line ends LF
  // alone: the blocks are converted in words of line feeds.
  std::string runs = GenerateLog(LogKind::kRealistic, 96 * 1024, 5);
  for (std::size_t at = 0, i = 0;
       (at = runs.find("\r\n", at)) != std::string::npos; ++i) {
    runs.erase(at, 1);
    if (i % 40 == 7) runs.insert(at, std::string(i % 300, '\0'));
    if (i % 40 == 19) runs.insert(at, std::string(i % 500, '\n'));
    at += 1;
  }
  std::string long_line = sample;
  long_line.insert(long_line.find("08.01 10:05"),
                   "08.01 10:00:00 " + std::string(20000, 'x') + "\r\n");
  const struct {
    const char *name;
    std::string text;
    std::size_t min_sessions;
    std::size_t margin_step;  // the small limits' margins tried
  } cases[] = {
      {"sample log", sample, 29, 7},
      {"realistic, seed 1", GenerateLog(LogKind::kRealistic, 256 * 1024, 1),
       200, 100},
      {"realistic, seed 2", GenerateLog(LogKind::kRealistic, 256 * 1024, 2),
       200, 100},
      {"a stretch with no session", barren, 58, 100},
      {"a line longer than the small line limit", long_line, 29, 7},
      {"no final line feed", sample.substr(0, sample.size() - 2), 29, 7},
      {"runs of NULs and empty lines", runs, 150, 100},
      {"end numbers on the next line", numbers_below, 29, 7},
      {"sessions without a Remote line", no_remote, 29, 7},
  };
  for (const auto &c : cases) {
    ExpectSameAsWholeText(c.name, c.text, WalkLimits{}, c.min_sessions);
    // Windows of many sizes end in many places: next to an end line, too.
    for (std::size_t margin = 16; margin < 400; margin += c.margin_step) {
      WalkLimits limits = SmallLimits();
      limits.settle_margin = margin;
      ExpectSameAsWholeText(c.name, c.text, limits, c.min_sessions);
    }
  }
}

// Each version of the block scan does what the byte at a time one does:
// the same NULs replaced, the same verdict on the line ends, at every
// offset of a vector step and of a word.
TEST(BlockScan, EveryVersionJudgesAsTheByteAtATimeOne) {
  std::vector<std::string> blocks = {"",
                                     "\n",
                                     "\r\n",
                                     "a\r\n",
                                     "\r\r\n",
                                     "\r",
                                     std::string(1, '\0'),
                                     std::string("\r\0", 2)};
  // One fault, or none, at every place of a long CR LF text.
  const std::string lines = [] {
    std::string text;
    while (text.size() < 300)
      text += "09.01 08:00:0" + std::to_string(text.size() % 10) + " x\r\n";
    return text;
  }();
  blocks.push_back(lines);
  for (std::size_t at = 0; at < lines.size(); ++at) {
    for (const char *fault : {"\n", "\0", "\r"}) {
      std::string text = lines;
      text.insert(at, fault);
      blocks.push_back(text);
    }
  }
  uint32_t state = 7;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    state = state * 1664525u + 1013904223u;
    const std::size_t size = state >> 24;
    for (std::size_t j = 0; j < size; ++j) {
      state = state * 1664525u + 1013904223u;
      const char bytes[] = {'a', 'a', 'a', '\r', '\n', '\0'};
      text += bytes[(state >> 16) % 6];
    }
    blocks.push_back(text);
  }
  for (const std::string &block : blocks) {
    std::string expected = block;
    const kyv_lister::BlockScan want =
        kyv_lister::ScanBlockBytes(expected.data(), expected.size());
    std::vector<kyv_lister::ScanBlockFunction> scans = {kyv_lister::ScanBlock};
    for (auto scan : kyv_lister::BlockScans()) scans.push_back(scan);
    for (auto scan : scans) {
      // At each offset from an aligned start, the block's end too.
      for (std::size_t offset = 0; offset < 16; ++offset) {
        std::vector<char> buffer(offset + block.size() + 1, 'z');
        std::memcpy(buffer.data() + offset, block.data(), block.size());
        const kyv_lister::BlockScan got =
            scan(buffer.data() + offset, block.size());
        ASSERT_EQ(got.nuls, want.nuls) << "block of " << block.size();
        ASSERT_EQ(got.crlf, want.crlf) << "block of " << block.size();
        ASSERT_EQ(std::string(buffer.data() + offset, block.size()), expected);
        ASSERT_EQ(buffer.back(), 'z');
      }
    }
  }
  // The search for a window's last line feed, from every start and end.
  for (const std::string &block : blocks) {
    const char *p = block.data();
    for (std::size_t from = 0; from < std::min<std::size_t>(block.size(), 20);
         ++from) {
      for (std::size_t to = from; to <= block.size(); ++to) {
        const char *want = kyv_lister::FindLastLineFeedBytes(p + from, p + to);
        ASSERT_EQ(kyv_lister::FindLastLineFeed(p + from, p + to), want);
        ASSERT_EQ(kyv_lister::FindLastLineFeedWords(p + from, p + to), want);
      }
    }
  }
  // A word copied whole when converting: one whose line ends are CR LF,
  // with no CR left at its end.
  for (const std::string &block : blocks) {
    for (std::size_t at = 0; at + 8 <= block.size(); ++at) {
      std::string word = block.substr(at, 8);
      if (word.find('\0') != std::string::npos) continue;
      const bool keeps = kyv_lister::WordKeepsItsLineEnds(word.data());
      ASSERT_EQ(keeps, kyv_lister::ScanBlockBytes(word.data(), 8).crlf &&
                           word[7] != '\r')
          << "at " << at;
    }
  }
  // The reference itself, on cases checked by hand.
  const struct {
    std::string text;
    std::size_t nuls;
    bool crlf;
  } cases[] = {{"a\r\nb\r\n", 0, true}, {"\nb\r\n", 0, false},
               {"a\r\r\n", 0, false},   {std::string("\r\n\0", 3), 1, false},
               {"a\rb\r\n", 0, true},   {"a\n", 0, false}};
  const std::string text = "ab\ncd\n";
  EXPECT_EQ(kyv_lister::FindLastLineFeedBytes(text.data(), text.data() + 6),
            text.data() + 5);
  EXPECT_EQ(kyv_lister::FindLastLineFeedBytes(text.data(), text.data() + 5),
            text.data() + 2);
  EXPECT_EQ(kyv_lister::FindLastLineFeedBytes(text.data(), text.data() + 2),
            nullptr);
  for (auto c : cases) {
    const kyv_lister::BlockScan got =
        kyv_lister::ScanBlockBytes(c.text.data(), c.text.size());
    EXPECT_EQ(got.nuls, c.nuls);
    EXPECT_EQ(got.crlf, c.crlf);
  }
}

TEST(BlockedWalk, ReadsNulBytesAsLineFeeds) {
  const std::string sample = SampleLog();
  const std::size_t sessions = WalkWholeText(sample).size();
  std::string text = sample;
  // A run of NULs where a crash left them, before a stamped line, and a
  // single one inside a line that holds no session field.
  text.insert(text.find("09.01 08:04:07"), std::string(300, '\0'));
  text.insert(text.find("Modem initialised") + 5, 1, '\0');
  WalkStats stats;
  const std::vector<std::string> blocked =
      WalkInBlocks(text, SmallLimits(), &stats);
  EXPECT_EQ(blocked, WalkWholeText(text));
  EXPECT_EQ(blocked.size(), sessions);
  EXPECT_EQ(stats.nul_bytes, 301u);
}

TEST(BlockedWalk, StaysBoundedOnAdversarialLogs) {
  const WalkLimits limits;  // the lister's own
  const LogKind kinds[] = {LogKind::kNoRemote, LogKind::kDialWithoutBar,
                           LogKind::kEndWithoutSlash, LogKind::kHugeLine};
  for (const LogKind kind : kinds) {
    const std::string text = GenerateLog(kind, 4 << 20);
    WalkStats stats;
    const std::vector<std::string> listed = WalkInBlocks(text, limits, &stats);
    EXPECT_FALSE(listed.empty()) << kyv_loggen::KindName(kind);
    EXPECT_EQ(stats.bytes_read, text.size()) << kyv_loggen::KindName(kind);
    EXPECT_LE(stats.peak_buffer, MemoryBound(limits))
        << kyv_loggen::KindName(kind);
  }
}

TEST(BlockedWalk, CutsLinesLongerThanTheLimit) {
  WalkLimits limits = SmallLimits();
  limits.block_size = 1000;
  const std::string sample = SampleLog();
  std::string text = sample;
  text.insert(text.find("08.01 10:05"),
              "08.01 10:00:00 " + std::string(50000, 'y') + "\r\n");
  WalkStats stats;
  EXPECT_EQ(WalkInBlocks(text, limits, &stats), WalkWholeText(sample));
  EXPECT_EQ(stats.lines_cut, 1u);
  EXPECT_LE(stats.peak_buffer, MemoryBound(limits));
}

// Line ends as a copy to another system leaves them: LF alone, or CR CR LF
// after converting twice.
std::string WithLineEnds(const std::string &text, const char *line_end) {
  std::string converted;
  std::size_t from = 0;
  for (std::size_t lf; (lf = text.find("\r\n", from)) != std::string::npos;
       from = lf + 2) {
    converted.append(text, from, lf - from).append(line_end);
  }
  return converted.append(text, from, std::string::npos);
}

TEST(BlockedWalk, ListsConvertedLineEndsAsTheOriginal) {
  const std::string sample = SampleLog();
  const std::string realistic = GenerateLog(LogKind::kRealistic, 128 * 1024, 3);
  for (const std::string *original : {&sample, &realistic}) {
    const std::vector<std::string> listed = WalkWholeText(*original);
    std::string mixed = WithLineEnds(*original, "\n");
    // Some lines of each kind in one file, and a lone CR inside a line.
    mixed.replace(mixed.find('\n'), 1, "\r\r\r\n");
    mixed.insert(mixed.find("Modem initialised") + 5, 1, '\r');
    const struct {
      const char *name;
      std::string text;
    } cases[] = {
        {"LF alone", WithLineEnds(*original, "\n")},
        {"CR CR LF", WithLineEnds(*original, "\r\r\n")},
        {"mixed", mixed},
    };
    for (const auto &c : cases) {
      for (const std::size_t block : {std::size_t{1}, std::size_t{2},
                                      std::size_t{333}, std::size_t{1} << 20}) {
        WalkLimits limits = SmallLimits();
        limits.block_size = block;
        WalkStats stats;
        EXPECT_EQ(WalkInBlocks(c.text, limits, &stats), listed)
            << c.name << ", blocks of " << block;
      }
    }
  }
}

// A source whose first read gives the first `first` bytes, and each later
// one as many as asked: a block ends at that byte.
class CutSource : public MemorySource {
 public:
  CutSource(const std::string &text, std::size_t first)
      : MemorySource(text), first_(first) {}
  bool Read(char *buffer, std::size_t size, std::size_t *count) override {
    const std::size_t ask = first_ != 0 ? std::min(size, first_) : size;
    first_ = 0;
    return MemorySource::Read(buffer, ask, count);
  }

 private:
  std::size_t first_;
};

// Converted logs list what the whole text lists wherever their blocks end:
// the conversion's vector steps, its CRs held over a block's end, and the
// walk's change between blocks read as they are and blocks converted.
TEST(BlockedWalk, ListsConvertedLogsAsTheWholeTextWhereverABlockEnds) {
  const std::string sample = SampleLog();
  // Some 6 KiB of whole lines, so that every byte can end a block.
  const std::string part = sample.substr(0, sample.find("\r\n", 6000) + 2);
  // Line ends of every kind, and lone CRs inside lines.
  std::string mixed;
  std::size_t line = 0;
  for (std::size_t from = 0, at;
       (at = part.find("\r\n", from)) != std::string::npos;
       from = at + 2, ++line) {
    std::string text = part.substr(from, at - from);
    if (line % 4 == 1 && text.size() > 20) text.insert(20, 1, '\r');
    const char *ends[] = {"\n", "\r\n", "\n", "\r\r\n"};
    mixed.append(text).append(ends[line % 4]);
  }
  // CR LF, then LF alone, then CR LF again.
  const std::size_t third = part.find("\r\n", part.size() / 3) + 2;
  const std::size_t two_thirds = part.find("\r\n", 2 * part.size() / 3) + 2;
  const std::string stretches =
      part.substr(0, third) +
      WithLineEnds(part.substr(third, two_thirds - third), "\n") +
      part.substr(two_thirds);
  const struct {
    const char *name;
    std::string text;
    std::size_t min_sessions;
  } cases[] = {
      {"LF alone", WithLineEnds(part, "\n"), 14},
      {"mixed line ends and lone CRs", mixed, 5},
      {"CR LF, LF alone, CR LF", stretches, 14},
      {"one-character lines", GenerateLog(LogKind::kOneCharLines, 12000, 2), 3},
  };
  for (const auto &c : cases) {
    const std::vector<std::string> whole = WalkWholeText(c.text);
    ASSERT_GE(whole.size(), c.min_sessions) << c.name;
    for (std::size_t cut = 1; cut <= c.text.size(); ++cut) {
      WalkLimits limits = SmallLimits();
      // Blocks of three sizes after the first, so that later blocks end in
      // as many places.
      limits.block_size = std::size_t{1} << (8 + cut % 3 * 2);
      CutSource source(c.text, cut);
      std::vector<std::string> listed;
      WalkStats stats;
      EXPECT_EQ(
          kyv_lister::WalkLog(
              source, kyv_test::Plugin().GetItem, kyv_test::Plugin().TestBlock,
              limits,
              [&](const SessionRecord &r) { listed.push_back(Describe(r)); },
              &stats),
          WalkStatus::kDone);
      ASSERT_EQ(listed, whole) << c.name << ", first block of " << cut;
    }
  }
}

// A log that is still being written: whatever byte it has got to, it lists
// a prefix of what the whole log lists, and holds back the last line while
// it has no line feed.
TEST(BlockedWalk, ListsAPrefixOfTheWholeListingForAnyPrefix) {
  const std::string sample = SampleLog();
  const std::string realistic = GenerateLog(LogKind::kRealistic, 64 * 1024, 4);
  const struct {
    const char *name;
    const std::string &text;
    std::size_t step;  // every step-th cut, and every cut in end lines
  } cases[] = {{"sample log", sample, 1}, {"realistic", realistic, 31}};
  for (const auto &c : cases) {
    WalkStats stats;
    const std::vector<std::string> whole =
        WalkInBlocks(c.text, WalkLimits{}, &stats);
    ASSERT_EQ(whole, WalkWholeText(c.text)) << c.name;
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      const std::size_t line = c.text.rfind('\n', cut == 0 ? 0 : cut - 1);
      const std::size_t line_start = line == std::string::npos ? 0 : line + 1;
      const bool in_end_line =
          line_start + 15 < c.text.size() &&
          c.text.compare(line_start + 15, 17, "End EMSI session:") == 0;
      if (cut % c.step != 0 && !in_end_line) continue;
      const std::string prefix = c.text.substr(0, cut);
      WalkLimits limits = SmallLimits();
      limits.block_size = 1 + cut % 97;
      // TestBlock judges a stamped line only when more text follows it.
      WalkStatus status;
      const std::vector<std::string> listed =
          WalkInBlocks(prefix, limits, &stats, &status);
      ASSERT_LE(listed.size(), whole.size()) << c.name << ", cut at " << cut;
      EXPECT_TRUE(std::equal(listed.begin(), listed.end(), whole.begin()))
          << c.name << ", cut at " << cut;
      if (cut <= c.text.find('\n') + 1) continue;
      EXPECT_EQ(status, WalkStatus::kDone) << c.name << ", cut at " << cut;
      EXPECT_EQ(stats.incomplete, cut - line_start)
          << c.name << ", cut at " << cut;
    }
  }
}

// A log that grows while it is read: each time the walk has listed all it
// could, the source checks that this is all the log so far lists, and the
// next piece arrives.
class GrowingSource : public kyv_lister::ByteSource {
 public:
  GrowingSource(const std::string &text, std::size_t piece,
                const std::vector<std::string> &listed)
      : text_(text), piece_(piece), listed_(listed) {}
  bool Read(char *buffer, std::size_t size, std::size_t *count) override {
    *count = std::min(size, visible_ - at_);
    std::memcpy(buffer, text_.data() + at_, *count);
    at_ += *count;
    return true;
  }
  kyv_lister::SourceEnd AtEnd() override {
    if (listed_ != WalkWholeText(text_.substr(0, visible_))) ++late_;
    if (visible_ == text_.size()) return kyv_lister::SourceEnd::kEnd;
    ++growths_;
    visible_ = std::min(visible_ + piece_, text_.size());
    return kyv_lister::SourceEnd::kGrown;
  }
  std::size_t growths() const { return growths_; }
  std::size_t late() const { return late_; }

 private:
  const std::string &text_;
  const std::size_t piece_;
  const std::vector<std::string> &listed_;
  std::size_t visible_ = 0;
  std::size_t at_ = 0;
  std::size_t growths_ = 0;
  std::size_t late_ = 0;
};

TEST(BlockedWalk, ListsEachSessionOnceItsEndLineIsWholeAsTheLogGrows) {
  const std::string sample = SampleLog();
  const std::vector<std::string> whole = WalkWholeText(sample);
  for (const std::size_t piece :
       {std::size_t{7}, std::size_t{50}, std::size_t{700}, std::size_t{5000}}) {
    std::vector<std::string> listed;
    GrowingSource source(sample, piece, listed);
    WalkStats stats;
    const WalkStatus status = kyv_lister::WalkLog(
        source, kyv_test::Plugin().GetItem, kyv_test::Plugin().TestBlock,
        SmallLimits(),
        [&](const SessionRecord &r) { listed.push_back(Describe(r)); }, &stats);
    EXPECT_EQ(status, WalkStatus::kDone) << "pieces of " << piece;
    EXPECT_EQ(listed, whole) << "pieces of " << piece;
    EXPECT_GE(source.growths(), sample.size() / piece);
    EXPECT_EQ(source.late(), 0u) << "pieces of " << piece;
  }
}

// A log whose source ends in the given way.
class EndingSource : public MemorySource {
 public:
  EndingSource(const std::string &text, kyv_lister::SourceEnd end)
      : MemorySource(text), end_(end) {}
  kyv_lister::SourceEnd AtEnd() override { return end_; }

 private:
  kyv_lister::SourceEnd end_;
};

// A source that asks the walk to stop from the first session on.
class StoppingSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  bool StopRequested() const override { return true; }
};

const char *KYV_CALL AnswersItsOwnStart(const char *text, SessionRecord *) {
  return text;
}

TEST(BlockedWalk, ReportsWhatStopsIt) {
  const std::string empty;
  const std::string words = "not a log\nat all\n";
  const std::string sample = SampleLog();
  const WalkLimits limits;
  const auto walk = [&](kyv_lister::ByteSource &source,
                        kyv_lister::GetItemFunction get_item) {
    WalkStats stats;
    return kyv_lister::WalkLog(
        source, get_item, kyv_test::Plugin().TestBlock, limits,
        [](const SessionRecord &) {}, &stats);
  };
  MemorySource empty_source(empty), words_source(words), sample_source(sample);
  FailingSource failing;
  EXPECT_EQ(walk(empty_source, kyv_test::Plugin().GetItem), WalkStatus::kEmpty);
  EXPECT_EQ(walk(words_source, kyv_test::Plugin().GetItem),
            WalkStatus::kNotALog);
  EXPECT_EQ(walk(failing, kyv_test::Plugin().GetItem), WalkStatus::kReadError);
  EXPECT_EQ(walk(sample_source, AnswersItsOwnStart), WalkStatus::kBadPosition);
  const kyv_lister::SourceEnd ends[] = {kyv_lister::SourceEnd::kChanged,
                                        kyv_lister::SourceEnd::kRestarted};
  const WalkStatus statuses[] = {WalkStatus::kChanged, WalkStatus::kRestarted};
  for (int i = 0; i < 2; ++i) {
    EndingSource ending(sample, ends[i]);
    EXPECT_EQ(walk(ending, kyv_test::Plugin().GetItem), statuses[i]);
    EndingSource empty_ending(empty, ends[i]);
    EXPECT_EQ(walk(empty_ending, kyv_test::Plugin().GetItem), statuses[i]);
  }
  StoppingSource stopping(sample);
  EXPECT_EQ(walk(stopping, kyv_test::Plugin().GetItem), WalkStatus::kStopped);
}

}  // namespace
