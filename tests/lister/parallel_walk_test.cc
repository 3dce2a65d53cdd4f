// The walk in ranges on several threads against the one walk of the whole
// log: the same sessions for every place a range may start, and the same
// listing, byte for byte, for every kind of log, mode, thread count and
// block size.
#include "lister/reading/parallel_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lister/command/run.h"
#include "loggen/log_generator.h"
#include "records.h"
#include "support/memory_source.h"
#include "support/test_support.h"

namespace {

using kyv_lister::RangeOpener;
using kyv_lister::WalkLimits;
using kyv_lister::WalkStats;
using kyv_lister::WalkStatus;
using kyv_lister::YearPlacer;
using kyv_loggen::GenerateLog;
using kyv_loggen::LogKind;

// The bytes of a text in memory from an offset on.
class MemoryRange : public kyv_lister::ByteSource {
 public:
  MemoryRange(const std::string &text, uint64_t offset)
      : text_(text),
        at_(std::size_t(std::min<uint64_t>(offset, text.size()))) {}
  bool Read(char *buffer, std::size_t size, std::size_t *count) override {
    *count = std::min(size, std::size_t(text_.size() - at_));
    std::copy_n(text_.data() + at_, *count, buffer);
    at_ += *count;
    return true;
  }

 private:
  const std::string &text_;
  std::size_t at_;
};

RangeOpener InMemory(const std::string &text) {
  return [&text](uint64_t offset) {
    return std::make_unique<MemoryRange>(text, offset);
  };
}

// Every field of each held session, in its year, one line each.
std::vector<std::string> Placed(YearPlacer &placer) {
  kyv_lister::LogYears years;
  placer.Arrange({kyv_lister::AnchorKind::kEndDate, 1798675199}, &years);
  std::vector<std::string> lines;
  placer.Emit([&](const kyv_lister::Session &s) {
    char text[160];
    std::snprintf(text, sizeof text, "%d %lld %ld %ld %c %ld %ld/%ld ",
                  int(s.has_start), static_cast<long long>(s.start),
                  long(s.offset), long(s.duration), s.direction, long(s.speed),
                  long(s.end_first), long(s.end_second));
    lines.push_back(text + std::string(s.remote_name()));
    return true;
  });
  return lines;
}

struct Walked {
  bool split = false;
  std::vector<std::string> sessions;
  WalkStats stats;
  uint64_t end = 0;
};

kyv_lister::LibraryClock &Clock() {
  static kyv_lister::LibraryClock clock(kyv_test::Plugin().GetDateTime,
                                        int64_t(std::time(nullptr)));
  return clock;
}

// The one walk of the whole text, its sessions placed.
Walked WalkWhole(const std::string &text, const WalkLimits &limits) {
  kyv_lister::MemorySource source(text);
  YearPlacer placer(&Clock());
  Walked walked;
  walked.split = true;
  EXPECT_EQ(kyv_lister::WalkLog(
                source, kyv_test::Plugin().GetItem,
                kyv_test::Plugin().TestBlock, limits,
                [&](const SessionRecord &r) { placer.Hold(r); }, &walked.stats),
            WalkStatus::kDone);
  walked.sessions = Placed(placer);
  return walked;
}

Walked WalkSplit(const std::string &text, const std::vector<uint64_t> &starts,
                 const WalkLimits &limits) {
  YearPlacer placer(&Clock());
  Walked walked;
  WalkStatus status = WalkStatus::kReadError;
  walked.split = kyv_lister::WalkInRanges(
      InMemory(text), starts, kyv_test::Plugin().GetItem,
      kyv_test::Plugin().TestBlock, limits, &placer, &walked.stats, &status,
      &walked.end);
  if (walked.split) {
    EXPECT_EQ(status, WalkStatus::kDone);
  } else {
    EXPECT_EQ(placer.held(), 0u);
  }
  walked.sessions = Placed(placer);
  return walked;
}

// Where each line of the text begins, but the first.
std::vector<uint64_t> LineStarts(const std::string &text) {
  std::vector<uint64_t> starts;
  for (std::size_t lf = text.find('\n'); lf != std::string::npos;
       lf = text.find('\n', lf + 1)) {
    if (lf + 1 < text.size()) starts.push_back(lf + 1);
  }
  return starts;
}

std::string SampleLog() {
  const std::string text =
      kyv_test::ReadFile(kyv_host::ExecutableDir() + "sample.log");
  EXPECT_NE(text, "(missing)") << "sample.log beside the test";
  return text;
}

WalkLimits SmallLimits() {
  WalkLimits limits;
  limits.window_min = 64;
  limits.window_max = 32 * 1024;
  limits.settle_margin = 128;
  limits.line_max = 4096;
  limits.test_bytes = 4096;
  limits.block_size = 4096;
  return limits;
}

// The logs the mail program writes, CR LF throughout, small enough to be
// cut at each of their lines.
struct NamedLog {
  const char *name;
  std::string text;
};
std::vector<NamedLog> CrLfLogs() {
  std::vector<NamedLog> logs = {{"sample", SampleLog()}};
  for (const LogKind kind :
       {LogKind::kRealistic, LogKind::kNoRemote, LogKind::kDialWithoutBar,
        LogKind::kEndWithoutSlash}) {
    logs.push_back({kyv_loggen::KindName(kind), GenerateLog(kind, 12000)});
  }
  return logs;
}

// A log's line ends made LF alone.
std::string LfAlone(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// Every third line end made LF alone, every fifth CR CR LF.
std::string MixedLineEnds(const std::string &text) {
  std::string mixed;
  std::size_t line = 0;
  for (const char c : LfAlone(text)) {
    if (c == '\n') {
      ++line;
      if (line % 3 != 0) mixed += '\r';
      if (line % 5 == 0) mixed += '\r';
    }
    mixed += c;
  }
  return mixed;
}

// Now and then a NUL for a line's line end, and runs of NULs after lines.
std::string WithNuls(std::string text) {
  for (std::size_t at = 700; at < text.size(); at += 1900) {
    const std::size_t lf = text.find('\n', at);
    if (lf == std::string::npos) break;
    text.insert(lf + 1, at % 2 == 0 ? 40 : 1, '\0');
    text[lf] = '\0';
  }
  return text;
}

// Logs whose line ends the walk converts: LF alone, mixed with CR LF and
// CR CR LF, NUL bytes and runs of them, lines of one character, and a last
// line that ends in CRs. Small enough to be cut at each of their lines.
std::vector<NamedLog> ConvertedLogs() {
  const std::string log = GenerateLog(LogKind::kRealistic, 12000);
  return {{"LF line ends", LfAlone(log)},
          {"LF line ends and an open last line ending in CRs",
           LfAlone(log) + "12/30 23:59:59 Dial: 12\r\r"},
          {"mixed line ends", MixedLineEnds(log)},
          {"NUL bytes", WithNuls(log)},
          {"empty lines", GenerateLog(LogKind::kEmptyLines, 12000)},
          {"one-character lines with LF",
           LfAlone(GenerateLog(LogKind::kOneCharLines, 12000))}};
}

// The logs as the mail program writes them and those the walk converts.
std::vector<NamedLog> EveryKindOfLog() {
  std::vector<NamedLog> logs = CrLfLogs();
  for (NamedLog &log : ConvertedLogs()) logs.push_back(std::move(log));
  return logs;
}

TEST(ParallelWalk, ARangeStartingAtAnyLineGivesTheWholeWalk) {
  for (const NamedLog &log : EveryKindOfLog()) {
    for (const WalkLimits &limits : {WalkLimits{}, SmallLimits()}) {
      const Walked whole = WalkWhole(log.text, limits);
      ASSERT_GE(whole.sessions.size(), 5u) << log.name;
      for (const uint64_t cut : LineStarts(log.text)) {
        const Walked split = WalkSplit(log.text, {0, cut}, limits);
        ASSERT_TRUE(split.split) << log.name << ", cut at " << cut;
        ASSERT_EQ(split.sessions, whole.sessions)
            << log.name << ", cut at " << cut;
        EXPECT_EQ(split.stats.bytes_read, whole.stats.bytes_read) << log.name;
        EXPECT_EQ(split.stats.incomplete, whole.stats.incomplete) << log.name;
        EXPECT_EQ(split.stats.tail_lines, whole.stats.tail_lines) << log.name;
        EXPECT_EQ(split.stats.tail_start, whole.stats.tail_start) << log.name;
        EXPECT_EQ(split.end, whole.stats.bytes_read) << log.name;
      }
    }
  }
}

TEST(ParallelWalk, ManyRangesJoinInTheLogsOrder) {
  // Ranges of one line each, of a few, and of more than a session; at most
  // kMostRanges of them (a thread each), the last going on to the end. A
  // converted range keeps its last blocks: small limits keep them small.
  constexpr std::size_t kMostRanges = 256;
  const struct {
    std::vector<NamedLog> logs;
    WalkLimits limits;
    std::vector<std::size_t> every;
  } cases[] = {{CrLfLogs(), WalkLimits{}, {1, 2, 3, 7, 40}},
               {ConvertedLogs(), SmallLimits(), {1, 3, 40}}};
  for (const auto &c : cases) {
    for (const NamedLog &log : c.logs) {
      const Walked whole = WalkWhole(log.text, c.limits);
      const std::vector<uint64_t> lines = LineStarts(log.text);
      for (const std::size_t every : c.every) {
        std::vector<uint64_t> starts{0};
        for (std::size_t i = every - 1;
             i < lines.size() && starts.size() < kMostRanges; i += every) {
          starts.push_back(lines[i]);
        }
        const Walked split = WalkSplit(log.text, starts, c.limits);
        ASSERT_TRUE(split.split) << log.name << ", every " << every;
        EXPECT_EQ(split.sessions, whole.sessions)
            << log.name << ", every " << every;
      }
    }
  }
}

// A GetItem that stops at the line feed after each session the plug-in
// finds: right after the CR, where a converted walk's place has none in the
// log's bytes.
const char *KYV_CALL AtTheLineFeed(const char *text, SessionRecord *record) {
  const char *found = kyv_test::Plugin().GetItem(text, record);
  const char *lf = found != nullptr ? std::strchr(found, '\n') : nullptr;
  return lf != nullptr ? lf : found;
}

TEST(ParallelWalk, LeavesLogsTheRangesCannotJoinToTheWholeWalk) {
  const std::string log = GenerateLog(LogKind::kRealistic, 12000);
  const auto middle = std::size_t(LineStarts(log)[LineStarts(log).size() / 2]);
  std::string long_line = log;
  long_line.insert(middle + 20, 5000, 'x');
  std::string lf_only = log;
  lf_only.erase(std::remove(lf_only.begin(), lf_only.end(), '\r'),
                lf_only.end());
  const struct {
    const char *name;
    std::string text;
  } cases[] = {{"a line the walk cuts", long_line},
               {"not a log", GenerateLog(LogKind::kNotALog, 12000)}};
  for (const auto &c : cases) {
    const std::vector<uint64_t> lines = LineStarts(c.text);
    const Walked split =
        WalkSplit(c.text, {0, lines[lines.size() / 3]}, SmallLimits());
    EXPECT_FALSE(split.split) << c.name;
  }
  // Places between a converted CR and its line feed: refused; in a CR LF
  // log they are the log's own.
  for (const auto &[text, split_ok] :
       {std::pair<const std::string *, bool>{&lf_only, false},
        std::pair{&log, true}}) {
    const std::vector<uint64_t> lines = LineStarts(*text);
    YearPlacer placer(&Clock());
    WalkStats stats;
    WalkStatus status = WalkStatus::kReadError;
    uint64_t end = 0;
    EXPECT_EQ(
        kyv_lister::WalkInRanges(InMemory(*text), {0, lines[lines.size() / 3]},
                                 AtTheLineFeed, kyv_test::Plugin().TestBlock,
                                 SmallLimits(), &placer, &stats, &status, &end),
        split_ok);
  }
}

TEST(ParallelWalk, ChoosesRangesOnlyForLargeLogs) {
  const std::string big =
      GenerateLog(LogKind::kRealistic, 2 * kyv_lister::kLeastRangeBytes + 10);
  const RangeOpener open = InMemory(big);
  EXPECT_EQ(kyv_lister::ChooseRangeStarts(open, big.size(), 1).size(), 1u);
  EXPECT_EQ(kyv_lister::ChooseRangeStarts(open, big.size() / 2, 8).size(), 1u);
  const std::vector<uint64_t> starts =
      kyv_lister::ChooseRangeStarts(open, big.size(), 8);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], 0u);
  // A line that starts a session, at or after the second half's first byte.
  const auto cut = std::size_t(starts[1]);
  EXPECT_GE(cut, big.size() / 2);
  EXPECT_EQ(big[cut - 1], '\n');
  const std::string line = big.substr(cut, big.find('\n', cut) - cut);
  EXPECT_TRUE(line.compare(15, 6, "Dial: ") == 0 ||
              line.compare(15, 15, "Incoming call: ") == 0)
      << line;
}

