/*
 * Builds the help text from the tables of kinds and options that the command line also uses, so an
 * entry added to a table appears in the help with no change here.
 */
#include "loggen/genlog_usage.h"

#include <cstring>

namespace kyv_loggen {
namespace {

// --help's column where the options' help begins, two blanks after the
// longest option.
constexpr std::size_t kHelpColumn = 25;

}  // namespace

const char kGenlogSynopsis[] =
    "quenrix-genlog [--end-date YYYY-MM-DD] KIND MIB [SEED]";

const char kGenlogDescription[] =
    "Writes a synthetic Quenrix log of about MIB mebibytes to standard\n"
    "output, for trying the lister on large logs. The log keeps a real\n"
    "calendar (month lengths, leap years) with 20 to 60 sessions a day,\n"
    "so its size sets how many days or years it spans; its stamps run\n"
    "back at each New Year, as a real log's do. Its last line falls on\n"
    "the end date. The same KIND, SEED (a number, 1 by default) and end\n"
    "date give the same bytes on every platform.\n";

std::string GenlogKindsText() {
  std::string text = "KIND is one of:";
  for (const LogKind kind : kGenlogKinds) {
    text += std::string(" ") + KindName(kind);
  }
  return text +
         "\n"
         "(realistic: calls of every sort, as a real log has them; the others\n"
         "are the hardest cases for the lister, or not a log at all)\n";
}

std::string GenlogUsage() {
  std::string text = std::string("usage: ") + kGenlogSynopsis + "\n\n" +
                     kGenlogDescription + "\n" + GenlogKindsText() + "\n";
  for (const GenlogOption &option : kGenlogOptions) {
    std::string names = "  ";
    if (option.alias != nullptr) names += std::string(option.alias) + ", ";
    names += option.name;
    if (option.value_name != nullptr) {
      names += std::string(" ") + option.value_name;
    }
    // "  --end-date YYYY-MM-DD" is 23 long, so it gets 2 blanks to reach column 25; "  -h, --help"
    // is 12 and gets 13. Longer names still get two blanks, but their help then starts further
    // right.
    names += names.size() + 2 <= kHelpColumn
                 ? std::string(kHelpColumn - names.size(), ' ')
                 : "  ";
    text += names;
    // Indents the lines after the first to the help column.
    for (const char *p = option.help; *p != '\0'; ++p) {
      text += *p;
      if (*p == '\n') text += std::string(kHelpColumn, ' ');
    }
    text += "\n";
  }
  return text;
}

// The match is exact, case included. The loop takes references because the result points into
// kGenlogKinds itself, which lasts the whole run; kHugeLine is not in that table, so its name
// gives null.
const LogKind *FindGenlogKind(const char *name) {
  for (const LogKind &kind : kGenlogKinds) {
    if (std::strcmp(name, KindName(kind)) == 0) return &kind;
  }
  return nullptr;
}

}  // namespace kyv_loggen
