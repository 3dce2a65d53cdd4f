// The lister's walk over a log with one very long line, read in blocks of
// several sizes: a line longer than many blocks must not be searched again
// for each block, so every block size costs about the same per byte.
// Counter x_1mib: the time per byte over that of 1 MiB blocks, measured in
// the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "host/plugin_host.h"
#include "loggen/log_generator.h"
#include "support/memory_source.h"

namespace {

// Nine tenths of the log is one line: 24 MiB of it.
constexpr std::size_t kLogSize = (std::size_t{80} << 20) / 3;
constexpr std::size_t kMebibyte = std::size_t{1} << 20;

const kyv_host::PluginApi &Api() {
  return kyv_host::PluginBesideProgramOrExit("kyv_lister_bench");
}

const std::string &HugeLineLog() {
  static const std::string log =
      kyv_loggen::GenerateLog(kyv_loggen::LogKind::kHugeLine, kLogSize);
  return log;
}

// One walk of the log in blocks of block_size; the sessions found.
std::size_t Walk(std::size_t block_size) {
  kyv_lister::MemorySource source(HugeLineLog());
  kyv_lister::WalkLimits limits;
  limits.block_size = block_size;
  std::size_t sessions = 0;
  kyv_lister::WalkStats stats;
  kyv_lister::WalkLog(
      source, Api().GetItem, Api().TestBlock, limits,
      [&](const SessionRecord &) { ++sessions; }, &stats);
  return sessions;
}

// Seconds per byte of a walk in 1 MiB blocks, the best of three after one
// that warms the caches up.
double SecondsPerByteInMebibyteBlocks() {
  static const double seconds = [] {
    benchmark::DoNotOptimize(Walk(kMebibyte));
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(Walk(kMebibyte));
      const std::chrono::duration<double> took =
          std::chrono::steady_clock::now() - start;
      if (took.count() < best) best = took.count();
    }
    return best / double(HugeLineLog().size());
  }();
  return seconds;
}

void BM_HugeLineWalk(benchmark::State &state) {
  const auto block_size = static_cast<std::size_t>(state.range(0));
  const double reference = SecondsPerByteInMebibyteBlocks();
  std::size_t sessions = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    sessions = Walk(block_size);
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    seconds += took.count();
    benchmark::DoNotOptimize(sessions);
  }
  const double bytes =
      double(HugeLineLog().size()) * double(state.iterations());
  state.SetBytesProcessed(int64_t(bytes));
  state.counters["found"] = double(sessions);
  state.counters["x_1mib"] = seconds / bytes / reference;
}
BENCHMARK(BM_HugeLineWalk)
    ->Arg(1)
    ->Arg(64)
    ->Arg(4096)
    ->Arg(65536)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
