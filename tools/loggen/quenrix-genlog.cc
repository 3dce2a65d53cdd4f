// quenrix-genlog [--end-date YYYY-MM-DD] KIND MIB [SEED]: writes a
// synthetic log of about MIB mebibytes to standard output, for trying the
// lister on large logs. The --help text names the kinds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "loggen/genlog_usage.h"
#include "loggen/log_generator.h"
#include "loggen/standard_output.h"

namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// The usage, with every kind the command line names.
void PrintUsage(std::FILE *out) {
  std::fputs(kyv_loggen::GenlogUsage().c_str(), out);
}

// Reads a real day written YYYY-MM-DD.
bool ParseDate(const char *text, kyv_loggen::Date *date) {
  int fields[3];
  const int widths[] = {4, 2, 2};
  const char *p = text;
  for (int i = 0; i < 3; ++i) {
    // The end of the text is neither a dash nor a digit, so a short text fails here or below
    // before p can pass it.
    if (i > 0 && *p++ != '-') return false;
    fields[i] = 0;
    for (int n = 0; n < widths[i]; ++n, ++p) {
      if (*p < '0' || *p > '9') return false;
      fields[i] = fields[i] * 10 + (*p - '0');
    }
  }
  *date = {fields[0], fields[1], fields[2]};
  // Anything after the day is refused, as is year 0. *date has been written by now even when the
  // result is false, so a caller must not use it then.
  return *p == '\0' && date->year > 0 && kyv_loggen::IsRealDate(*date);
}

// Today in UTC, from the system clock.
kyv_loggen::Date Today() {
  const std::time_t now = std::time(nullptr);
  // Rounds down for times before 1970: for now = -1 the division gives 0, and the correction makes
  // it day -1, 1969-12-31.
  const std::time_t days = now / 86400 - (now % 86400 < 0 ? 1 : 0);
  return kyv_loggen::AddDays({1970, 1, 1}, static_cast<int64_t>(days));
}

}  // namespace

int main(int argc, char **argv) {
  kyv_loggen::MakeStandardOutputBinary();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 ||
                    std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::perror("quenrix-genlog: cannot write the usage");
      return kyv_loggen::kGenlogWriteFailed;
    }
    return kyv_loggen::kGenlogWritten;
  }
  // KIND MIB [SEED], with the option anywhere among them.
  kyv_loggen::Date end_date = Today();
  const char *positional[3];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--end-date") != 0) {
      if (count == 3) count = 4;  // one too many: a usage error
      if (count < 3) positional[count++] = argv[i];
      continue;
    }
    if (++i == argc || !ParseDate(argv[i], &end_date)) {
      std::fputs("quenrix-genlog: --end-date wants a real day, YYYY-MM-DD\n",
                 stderr);
      return kyv_loggen::kGenlogUsage;
    }
  }
  const kyv_loggen::LogKind *kind =
      count >= 2 && count <= 3 ? kyv_loggen::FindGenlogKind(positional[0])
                               : nullptr;
  const long mib =
      kind != nullptr ? std::strtol(positional[1], nullptr, 10) : 0;
  if (kind == nullptr || mib <= 0) {
    PrintUsage(stderr);
    return kyv_loggen::kGenlogUsage;
  }
  const auto seed =
      count == 3
          ? static_cast<uint32_t>(std::strtoul(positional[2], nullptr, 10))
          : 1u;
  const std::size_t total = std::size_t(mib) * kMebibyte;
  // The same bytes as GenerateLog's: entries until total bytes were made.
  kyv_loggen::LogGenerator generator(
      *kind, seed, kyv_loggen::FirstDayOf(*kind, total, seed, end_date));
  std::size_t written = 0;
  std::string chunk;
  while (written < total) {
    chunk.clear();
    while (chunk.size() < kMebibyte && written + chunk.size() < total) {
      generator.AppendEntry(&chunk);
    }
    if (std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size()) {
      std::fputs("quenrix-genlog: cannot write\n", stderr);
      return kyv_loggen::kGenlogWriteFailed;
    }
    written += chunk.size();
  }
  return std::fflush(stdout) == 0 ? kyv_loggen::kGenlogWritten
                                  : kyv_loggen::kGenlogWriteFailed;
}
