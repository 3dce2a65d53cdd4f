// The lister end to end, and its walk over a log with one very long line.
//
// BM_Lister runs the lister (RunLister, in this process, the listing to the
// null device) over a generated log in a file, and in each round, in turn
// with it, the whole-text walk over the same bytes in memory: the least a
// host of this library can do. Counters: x_walk is the median of the
// rounds' ratios (lister over walk), with x_walk_min and x_walk_max their
// range, x_walk_best the lister's best round over the walk's best. For the
// logs full of NUL runs, empty lines or one-character lines, and the
// realistic log with LF line ends (all of them, or every other one),
// x_realistic_per_byte is the lister's time per byte over its time per
// byte on the realistic log, again from rounds timed in turn (with _min and
// _max).
// Set KYV_LISTER_BENCH_MIB for another size than 256 MiB, and
// KYV_LISTER_BENCH_DIR to keep the logs in that folder and read them from
// there on the next run (to time another build on the same bytes).
//
// BM_ImportAppended: an import of the 256 MiB log grown by 1 MiB since
// the last one, against an import of that MiB alone (see there).
//
// BM_HugeLineWalk: a line longer than many blocks must not be searched
// again for each block, so every block size costs about the same per byte.
// Counter x_1mib: the time per byte over that of 1 MiB blocks, measured in
// the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "baselines.h"
#include "host/plugin_host.h"
#include "lister/command/run.h"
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

// ---- The lister end to end ----

std::size_t ListerMebibytes() {
  const char *mib = std::getenv("KYV_LISTER_BENCH_MIB");
  return mib != nullptr && std::atoi(mib) > 0 ? std::size_t(std::atoi(mib))
                                              : 256;
}

// Realistic entries with runs of NULs between them, as a crash leaves them:
// after each few entries, a run of as many NULs as they have bytes, so that
// the NULs make half of the log.
std::string NulRunLog(std::size_t size) {
  kyv_loggen::LogGenerator generator(kyv_loggen::LogKind::kRealistic, 1,
                                     kyv_loggen::Date{2025, 1, 1});
  std::string log;
  uint32_t state = 1;
  while (log.size() < size) {
    state = state * 1664525u + 1013904223u;
    const std::size_t from = log.size();
    for (uint32_t i = 0; i <= (state >> 29); ++i) generator.AppendEntry(&log);
    log.append(log.size() - from, '\0');
  }
  return log;
}

// The realistic log with its CR LF line ends made LF alone, or every other
// one: as a copy to another system leaves them.
std::string WithLineFeeds(const std::string &log, bool every_other) {
  std::string converted;
  converted.reserve(log.size());
  bool lf_alone = true;
  for (std::size_t from = 0;;) {
    const std::size_t cr = log.find("\r\n", from);
    if (cr == std::string::npos) return converted.append(log, from);
    converted.append(log, from, cr - from);
    if (every_other && !lf_alone) converted += '\r';
    converted += '\n';
    lf_alone = !lf_alone;
    from = cr + 2;
  }
}

enum class BenchLog {
  kRealistic,
  kNulRuns,
  kEmptyLines,
  kLfAlone,
  kMixedLineEnds,
  kOneCharLines,
  kCount
};

// A generated log, in memory and in a file the lister reads; made once.
struct LogOnDisk {
  std::string bytes;
  std::string path;
};

class BenchFiles {
 public:
  ~BenchFiles() {
    std::error_code ignored;
    if (!folder_.empty() && !kept_) {
      std::filesystem::remove_all(folder_, ignored);
    }
  }

  const LogOnDisk &Log(BenchLog which) {
    LogOnDisk &log = logs_[int(which)];
    if (!log.path.empty()) return log;
    log.path = (Folder() / ("log" + std::to_string(int(which)))).string();
    if (kept_ && ReadKept(&log)) return log;
    const std::size_t size = ListerMebibytes() * kMebibyte;
    switch (which) {
      case BenchLog::kRealistic:
        log.bytes =
            kyv_loggen::GenerateLog(kyv_loggen::LogKind::kRealistic, size);
        break;
      case BenchLog::kNulRuns:
        log.bytes = NulRunLog(size);
        break;
      case BenchLog::kEmptyLines:
        log.bytes =
            kyv_loggen::GenerateLog(kyv_loggen::LogKind::kEmptyLines, size);
        break;
      case BenchLog::kLfAlone:
      case BenchLog::kMixedLineEnds:
        log.bytes = WithLineFeeds(Log(BenchLog::kRealistic).bytes,
                                  which == BenchLog::kMixedLineEnds);
        break;
      case BenchLog::kOneCharLines:
        log.bytes =
            kyv_loggen::GenerateLog(kyv_loggen::LogKind::kOneCharLines, size);
        break;
      case BenchLog::kCount:
        break;
    }
    std::FILE *f = std::fopen(log.path.c_str(), "wb");
    if (f == nullptr ||
        std::fwrite(log.bytes.data(), 1, log.bytes.size(), f) !=
            log.bytes.size() ||
        std::fclose(f) != 0) {
      std::fprintf(stderr, "kyv_lister_bench: cannot write %s\n",
                   log.path.c_str());
      std::exit(1);
    }
    return log;
  }