TEST(ParallelWalk, ReadsAFileInRangesThroughHandlesOfTheirOwn) {
  const std::string log =
      GenerateLog(LogKind::kRealistic, 2 * kyv_lister::kLeastRangeBytes + 10);
  const std::string path = "parallel_walk_test_ranges.log";
  const std::string other = "parallel_walk_test_other.log";
  for (const std::string &name : {path, other}) {
    std::FILE *f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(log.data(), 1, log.size(), f);
    std::fclose(f);
  }
  std::string reason;
  const kyv_lister::FileFacts facts = kyv_lister::LookUpPath(path, &reason);
  const RangeOpener open = kyv_lister::FileRangeOpener(path, facts);
  const std::vector<uint64_t> starts =
      kyv_lister::ChooseRangeStarts(open, facts.size, 2);
  ASSERT_EQ(starts.size(), 2u);
  YearPlacer placer(&Clock());
  WalkStats stats;
  WalkStatus status = WalkStatus::kReadError;
  uint64_t end = 0;
  ASSERT_TRUE(kyv_lister::WalkInRanges(
      open, starts, kyv_test::Plugin().GetItem, kyv_test::Plugin().TestBlock,
      WalkLimits{}, &placer, &stats, &status, &end));
  EXPECT_EQ(Placed(placer), WalkWhole(log, WalkLimits{}).sessions);
  EXPECT_EQ(end, log.size());
  // A path that names another file now is not read in ranges.
  const RangeOpener moved =
      kyv_lister::FileRangeOpener(path, kyv_lister::LookUpPath(other, &reason));
  EXPECT_FALSE(kyv_lister::WalkInRanges(
      moved, starts, kyv_test::Plugin().GetItem, kyv_test::Plugin().TestBlock,
      WalkLimits{}, &placer, &stats, &status, &end));
  std::remove(path.c_str());
  std::remove(other.c_str());
}

