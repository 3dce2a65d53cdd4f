// quenrix-genlog KIND MIB [SEED]: writes a synthetic log of about MIB
// mebibytes to standard output, for trying the lister on large logs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "loggen/log_generator.h"

namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

constexpr kyv_loggen::LogKind kKinds[] = {
    kyv_loggen::LogKind::kRealistic,      kyv_loggen::LogKind::kNoRemote,
    kyv_loggen::LogKind::kDialWithoutBar, kyv_loggen::LogKind::kEndWithoutSlash,
    kyv_loggen::LogKind::kNotALog,        kyv_loggen::LogKind::kEmptyLines,
    kyv_loggen::LogKind::kOneCharLines,
};

}  // namespace

int main(int argc, char **argv) {
  const kyv_loggen::LogKind *kind = nullptr;
  if (argc >= 3) {
    for (const auto &k : kKinds) {
      if (std::strcmp(argv[1], kyv_loggen::KindName(k)) == 0) kind = &k;
    }
  }
  const long mib = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  if (kind == nullptr || mib <= 0) {
    std::fputs(
        "usage: quenrix-genlog realistic|no_remote|dial_without_bar|"
        "end_without_slash|not_a_log MIB [SEED]\n",
        stderr);
    return 2;
  }
  const auto seed =
      argc >= 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10))
                : 1u;
  kyv_loggen::LogGenerator generator(*kind, seed);
  const std::size_t total = std::size_t(mib) * kMebibyte;
  std::size_t written = 0;
  std::string chunk;
  while (written < total) {
    chunk.clear();
    while (chunk.size() < kMebibyte) generator.AppendEntry(&chunk);
    if (std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size()) {
      std::fputs("quenrix-genlog: cannot write\n", stderr);
      return 1;
    }
    written += chunk.size();
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
