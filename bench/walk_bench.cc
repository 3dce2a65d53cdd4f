// How the host's walk over a log costs against a bare line count of the same
// bytes, and how its cost per byte holds from 1 to 64 MiB, worst cases
// included. The library is loaded from beside this program, as a host does.
//
// Counters: x_line_count is the walk's mean time over the best time memchr
// takes to count the lines of the same buffer, x_memchr over one memchr pass
// over it; x_line_count_best and x_memchr_best take the walk's best
// iteration instead; x_realistic is its time per byte over the realistic
// walk's time per byte at the same size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "baselines.h"
#include "host/plugin_host.h"
#include "loggen/log_generator.h"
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

// The best of at least runs runs, and of as many more as fill a quarter of a
// second: a few runs of a small buffer can all be slow ones.
template <typename Fn>
double BestSeconds(Fn fn, int runs) {
  constexpr double kAtLeastSeconds = 0.25;
  double best = 1e30;
  double total = 0;
  for (int i = 0; i < runs || total < kAtLeastSeconds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(fn());
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
    total += took.count();
  }
  return best;
}

// The best time of a baseline (CountLines, OnePass) over a log, once.
double BaselineSeconds(std::size_t (*baseline)(const std::string &),
                       LogKind kind, std::size_t mib) {
  static std::map<std::tuple<decltype(baseline), LogKind, std::size_t>, double>
      cache;
  auto [it, fresh] = cache.emplace(std::make_tuple(baseline, kind, mib), 0.0);
  if (fresh)
    it->second = BestSeconds([&] { return baseline(Log(kind, mib)); }, 5);
  return it->second;
}

// The same walk over the realistic log of the same size.
template <typename Fn>
double RealisticWalkSeconds(Fn fn, std::size_t mib) {
  static std::map<std::pair<Fn, std::size_t>, double> cache;
  auto [it, fresh] = cache.emplace(std::make_pair(fn, mib), 0.0);
  if (fresh) {
    it->second =
        BestSeconds([&] { return fn(Log(LogKind::kRealistic, mib)); }, 3);
  }
  return it->second;
}

// Runs fn over the buffer in the benchmark loop and sets the counters; fn
// answers how many things it found (lines, sessions), shown as `found`.
template <typename Fn>
void Measure(benchmark::State &state, LogKind kind, std::size_t mib, Fn fn,
             bool is_walk) {
  const std::string &text = Log(kind, mib);
  const double lines = BaselineSeconds(CountLines, kind, mib);
  std::size_t found = 0;
  double best = 1e30;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const auto before = std::chrono::steady_clock::now();
    found = fn(text);
    benchmark::DoNotOptimize(found);
    const std::chrono::duration<double> one =
        std::chrono::steady_clock::now() - before;
    best = std::min(best, one.count());
  }
  const std::chrono::duration<double> took =
      std::chrono::steady_clock::now() - start;
  const double each = took.count() / double(state.iterations());
  const double one_pass = BaselineSeconds(OnePass, kind, mib);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["found"] = double(found);
  state.counters["x_line_count"] = each / lines;
  state.counters["x_memchr"] = each / one_pass;
  // The best iteration against the baselines' best: the same statistic on
  // both sides, which a shared machine's interruptions do not skew.
  state.counters["x_line_count_best"] = best / lines;
  state.counters["x_memchr_best"] = best / one_pass;
  if (is_walk) {
    const double per_byte = each / double(text.size());
    const double realistic_per_byte =
        RealisticWalkSeconds(fn, mib) /
        double(Log(LogKind::kRealistic, mib).size());
    state.counters["x_realistic"] = per_byte / realistic_per_byte;
  }
}

void BM_LineCount(benchmark::State &state) {
  const auto mib = std::size_t(state.range(0));
  Measure(state, LogKind::kRealistic, mib, CountLines, false);
}

void BM_ListerWalk(benchmark::State &state) {
  const auto kind = LogKind(state.range(0));
  const auto mib = std::size_t(state.range(1));
  state.SetLabel(kyv_loggen::KindName(kind));
  Measure(state, kind, mib, ListerWalk, true);
}

void BM_WholeTextWalk(benchmark::State &state) {
  const auto kind = LogKind(state.range(0));
  const auto mib = std::size_t(state.range(1));
  state.SetLabel(kyv_loggen::KindName(kind));
  Measure(state, kind, mib, WholeTextWalk, true);
}

// The full scan: a block that is not a log is read to its end.
void BM_TestBlockNotALog(benchmark::State &state) {
  const auto mib = std::size_t(state.range(0));
  Measure(
      state, LogKind::kNotALog, mib,
      [](const std::string &text) {
        return std::size_t(Api().TestBlock(text.c_str()));
      },
      false);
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

BENCHMARK(BM_LineCount)
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListerWalk)->Apply(WalkArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeTextWalk)
    ->Apply(WholeTextArguments)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestBlockNotALog)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDateTime);

}  // namespace

BENCHMARK_MAIN();
