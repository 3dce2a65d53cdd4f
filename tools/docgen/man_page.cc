/*
 * Writes a CommandDoc as a manual page in roff, and holds the paragraph splitter that fills such
 * documents. ManPage emits the sections in a fixed order, passing running text first through
 * Joined, which makes it one line, and then through Roff, which escapes it. Font changes and
 * requests are added only after escaping, since Roff would turn their backslashes into printed
 * ones.
 */
#include <cctype>
#include <string>

#include "docgen/command_doc.h"

namespace kyv_docgen {
namespace {

// Text as roff prints it: a backslash is roff's escape, "-" is a hyphen
// that roff may break or render as a dash unless written "\-", and a line
// that begins with "." or "'" would be a request.
std::string Roff(const std::string &text) {
  std::string out;
  bool line_start = true;
  for (const char c : text) {
    // "\&" prints nothing but keeps the control character from being first on the line. The start
    // of the text counts as a line start, so ".x-y" gives "\&.x\-y".
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    line_start = c == '\n';
  }
  return out;
}

// --help's lines joined into one paragraph: roff fills them itself.
std::string Joined(const std::string &lines) {
  std::string text;
  for (const char c : lines) text += c == '\n' ? ' ' : c;
  return text;
}

std::string Bold(const std::string &text) {
  // The text is escaped before the font codes go round it; the other way, "\fB" itself would be
  // escaped and printed.
  return std::string("\\fB").append(Roff(text)).append("\\fR");
}

std::string Italic(const std::string &text) {
  return std::string("\\fI").append(Roff(text)).append("\\fR");
}

std::string Upper(const std::string &text) {
  std::string out;
  for (const char c : text) {
    // toupper is undefined for negative values other than EOF, which a plain char from 128 up can
    // be, hence the cast to unsigned char first.
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// A usage line: the program in bold, the rest as written.
std::string SynopsisLine(const std::string &usage) {
  const std::size_t space = usage.find(' ');
  if (space == std::string::npos) return Bold(usage) + "\n";
  // The remainder keeps its leading blank, so it needs no separator after the bold name and cannot
  // start with a control character.
  return Bold(usage.substr(0, space)) + Roff(usage.substr(space)) + "\n";
}

std::string OptionItem(const OptionEntry &option) {
  // .TP takes the next input line as the tag and what follows as the indented body, so names and
  // value must stay on one line: "-q" and "--quiet" give "\fB\-q\fR, \fB\-\-quiet\fR".
  std::string item = ".TP\n";
  if (!option.alias.empty()) item += Bold(option.alias) + ", ";
  item += Bold(option.name);
  if (!option.value_name.empty())
    item.append(" ").append(Italic(option.value_name));
  return item + "\n" + Roff(Joined(option.help)) + "\n";
}

}  // namespace

// Gathers lines into current and closes it at an empty line. Several empty lines in a row, or some
// at the start, give no empty paragraph: "a\nb\n\n\nc\n" becomes "a\nb" and "c".
std::vector<std::string> Paragraphs(const std::string &text) {
  std::vector<std::string> paragraphs;
  std::string current;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) {
      if (!current.empty()) paragraphs.push_back(current);
      current.clear();
    } else {
      current += current.empty() ? line : "\n" + line;
    }
  }
  // The last paragraph usually has no empty line after it to close it.
  if (!current.empty()) paragraphs.push_back(current);
  return paragraphs;
}

std::string ManPage(const CommandDoc &doc) {
  // The first line is a roff comment, there for someone who opens the generated page. The empty
  // argument of .TH below is the date, left blank.
  std::string page = ".\\\" Made from " + doc.program +
                     "'s option table at build time: edit the table.\n";
  page += ".TH " + Upper(doc.program) + " 1 \"\" \"Kyv_Quenrix " + doc.version +
          "\" \"User Commands\"\n";
  // Neither hyphenated nor stretched: option names stay whole.
  page += ".nh\n.ad l\n";
  page += ".SH NAME\n" + Roff(doc.program) + " \\- " + Roff(doc.summary) +
          "\n.SH SYNOPSIS\n";
  for (std::size_t i = 0; i < doc.synopsis.size(); ++i) {
    // Without .br roff would fill the usages into one running line.
    if (i > 0) page += ".br\n";
    page += SynopsisLine(doc.synopsis[i]);
  }
  page += ".SH DESCRIPTION\n";
  for (const std::string &paragraph : doc.description) {
    page += ".PP\n" + Roff(Joined(paragraph)) + "\n";
  }
  page += ".SH OPTIONS\n";
  for (const OptionEntry &option : doc.options) {
    if (!option.name.empty()) {
      page += OptionItem(option);
    } else {
      // A heading starts a normal paragraph, which also ends the indentation of the .TP items
      // before it. An entry with empty help does only that.
      page += ".PP\n";
      if (!option.help.empty()) page += Roff(Joined(option.help)) + "\n";
    }
  }
  for (const std::string &note : doc.notes) {
    page += ".PP\n" + Roff(Joined(note)) + "\n";
  }
  if (!doc.statuses.empty()) page += ".SH EXIT STATUS\n";
  for (const StatusEntry &status : doc.statuses) {
    page += ".TP\n" + Bold(std::to_string(status.status)) + "\n" +
            Roff(status.meaning) + "\n";
  }
  if (!doc.see_also.empty()) page += ".SH SEE ALSO\n";
  for (std::size_t i = 0; i < doc.see_also.size(); ++i) {
    // The first entry follows .SH directly; only later ones need .PP to be set apart.
    page += (i > 0 ? ".PP\n" : "") + Roff(Joined(doc.see_also[i])) + "\n";
  }
  return page;
}

}  // namespace kyv_docgen
