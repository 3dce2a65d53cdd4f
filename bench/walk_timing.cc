// kyv_walk_timing [--realistic] [MIB...]: times the host's whole-text walk
// (over the realistic log alone with --realistic) with the library
// loaded from beside this program, against a per-line memchr count and one
// memchr pass of the same bytes, and against the walk of the realistic log
// of the same size. Plain chrono, no Google Benchmark, so that the Windows
// leg can run it under Wine.
//
// The walk and its baselines are timed in turn, in kRounds rounds
// (paired_rounds.h). Each ratio is given as the median over the rounds of
// the ratio within a round, and as the best time over the best time.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "baselines.h"
#include "host/plugin_host.h"
#include "loggen/log_generator.h"
#include "paired_rounds.h"

namespace {

using kyv_bench::CountLines;
using kyv_bench::OnePass;
using kyv_loggen::LogKind;

constexpr std::size_t kMebibyte = std::size_t{1} << 20;
constexpr int kRounds = 15;
constexpr std::size_t kDefaultMib = 16;

const kyv_host::PluginApi &Api() {
  return kyv_host::PluginBesideProgramOrExit("kyv_walk_timing");
}

std::size_t WholeTextWalk(const std::string &text) {
  return kyv_bench::WholeTextWalk(Api(), text);
}

double GigabytesPerSecond(const std::string &text, double seconds) {
  return double(text.size()) / seconds / 1e9;
}

void TimeKind(LogKind kind, std::size_t mib, const std::string &realistic) {
  const std::string text = kyv_loggen::GenerateLog(kind, mib * kMebibyte);
  const std::size_t sessions = WholeTextWalk(text);
  std::vector<kyv_bench::PairedRounds::Task> tasks = {
      [&] { return WholeTextWalk(text); }, [&] { return CountLines(text); },
      [&] { return OnePass(text); }};
  const bool against_realistic = kind != LogKind::kRealistic;
  if (against_realistic)
    tasks.push_back([&] { return WholeTextWalk(realistic); });
  kyv_bench::PairedRounds rounds(std::move(tasks));
  for (int i = 0; i < kRounds; ++i) rounds.RunRound();
  std::printf(
      "%-18s %4zu MiB %8zu sessions  walk %6.3f GB/s (best %6.3f)"
      "  lines %5.2fx (best %5.2fx)  memchr %5.2fx (best %5.2fx)",
      kyv_loggen::KindName(kind), mib, sessions,
      GigabytesPerSecond(text, rounds.MedianSeconds(0)),
      GigabytesPerSecond(text, rounds.BestSeconds(0)), rounds.MedianRatio(0, 1),
      rounds.BestRatio(0, 1), rounds.MedianRatio(0, 2), rounds.BestRatio(0, 2));
  if (against_realistic) {
    // Per byte: the two logs differ a little in size.
    const double bytes = double(realistic.size()) / double(text.size());
    std::printf("  realistic %5.2fx (best %5.2fx)",
                rounds.MedianRatio(0, 3) * bytes,
                rounds.BestRatio(0, 3) * bytes);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::size_t> sizes;
  bool realistic_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--realistic") {
      realistic_only = true;
      continue;
    }
    const long mib = std::strtol(argv[i], nullptr, 10);
    if (mib <= 0) {
      std::fputs("usage: kyv_walk_timing [--realistic] [MIB...]\n", stderr);
      return 2;
    }
    sizes.push_back(std::size_t(mib));
  }
  if (sizes.empty()) sizes.push_back(kDefaultMib);
  Api();
  for (const std::size_t mib : sizes) {
    const std::string realistic =
        kyv_loggen::GenerateLog(LogKind::kRealistic, mib * kMebibyte);
    for (const LogKind kind :
         {LogKind::kRealistic, LogKind::kNoRemote, LogKind::kDialWithoutBar,
          LogKind::kEndWithoutSlash, LogKind::kHugeLine, LogKind::kEmptyLines,
          LogKind::kOneCharLines}) {
      TimeKind(kind, mib, realistic);
      if (realistic_only) break;
    }
  }
  return 0;
}
