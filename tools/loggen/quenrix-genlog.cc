// quenrix-genlog KIND MIB [SEED]: writes a synthetic log of about MIB
// mebibytes to standard output, for trying the lister on large logs. The
// --help text names the kinds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "loggen/log_generator.h"
#include "loggen/standard_output.h"

namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

constexpr kyv_loggen::LogKind kKinds[] = {
    kyv_loggen::LogKind::kRealistic,      kyv_loggen::LogKind::kNoRemote,
    kyv_loggen::LogKind::kDialWithoutBar, kyv_loggen::LogKind::kEndWithoutSlash,
    kyv_loggen::LogKind::kNotALog,        kyv_loggen::LogKind::kEmptyLines,
    kyv_loggen::LogKind::kOneCharLines,
};

// The usage, with every kind of the table above.
void PrintUsage(std::FILE *out) {
  std::fputs(
      "usage: quenrix-genlog KIND MIB [SEED]\n"
      "\n"
      "Writes a synthetic Quenrix log of about MIB mebibytes to standard\n"
      "output, for trying the lister on large logs. The same KIND and SEED\n"
      "(a number, 1 by default) give the same bytes on every platform.\n"
      "\n"
      "KIND is one of:",
      out);
  for (const auto &k : kKinds) {
    std::fprintf(out, " %s", kyv_loggen::KindName(k));
  }
  std::fputs(
      "\n"
      "(realistic: calls of every sort, as a real log has them; the others\n"
      "are the hardest cases for the lister, or not a log at all)\n"
      "\n"
      "  -h, --help  this text\n",
      out);
}

}  // namespace

int main(int argc, char **argv) {
  kyv_loggen::MakeStandardOutputBinary();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 ||
                    std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::perror("quenrix-genlog: cannot write the usage");
      return 1;
    }
    return 0;
  }
  const kyv_loggen::LogKind *kind = nullptr;
  if (argc >= 3) {
    for (const auto &k : kKinds) {
      if (std::strcmp(argv[1], kyv_loggen::KindName(k)) == 0) kind = &k;
    }
  }
  const long mib = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  if (kind == nullptr || mib <= 0) {
    PrintUsage(stderr);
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