// ---- The lister as a whole ----

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunWith(std::vector<std::string> args) {
  args.insert(args.begin(), "quenrix-sessions");
  kyv_test::Captured out, err;
  const int status = kyv_lister::RunLister(args, out.file(), err.file());
  return {status, out.Text(), err.Text()};
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The run's outputs: the listing, the messages, and the file it writes
// (a history: as its listing shows it).
std::string Outputs(std::vector<std::string> args, const std::string &log,
                    const std::string &file, bool history) {
  std::remove(file.c_str());
  args.push_back(log);
  const Outcome outcome = RunWith(args);
  std::string outputs = "status " + std::to_string(outcome.status) +
                        "\nout:\n" + outcome.out + "err:\n" + outcome.err;
  if (history) {
    const Outcome read = RunWith({"--db", file, "--csv"});
    outputs += "history:\n" + read.out + read.err;
  } else if (!file.empty()) {
    // The report's moment is the run's own.
    std::string text = kyv_test::ReadFile(file);
    const std::size_t made = text.find("id=\"made\">Made ");
    if (made != std::string::npos) {
      text.erase(made, text.find(" from ", made) - made);
    }
    outputs += "file:\n" + text;
  }
  return outputs;
}

// Where two outputs part: the line of each there, or empty when they are
// the same (a listing is too long to show whole).
std::string Difference(const std::string &got, const std::string &want) {
  if (got == want) return "";
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first -
      got.begin());
  const auto line = [at](const std::string &text) {
    const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return text.substr(from, text.find('\n', at) - from);
  };
  return "at byte " + std::to_string(at) + ": got \"" + line(got) +
         "\", want \"" + line(want) + "\"";
}

