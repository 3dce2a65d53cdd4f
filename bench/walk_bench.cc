// How the host's walk over a log costs against a bare line count of the same
// bytes, and how its cost per byte holds from 1 to 64 MiB, worst cases
// included. The library is loaded from beside this program, as a host does.
//
// The baselines are timed in the same rounds as the walk, in turn with it
// (paired_rounds.h). Counters: x_line_count is the median over the rounds of
// the walk's time over the time memchr takes to count the lines of the same
// buffer, x_memchr over one memchr pass over it, x_realistic the walk's time
// per byte over the same walk's on the realistic log of that size; each
// x_..._best is the walk's best round over the baseline's best.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "baselines.h"
#include "host/plugin_host.h"
#include "lister/reading/line_ends.h"
#include "loggen/log_generator.h"
#include "paired_rounds.h"
#include "support/memory_source.h"

namespace {

using kyv_bench::CountLines;
using kyv_bench::OnePass;
using kyv_lister::MemorySource;
using kyv_loggen::LogKind;

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

const kyv_host::PluginApi &Api() {
  return kyv_host::PluginBesideProgramOrExit("kyv_bench");
}

// Each buffer is made once and shared by every benchmark that reads it.
const std::string &Log(LogKind kind, std::size_t mib) {
  static std::map<std::pair<LogKind, std::size_t>, std::string> logs;
  auto it = logs.find({kind, mib});
  if (it == logs.end()) {
    it = logs.emplace(std::make_pair(kind, mib),
                      kyv_loggen::GenerateLog(kind, mib * kMebibyte))
             .first;
  }
  return it->second;
}

// The line ends a copy to another system leaves in a log.
enum class LineEnds { kLfAlone, kMixed };

const char *LineEndsName(LineEnds ends) {
  return ends == LineEnds::kLfAlone ? "LF alone" : "every other line LF";
}

// The realistic log of that size with its CR LF line ends changed so.
const std::string &ConvertedLog(LineEnds ends, std::size_t mib) {
  static std::map<std::pair<LineEnds, std::size_t>, std::string> logs;
  auto it = logs.find({ends, mib});
  if (it != logs.end()) return it->second;
  const std::string &original = Log(LogKind::kRealistic, mib);
  std::string log;
  bool lf_alone = true;
  for (std::size_t from = 0;;) {
    const std::size_t cr = original.find("\r\n", from);
    if (cr == std::string::npos) {
      log.append(original, from);
      break;
    }
    log.append(original, from, cr - from);
    if (ends == LineEnds::kMixed && !lf_alone) log += '\r';
    log += '\n';
    lf_alone = !lf_alone;
    from = cr + 2;
  }
  return logs.emplace(std::make_pair(ends, mib), std::move(log)).first->second;
}

// The lister's walk, reading the buffer as it reads a file.
std::size_t ListerWalk(const std::string &text) {
  MemorySource source(text);
  std::size_t sessions = 0;
  kyv_lister::WalkStats stats;
  kyv_lister::WalkLog(
      source, Api().GetItem, Api().TestBlock, kyv_lister::WalkLimits{},
      [&](const SessionRecord &) { ++sessions; }, &stats);
  return sessions;
}

std::size_t WholeTextWalk(const std::string &text) {
  return kyv_bench::WholeTextWalk(Api(), text);
}

// The baselines a benchmark is timed against, in the same rounds.
enum Against : unsigned {
  kLineCount = 1,  // CountLines over the same buffer: x_line_count
  kOnePass = 2,    // OnePass over it: x_memchr
  kRealistic = 4,  // the same task over the realistic log: x_realistic
};

// Runs fn over text, and each baseline it is against, in turn in each round
// of the benchmark loop; the loop's time is fn's. Each ratio is the median
// over the rounds of fn's time over the baseline's in the same round (with
// _min and _max, the range over the rounds), and x_..._best fn's best over
// the baseline's best. x_realistic compares times per byte with fn over
// realistic (when not null). fn answers how many things it found (lines,
// sessions), shown as `found`.
template <typename Fn>
void MeasureText(benchmark::State &state, const std::string &text,
                 const std::string *realistic, Fn fn, unsigned against) {
  std::size_t found = fn(text);
  std::vector<kyv_bench::PairedRounds::Task> tasks = {[&] {
    found = fn(text);
    return found;
  }};
  struct Ratio {
    const char *name;
    std::size_t task;
    double bytes;  // the baseline's over fn's, for a ratio per byte
  };
  std::vector<Ratio> ratios;
  const auto add = [&](const char *name, double bytes,
                       kyv_bench::PairedRounds::Task task) {
    ratios.push_back({name, tasks.size(), bytes});
    tasks.push_back(std::move(task));
  };
  if (against & kLineCount)
    add("x_line_count", 1, [&] { return CountLines(text); });
  if (against & kOnePass) add("x_memchr", 1, [&] { return OnePass(text); });
  if ((against & kRealistic) && realistic != nullptr) {
    add("x_realistic", double(realistic->size()) / double(text.size()),
        [&] { return fn(*realistic); });
  }
  kyv_bench::PairedRounds rounds(std::move(tasks));
  for (auto _ : state) state.SetIterationTime(rounds.RunRound());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["found"] = double(found);
  state.counters["rounds"] = double(rounds.rounds());
  for (const Ratio &ratio : ratios) {
    const std::string name = ratio.name;
    state.counters[name] = rounds.MedianRatio(0, ratio.task) * ratio.bytes;
    state.counters[name + "_min"] =
        rounds.MinRatio(0, ratio.task) * ratio.bytes;
    state.counters[name + "_max"] =
        rounds.MaxRatio(0, ratio.task) * ratio.bytes;
    state.counters[name + "_best"] =
        rounds.BestRatio(0, ratio.task) * ratio.bytes;
  }
}

// The same over the generated log of that kind and size.
template <typename Fn>
void Measure(benchmark::State &state, LogKind kind, std::size_t mib, Fn fn,
             unsigned against) {
  MeasureText(
      state, Log(kind, mib),
      kind == LogKind::kRealistic ? nullptr : &Log(LogKind::kRealistic, mib),
      fn, against);
}

void BM_LineCount(benchmark::State &state) {
  const auto mib = std::size_t(state.range(0));
  Measure(state, LogKind::kRealistic, mib, CountLines, kOnePass);
}

void BM_ListerWalk(benchmark::State &state) {
  const auto kind = LogKind(state.range(0));
  const auto mib = std::size_t(state.range(1));
  state.SetLabel(kyv_loggen::KindName(kind));
  Measure(state, kind, mib, ListerWalk, kLineCount | kOnePass | kRealistic);
}

void BM_WholeTextWalk(benchmark::State &state) {
  const auto kind = LogKind(state.range(0));
  const auto mib = std::size_t(state.range(1));
  state.SetLabel(kyv_loggen::KindName(kind));
  Measure(state, kind, mib, WholeTextWalk, kLineCount | kOnePass | kRealistic);
}

// The lister's walk over the realistic log with its line ends changed:
// x_realistic is its time per byte over that of the CR LF original.
void BM_ListerWalkLineEnds(benchmark::State &state) {
  const auto ends = LineEnds(state.range(0));
  const auto mib = std::size_t(state.range(1));
  state.SetLabel(LineEndsName(ends));
  MeasureText(state, ConvertedLog(ends, mib), &Log(LogKind::kRealistic, mib),
              ListerWalk, kLineCount | kRealistic);
}

// The conversion alone, each version over the first MiB of the log with
// LF line ends, converted again and again: as the walk converts each block
// it reads, in the processor's cache after the read.
void BM_ConvertLineEnds(benchmark::State &state) {
  const kyv_lister::LineEndConverter &version =
      kyv_lister::LineEndConverters()[std::size_t(state.range(0))];
  const auto ends = LineEnds(state.range(1));
  state.SetLabel(std::string(version.name) + ", " + LineEndsName(ends));
  const std::string block = ConvertedLog(ends, 1).substr(0, kMebibyte);
  std::vector<char> out(2 * block.size() + kyv_lister::kLineEndSlack);
  for (auto _ : state) {
    kyv_lister::LineEndState line_ends{0, kMebibyte};
    benchmark::DoNotOptimize(
        version.convert(block.data(), block.size(), out.data(), &line_ends));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size()));
}