  std::string Scratch(const char *name) { return (Folder() / name).string(); }

  // A history of the realistic log's sessions, made afresh once.
  const std::string &History();

 private:
  // A log kept from an earlier run.
  static bool ReadKept(LogOnDisk *log) {
    std::FILE *f = std::fopen(log->path.c_str(), "rb");
    if (f == nullptr) return false;
    char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
      log->bytes.append(chunk, got);
    }
    std::fclose(f);
    return !log->bytes.empty();
  }

  const std::filesystem::path &Folder() {
    if (const char *kept = std::getenv("KYV_LISTER_BENCH_DIR");
        folder_.empty() && kept != nullptr && *kept != '\0') {
      folder_ = kept;
      kept_ = true;
      std::filesystem::create_directories(folder_);
    }
    if (folder_.empty()) {
      folder_ = std::filesystem::temp_directory_path() /
                ("kyv_lister_bench." + std::to_string(std::rand()));
      std::filesystem::create_directories(folder_);
    }
    return folder_;
  }

  std::filesystem::path folder_;
  std::string history_;
  bool kept_ = false;
  LogOnDisk logs_[int(BenchLog::kCount)];
};

BenchFiles &Files() {
  static BenchFiles files;
  return files;
}

// Seconds that fn takes once.
template <typename Fn>
double Seconds(Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  const std::chrono::duration<double> took =
      std::chrono::steady_clock::now() - start;
  return took.count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One run of the lister with these options over the log, its listing
// dropped.
void RunListerOn(const std::vector<std::string> &options,
                 const std::string &path) {
  static std::FILE *const null_device = std::fopen("/dev/null", "wb");
  std::vector<std::string> args = {"quenrix-sessions"};
  args.insert(args.end(), options.begin(), options.end());
  if (!path.empty()) args.push_back(path);
  const int status = kyv_lister::RunLister(args, null_device, stderr);
  if (status != 0) {
    std::fprintf(stderr, "kyv_lister_bench: the lister gave status %d\n",
                 status);
    std::exit(1);
  }
}

const std::string &BenchFiles::History() {
  if (!history_.empty()) return history_;
  const std::string path = Scratch("history.db");
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  RunListerOn({"--db", path}, Log(BenchLog::kRealistic).path);
  history_ = path;
  return history_;
}

// The walk's rounds and the lister's, timed in turn (which goes first
// alternates), and the counters made of them.
void ListerAgainstWalk(benchmark::State &state,
                       const std::vector<std::string> &options, BenchLog which,
                       bool read_log = true) {
  const LogOnDisk &log = Files().Log(which);
  // The whole-text walk stops at the first NUL: over a log of NUL runs it
  // walks the bytes the lister reads, each NUL a line feed.
  std::string walked = log.bytes;
  std::replace(walked.begin(), walked.end(), '\0', '\n');
  const bool per_byte = which != BenchLog::kRealistic;
  const LogOnDisk &realistic = Files().Log(BenchLog::kRealistic);
  std::vector<double> lister, walk, ratios, realistic_lister, byte_ratios;
  std::size_t sessions = 0;
  bool walk_first = true;
  for (auto _ : state) {
    auto time_walk = [&] {
      walk.push_back(
          Seconds([&] { sessions = kyv_bench::WholeTextWalk(Api(), walked); }));
    };
    auto time_lister = [&] {
      lister.push_back(Seconds(
          [&] { RunListerOn(options, read_log ? log.path : std::string()); }));
    };
    if (walk_first) time_walk();
    time_lister();
    if (!walk_first) time_walk();
    walk_first = !walk_first;
    ratios.push_back(lister.back() / walk.back());
    state.SetIterationTime(lister.back());
    if (per_byte) {
      realistic_lister.push_back(
          Seconds([&] { RunListerOn(options, realistic.path); }));
      byte_ratios.push_back(
          (lister.back() / double(log.bytes.size())) /
          (realistic_lister.back() / double(realistic.bytes.size())));
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) *
                          int64_t(log.bytes.size()));
  state.counters["found"] = double(sessions);
  state.counters["walk_s"] = Median(walk);
  state.counters["x_walk"] = Median(ratios);
  state.counters["x_walk_min"] =
      *std::min_element(ratios.begin(), ratios.end());
  state.counters["x_walk_max"] =
      *std::max_element(ratios.begin(), ratios.end());
  state.counters["x_walk_best"] =
      *std::min_element(lister.begin(), lister.end()) /
      *std::min_element(walk.begin(), walk.end());
  if (per_byte) {
    state.counters["x_realistic_per_byte"] = Median(byte_ratios);
    state.counters["x_realistic_per_byte_min"] =
        *std::min_element(byte_ratios.begin(), byte_ratios.end());
    state.counters["x_realistic_per_byte_max"] =
        *std::max_element(byte_ratios.begin(), byte_ratios.end());
  }
}

void BM_Lister(benchmark::State &state, std::vector<std::string> options,
               BenchLog which) {
  for (std::string &option : options) {
    if (option == "@html") option = Files().Scratch("report.html");
  }
  ListerAgainstWalk(state, options, which);
}

// The history of the realistic log read alone, against the walk of the
// log.
void BM_HistoryRead(benchmark::State &state, std::vector<std::string> options) {
  options.insert(options.begin(), {"--db", Files().History()});
  ListerAgainstWalk(state, options, BenchLog::kRealistic, false);
}

// A nightly import: the history of the realistic log but its last MiB, and
// the whole log, grown by that MiB since; its import, which reads on from
// where the last one ended, against an import of that MiB alone as a file
// of its own into the same history. Rounds in turn, each on a fresh copy
// of the history, the log cut back to its old size in place (so it stays
// the file imported) and grown again, untimed. Counters: x_alone is the
// median of the rounds' ratios (the grown log's import over the MiB's),
// x_alone_best the best over the best.
void BM_ImportAppended(benchmark::State &state) {
  const LogOnDisk &log = Files().Log(BenchLog::kRealistic);
  const std::size_t old_size = log.bytes.size() - kMebibyte;
  const std::string grown = Files().Scratch("grown.log");
  const std::string alone = Files().Scratch("mebibyte.log");
  const std::string base = Files().Scratch("base.db");
  const std::string work = Files().Scratch("work.db");
  const auto write = [](const std::string &path, const char *data,
                        std::size_t size, const char *mode) {
    std::FILE *f = std::fopen(path.c_str(), mode);
    if (f == nullptr || std::fwrite(data, 1, size, f) != size ||
        std::fclose(f) != 0) {
      std::fprintf(stderr, "kyv_lister_bench: cannot write %s\n", path.c_str());
      std::exit(1);
    }
  };
  std::error_code ignored;
  std::filesystem::remove(base, ignored);
  write(grown, log.bytes.data(), old_size, "wb");
  write(alone, log.bytes.data() + old_size, kMebibyte, "wb");
  RunListerOn({"--db", base}, grown);
  const auto fresh_history = [&] {
    std::filesystem::copy_file(
        base, work, std::filesystem::copy_options::overwrite_existing);
  };
  std::vector<double> on, by_itself, ratios;
  bool grown_first = true;
  for (auto _ : state) {
    auto time_grown = [&] {
      fresh_history();
      std::filesystem::resize_file(grown, old_size);
      write(grown, log.bytes.data() + old_size, kMebibyte, "ab");
      on.push_back(Seconds([&] { RunListerOn({"--db", work}, grown); }));
    };
    auto time_alone = [&] {
      fresh_history();
      by_itself.push_back(Seconds([&] { RunListerOn({"--db", work}, alone); }));
    };
    if (grown_first) time_grown();
    time_alone();
    if (!grown_first) time_grown();
    grown_first = !grown_first;
    ratios.push_back(on.back() / by_itself.back());
    state.SetIterationTime(on.back());
  }
  state.counters["grown_s"] = Median(on);
  state.counters["alone_s"] = Median(by_itself);
  state.counters["x_alone"] = Median(ratios);
  state.counters["x_alone_best"] =
      *std::min_element(on.begin(), on.end()) /
      *std::min_element(by_itself.begin(), by_itself.end());
}

constexpr int kRounds = 7;

BENCHMARK_CAPTURE(BM_Lister, plain, std::vector<std::string>{},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, csv, std::vector<std::string>{"--csv"},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, json, std::vector<std::string>{"--json"},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, by_day, std::vector<std::string>{"--by", "day"},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, by_remote,
                  std::vector<std::string>{"--by", "remote"},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, html, std::vector<std::string>{"--html", "@html"},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
// The rows above walk on every core (the default); these on fewer.
BENCHMARK_CAPTURE(BM_Lister, csv_threads_1,
                  std::vector<std::string>{"--csv", "--threads", "1"},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, csv_threads_2,
                  std::vector<std::string>{"--csv", "--threads", "2"},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, csv_threads_4,
                  std::vector<std::string>{"--csv", "--threads", "4"},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, by_day_threads_1,
                  std::vector<std::string>{"--by", "day", "--threads", "1"},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, by_day_threads_2,
                  std::vector<std::string>{"--by", "day", "--threads", "2"},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, by_day_threads_4,
                  std::vector<std::string>{"--by", "day", "--threads", "4"},
                  BenchLog::kRealistic)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, csv_nul_runs, std::vector<std::string>{"--csv"},
                  BenchLog::kNulRuns)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, csv_empty_lines, std::vector<std::string>{"--csv"},
                  BenchLog::kEmptyLines)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, plain_lf_alone, std::vector<std::string>{},
                  BenchLog::kLfAlone)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, plain_mixed_line_ends, std::vector<std::string>{},
                  BenchLog::kMixedLineEnds)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lister, plain_one_char_lines, std::vector<std::string>{},
                  BenchLog::kOneCharLines)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HistoryRead, db_by_day,
                  std::vector<std::string>{"--by", "day"})
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAppended)
    ->UseManualTime()
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
