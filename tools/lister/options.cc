#include "lister/options.h"

#include <cstring>

namespace kyv_lister {
namespace {

// The largest block a user may ask for; the default is 1 MiB.
constexpr std::size_t kBlockSizeLimit = std::size_t{256} << 20;

bool ParseBlockSize(const char *text, std::size_t *size) {
  std::size_t value = 0;
  if (*text == '\0') return false;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + std::size_t(*p - '0');
    if (value > kBlockSizeLimit) return false;
  }
  if (value == 0) return false;
  *size = value;
  return true;
}

}  // namespace

const char kUsage[] =
    "usage: quenrix-sessions [--csv | --json] [--block-size BYTES] "
    "[LOG | --auto]\n"
    "\n"
    "Lists the sessions in a Quenrix log, one line each: start (UTC),\n"
    "duration, direction, connect speed, remote, the end line's two numbers;\n"
    "then a summary. Without LOG it lists the sample log beside the program.\n"
    "\n"
    "  --csv              the records alone, as CSV with a header line\n"
    "  --json             the records alone, one JSON object per line\n"
    "  --auto             find the log with the library's AutoSearch\n"
    "  --block-size BYTES read the file this many bytes at a time\n"
    "                     (default 1048576; the listing is the same)\n"
    "  --help             this text\n"
    "\n"
    "Exit status:\n"
    "  0  listed            4  log file missing   7  log file empty\n"
    "  1  output failed     5  log unreadable     8  not a Quenrix log\n"
    "  2  bad command line  6  log is a folder    9  --auto found nothing\n"
    "  3  library cannot be loaded, lacks an export or misbehaves\n";

bool ParseOptions(int argc, const char *const *argv, Options *options,
                  std::string *error) {
  bool have_log = false;
  bool only_operands = false;
  bool csv = false;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (!only_operands && arg[0] == '-' && arg[1] != '\0') {
      if (std::strcmp(arg, "--") == 0) {
        only_operands = true;
      } else if (std::strcmp(arg, "--csv") == 0) {
        csv = true;
      } else if (std::strcmp(arg, "--json") == 0) {
        json = true;
      } else if (std::strcmp(arg, "--auto") == 0) {
        options->auto_search = true;
      } else if (std::strcmp(arg, "--help") == 0 ||
                 std::strcmp(arg, "-h") == 0) {
        options->help = true;
      } else if (std::strcmp(arg, "--block-size") == 0) {
        if (i + 1 == argc) {
          *error = "--block-size needs a number of bytes";
          return false;
        }
        if (!ParseBlockSize(argv[++i], &options->block_size)) {
          *error = std::string("bad block size ") + argv[i] +
                   " (1 to 268435456 bytes)";
          return false;
        }
      } else {
        *error = std::string("unknown option ") + arg;
        return false;
      }
      continue;
    }
    if (have_log) {
      *error = std::string("more than one log given: ") + arg;
      return false;
    }
    have_log = true;
    options->log_path = arg;
  }
  if (csv && json) {
    *error = "--csv and --json exclude each other";
    return false;
  }
  if (have_log && options->auto_search) {
    *error = "--auto finds the log itself; give no LOG with it";
    return false;
  }
  if (have_log && options->log_path.empty()) {
    *error = "the log's name is empty";
    return false;
  }
  options->format = csv ? Format::kCsv : json ? Format::kJson : Format::kText;
  return true;
}

}  // namespace kyv_lister