void ConverterArguments(benchmark::internal::Benchmark *b) {
  for (std::size_t i = 0; i < kyv_lister::LineEndConverters().size(); ++i) {
    for (const LineEnds ends : {LineEnds::kLfAlone, LineEnds::kMixed}) {
      b->Args({int64_t(i), int64_t(ends)});
    }
  }
}

// The full scan: a block that is not a log is read to its end.
void BM_TestBlockNotALog(benchmark::State &state) {
  const auto mib = std::size_t(state.range(0));
  Measure(
      state, LogKind::kNotALog, mib,
      [](const std::string &text) {
        return std::size_t(Api().TestBlock(text.c_str()));
      },
      kLineCount | kOnePass);
}

void BM_GetDateTime(benchmark::State &state) {
  const std::string &text = Log(LogKind::kRealistic, 1);
  // Positions in the middle of stamped lines, each after a line feed.
  std::vector<const char *> positions;
  for (std::size_t at = text.find('\n');
       at != std::string::npos && positions.size() < 4096;
       at = text.find('\n', at + 1)) {
    if (text.compare(at + 1, 1, "0") >= 0 && text[at + 3] == '.') {
      positions.push_back(text.c_str() + at + 20);
    }
  }
  int64_t sum = 0;
  for (auto _ : state) {
    for (const char *p : positions) sum += Api().GetDateTime(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) *
                          int64_t(positions.size()));
}

