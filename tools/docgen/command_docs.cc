/*
 * Fills a CommandDoc for each of the two programs from the tables those programs use themselves,
 * so that ManPage and BashCompletion need to know neither program. Table fields that may be null
 * become empty strings on the way, which is how CommandDoc marks an absent alias, value or name.
 * Rows that need the history are left out when the lister is built without it, as in its own
 * --help.
 */
#include "docgen/command_docs.h"

#include <cstring>
#include <string>

#include "lister/command/exit_status.h"
#include "lister/command/options.h"
#include "lister/history/history.h"
#include "loggen/genlog_usage.h"

#ifndef KYV_VERSION
#error "the build gives the project's version as KYV_VERSION"
#endif

namespace kyv_docgen {
namespace {

// Where the Debian package puts the manual; another install has it in its
// own share/doc/kyv-quenrix/.
constexpr char kManualNote[] =
    "The manual, lister.html, is in the package's share/doc/kyv-quenrix/\n"
    "folder (/usr/share/doc/kyv-quenrix/ from the Debian package).";

// std::string must not be constructed from a null pointer, and the option tables use null for
// "none".
std::string Text(const char *text) { return text != nullptr ? text : ""; }

// The usage lines that begin --help, without "usage: " and the indent
// that aligns them.
void ReadUsageHead(const std::string &head, CommandDoc *doc) {
  // The head must hold a blank line: what stands before it is usage, what follows is description.
  // The position found is that of the line feed ending the last usage line.
  const std::size_t blank = head.find("\n\n");
  std::size_t at = 0;
  // Each pass leaves at just past a line feed. After the last usage line that is blank + 1, which
  // ends the loop before the empty line is read as a usage.
  while (at < blank) {
    std::size_t end = head.find('\n', at);
    std::string line = head.substr(at, end - at);
    at = end + 1;
    if (line.rfind("usage: ", 0) == 0) line.erase(0, std::strlen("usage: "));
    // Only the first line has "usage: "; the later ones are indented to its width, so removing
    // leading blanks makes each entry begin with the program, as SynopsisLine expects.
    line.erase(0, line.find_first_not_of(' '));
    doc->synopsis.push_back(line);
  }
  doc->description = Paragraphs(head.substr(blank + 2));
}

}  // namespace

// Leaves first_operand_choices empty, which makes the completion script offer file names for the
// operands.
CommandDoc ListerDoc() {
  CommandDoc doc;
  doc.program = "quenrix-sessions";
  doc.version = KYV_VERSION;
  doc.summary = "list, add up and keep the sessions of Quenrix logs";
  ReadUsageHead(kyv_lister::UsageHead(), &doc);
  for (const kyv_lister::OptionDoc &row : kyv_lister::OptionDocs()) {
    doc.options.push_back({Text(row.name), Text(row.alias),
                           Text(row.value_name), Text(row.help), row.choices});
  }
  doc.notes.push_back(kyv_lister::kValueAfterEquals);
  for (const std::string &note : Paragraphs(kyv_lister::kHistoryHelpNote)) {
    doc.notes.push_back(note);
  }
  for (const kyv_lister::ExitStatusRow &row : kyv_lister::kExitStatuses) {
    // The same test as in UsageText, so the page lists the statuses that --help lists.
    if (row.history && !kyv_lister::kHistoryBuilt) continue;
    doc.statuses.push_back({int(row.status), row.meaning});
  }
  doc.see_also = {"quenrix-genlog(1)", kManualNote};
  return doc;
}

// Unlike ListerDoc, fills first_operand_choices, so the completion offers the kinds of log for the
// first operand and nothing after it. The options get no choices, so only a value named FILE is
// completed.
CommandDoc GenlogDoc() {
  CommandDoc doc;
  doc.program = "quenrix-genlog";
  doc.version = KYV_VERSION;
  doc.summary = "write a synthetic Quenrix log";
  doc.synopsis.push_back(kyv_loggen::kGenlogSynopsis);
  doc.description = Paragraphs(kyv_loggen::kGenlogDescription);
  for (const std::string &p : Paragraphs(kyv_loggen::GenlogKindsText())) {
    doc.description.push_back(p);
  }
  for (const kyv_loggen::GenlogOption &option : kyv_loggen::kGenlogOptions) {
    doc.options.push_back({option.name,
                           Text(option.alias),
                           Text(option.value_name),
                           option.help,
                           {}});
  }
  for (const kyv_loggen::GenlogExitStatus &row :
       kyv_loggen::kGenlogExitStatuses) {
    doc.statuses.push_back({row.status, row.meaning});
  }
  for (const kyv_loggen::LogKind kind : kyv_loggen::kGenlogKinds) {
    doc.first_operand_choices.push_back(kyv_loggen::KindName(kind));
  }
  doc.see_also = {"quenrix-sessions(1)", kManualNote};
  return doc;
}

}  // namespace kyv_docgen