TEST(ParallelWalk, ListsByteForByteWhatOneThreadLists) {
  // Three ranges' worth: large enough to be split.
  const std::size_t size = 3 * kyv_lister::kLeastRangeBytes + 1000;
  const std::string log_path = "parallel_walk_test.log";
  const std::string html = "parallel_walk_test.html";
  const std::string db = "parallel_walk_test.db";
  const std::string metrics = "parallel_walk_test.prom";
  struct Mode {
    std::vector<std::string> args;
    std::string file;
    bool realistic_only = false;
  };
  const std::vector<Mode> modes = {
      {{}, ""},
      {{"--csv"}, ""},
      {{"--json"}, ""},
      {{"--by", "day"}, ""},
      {{"--by", "remote"}, ""},
      {{"--html", html}, html},
      {{"--db", db}, db},
      // The reports of a log as a whole, the filters and the log's clock.
      {{"--by", "month", "--json"}, "", true},
      {{"--by", "hour", "--local"}, "", true},
      {{"--links"}, "", true},
      {{"--metrics", metrics, "--csv"}, metrics, true},
      {{"--alert", "silent:30d", "--alert", "online-day:1h"}, "", true},
      {{"--since", "2023-06", "--until", "2025-02-10", "--direction", "in"},
       "",
       true},
      {{"--local", "--csv"}, "", true},
  };
  // The kinds as generated, and logs of the walk's conversions.
  std::vector<NamedLog> logs;
  for (const LogKind kind :
       {LogKind::kRealistic, LogKind::kNoRemote, LogKind::kDialWithoutBar,
        LogKind::kEndWithoutSlash, LogKind::kHugeLine, LogKind::kNotALog,
        LogKind::kEmptyLines, LogKind::kOneCharLines}) {
    logs.push_back({kyv_loggen::KindName(kind), GenerateLog(kind, size)});
  }
  const std::string realistic_log = logs.front().text;
  const std::string one_char_log = logs.back().text;
  logs.push_back({"LF alone", LfAlone(realistic_log)});
  logs.push_back(
      {"mixed line ends and NULs", WithNuls(MixedLineEnds(realistic_log))});
  logs.push_back({"one-character lines with LF", LfAlone(one_char_log)});
  for (const NamedLog &log : logs) {
    WriteFile(log_path, log.text);
    const bool realistic = &log == &logs.front();
    for (const Mode &mode : modes) {
      if (!realistic && (mode.realistic_only ||
                         (mode.args.size() > 1 && mode.args[0] != "--csv"))) {
        continue;
      }
      std::vector<std::string> one = mode.args;
      one.insert(one.end(), {"--threads", "1"});
      const bool history = !mode.args.empty() && mode.args[0] == "--db";
      const std::string expected = Outputs(one, log_path, mode.file, history);
      // Small blocks are slow to read: for the plain listing alone.
      // Every core: no --threads.
      std::vector<std::vector<std::string>> others = {{"--threads", "3"}, {}};
      if (realistic && !mode.realistic_only) {
        others.insert(others.end(),
                      {{"--threads", "2"},
                       {"--threads", "7"},
                       {"--threads", "16"},
                       {"--threads", "3", "--block-size", "4096"}});
      }
      if (realistic && mode.args.empty())
        others.push_back({"--block-size", "100"});
      for (const std::vector<std::string> &other : others) {
        std::vector<std::string> args = mode.args;
        args.insert(args.end(), other.begin(), other.end());
        EXPECT_EQ(
            Difference(Outputs(args, log_path, mode.file, history), expected),
            "")
            << log.name << " " << ::testing::PrintToString(args);
      }
    }
  }
  std::remove(log_path.c_str());
  std::remove(html.c_str());
  std::remove(db.c_str());
  std::remove(metrics.c_str());
}