void WalkArguments(benchmark::internal::Benchmark *b) {
  const LogKind kinds[] = {LogKind::kRealistic,      LogKind::kNoRemote,
                           LogKind::kDialWithoutBar, LogKind::kEndWithoutSlash,
                           LogKind::kHugeLine,       LogKind::kEmptyLines,
                           LogKind::kOneCharLines};
  for (const LogKind kind : kinds) {
    for (const int mib : {1, 16, 64}) b->Args({int(kind), mib});
  }
}

void WholeTextArguments(benchmark::internal::Benchmark *b) {
  for (const int mib : {1, 16, 64}) b->Args({int(LogKind::kRealistic), mib});
  const LogKind kinds[] = {LogKind::kNoRemote,        LogKind::kDialWithoutBar,
                           LogKind::kEndWithoutSlash, LogKind::kHugeLine,
                           LogKind::kEmptyLines,      LogKind::kOneCharLines};
  for (const LogKind kind : kinds) {
    for (const int mib : {1, 16}) b->Args({int(kind), mib});
  }
}

// The loop's time is the walk's alone, the baselines left out. A second of
// it gives a 64 MiB walk some twenty rounds.
constexpr double kMinSeconds = 1.0;
BENCHMARK(BM_LineCount)
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListerWalk)
    ->Apply(WalkArguments)
    ->MinTime(kMinSeconds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListerWalkLineEnds)
    ->Args({int(LineEnds::kLfAlone), 16})
    ->Args({int(LineEnds::kLfAlone), 64})
    ->Args({int(LineEnds::kMixed), 16})
    ->MinTime(kMinSeconds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertLineEnds)
    ->Apply(ConverterArguments)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeTextWalk)
    ->Apply(WholeTextArguments)
    ->MinTime(kMinSeconds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestBlockNotALog)
    ->Arg(1)
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDateTime);

}  // namespace

BENCHMARK_MAIN();
