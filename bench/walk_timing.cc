// kyv_walk_timing [MIB...]: times the host's whole-text walk with the library
// loaded from beside this program, against a per-line memchr count and one
// memchr pass of the same bytes. Plain chrono, no Google Benchmark, so that
// the Windows leg can run it under Wine.
//
// Each figure is the median of kRuns runs; the ratios are taken in the same
// run of the program, on the same buffers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselines.h"
#include "host/plugin_host.h"
#include "loggen/log_generator.h"

namespace {

using kyv_bench::CountLines;
using kyv_bench::OnePass;
using kyv_loggen::LogKind;

constexpr std::size_t kMebibyte = std::size_t{1} << 20;
constexpr int kRuns = 7;
constexpr std::size_t kDefaultMib = 16;

const kyv_host::PluginApi &Api() {
  return kyv_host::PluginBesideProgramOrExit("kyv_walk_timing");
}

// Keeps a result alive, so that the compiler cannot drop the work.
volatile std::size_t g_sink;

std::size_t WholeTextWalk(const std::string &text) {
  return kyv_bench::WholeTextWalk(Api(), text);
}

template <typename Fn>
double MedianSeconds(Fn fn, const std::string &text) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    g_sink = fn(text);
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double GigabytesPerSecond(const std::string &text, double seconds) {
  return double(text.size()) / seconds / 1e9;
}

void TimeKind(LogKind kind, std::size_t mib, double realistic_per_byte) {
  const std::string text = kyv_loggen::GenerateLog(kind, mib * kMebibyte);
  const std::size_t sessions = WholeTextWalk(text);
  const double walk = MedianSeconds(WholeTextWalk, text);
  const double lines = MedianSeconds(CountLines, text);
  const double pass = MedianSeconds(OnePass, text);
  const double per_byte = walk / double(text.size());
  std::printf(
      "%-18s %4zu MiB %8zu sessions  walk %6.3f GB/s  %5.2fx lines"
      "  %5.2fx memchr",
      kyv_loggen::KindName(kind), mib, sessions, GigabytesPerSecond(text, walk),
      walk / lines, walk / pass);
  if (realistic_per_byte > 0) {
    std::printf("  %5.2fx realistic", per_byte / realistic_per_byte);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) {
    const long mib = std::strtol(argv[i], nullptr, 10);
    if (mib <= 0) {
      std::fputs("usage: kyv_walk_timing [MIB...]\n", stderr);
      return 2;
    }
    sizes.push_back(std::size_t(mib));
  }
  if (sizes.empty()) sizes.push_back(kDefaultMib);
  Api();
  for (const std::size_t mib : sizes) {
    const std::string realistic =
        kyv_loggen::GenerateLog(LogKind::kRealistic, mib * kMebibyte);
    const double realistic_per_byte =
        MedianSeconds(WholeTextWalk, realistic) / double(realistic.size());
    TimeKind(LogKind::kRealistic, mib, 0);
    for (const LogKind kind : {LogKind::kNoRemote, LogKind::kDialWithoutBar,
                               LogKind::kEndWithoutSlash, LogKind::kHugeLine,
                               LogKind::kEmptyLines, LogKind::kOneCharLines}) {
      TimeKind(kind, mib, realistic_per_byte);
    }
  }
  return 0;
}