TEST(ParallelWalk, SeveralLogsListByteForByteWhatOneThreadLists) {
  // Rotated copies that overlap, given newest first, among an empty file, a
  // missing one, a file that is not a log and one given twice; the newest
  // is still being written.
  const std::string text = GenerateLog(LogKind::kRealistic, 3u << 20);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    lines.push_back(text.substr(at, lf + 1 - at));
    at = lf + 1;
  }
  constexpr std::size_t kCopies = 5;
  std::vector<std::string> logs;
  for (std::size_t k = 0; k < kCopies; ++k) {
    const std::size_t from = lines.size() * k / kCopies;
    const std::size_t to =
        std::min(lines.size(), lines.size() * (k + 1) / kCopies + 200);
    std::string copy;
    for (std::size_t i = from; i < to; ++i) copy += lines[i];
    // The newest ends inside its last line.
    if (k + 1 == kCopies) copy.resize(copy.size() - 5);
    logs.insert(logs.begin(), "several_test.log." + std::to_string(k));
    WriteFile(logs.front(), copy);
  }
  WriteFile("several_test.empty", "");
  WriteFile("several_test.text", std::string(2000, 'x') + "\r\n");
  const std::vector<std::vector<std::string>> runs = {
      logs,
      {logs[0], "several_test.empty", logs[1], "several_test.missing", logs[2],
       "several_test.text", logs[3], logs[3], logs[4]},
  };
  const std::string db = "several_test.db";
  const std::vector<std::vector<std::string>> modes = {
      {},          {"--csv"},    {"--by", "day"},
      {"--links"}, {"--db", db}, {"--db", db, "--reread"}};
  for (const std::vector<std::string> &run : runs) {
    for (const std::vector<std::string> &mode : modes) {
      const bool history = mode.size() > 1 && mode[0] == "--db";
      const auto outputs = [&](const std::vector<std::string> &threads) {
        std::vector<std::string> args = mode;
        args.insert(args.end(), threads.begin(), threads.end());
        args.insert(args.end(), run.begin(), run.end() - 1);
        return Outputs(args, run.back(), history ? db : "", history);
      };
      const std::string expected = outputs({"--threads", "1"});
      for (const std::vector<std::string> &threads :
           std::vector<std::vector<std::string>>{
               {"--threads", "2"}, {"--threads", "3"}, {}}) {
        EXPECT_EQ(Difference(outputs(threads), expected), "")
            << run.size() << " logs " << ::testing::PrintToString(mode)
            << ::testing::PrintToString(threads);
      }
    }
  }
  for (const std::string &log : logs) std::remove(log.c_str());
  std::remove("several_test.empty");
  std::remove("several_test.text");
  std::remove(db.c_str());
}

}  // namespace
