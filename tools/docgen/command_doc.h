// A program's command line as its manual page and its shell completion show
// it, filled from the program's own option table, so that neither is a
// copy written by hand.
#ifndef KYV_TOOLS_DOCGEN_COMMAND_DOC_H
#define KYV_TOOLS_DOCGEN_COMMAND_DOC_H

#include <string>
#include <vector>

namespace kyv_docgen {

// An option, or a heading between groups of options (name empty; an empty
// text only ends a group).
struct OptionEntry {
  std::string name;        // "--by"; empty for a heading
  std::string alias;       // "-h", or empty
  std::string value_name;  // "GROUP", or empty for an option without one
  std::string help;        // its --help lines, each ended by "\n" but the last
  std::vector<std::string> choices;  // every value it takes, when few
};

struct StatusEntry {
  int status;
  std::string meaning;
};

struct CommandDoc {
  std::string program;                   // "quenrix-sessions"
  std::string version;                   // the project's
  std::string summary;                   // the NAME line's words after the dash
  std::vector<std::string> synopsis;     // one usage each, the program first
  std::vector<std::string> description;  // paragraphs
  std::vector<OptionEntry> options;
  std::vector<std::string> notes;  // paragraphs after the options
  std::vector<StatusEntry> statuses;
  // What the first operand takes, when it is one of few words; otherwise
  // operands are files.
  std::vector<std::string> first_operand_choices;
  std::vector<std::string> see_also;  // paragraphs
};

// A value named so is a file's name, completed as one.
inline constexpr char kFileValue[] = "FILE";

// The manual page in roff (man macros), section 1.
std::string ManPage(const CommandDoc &doc);

// A bash completion script for the program, needing bash alone.
std::string BashCompletion(const CommandDoc &doc);

// Splits text at its blank lines into paragraphs, each without its final
// line feed.
std::vector<std::string> Paragraphs(const std::string &text);

}  // namespace kyv_docgen

#endif
