/*
 * Turns a CommandDoc into the text of a bash completion script, built by string concatenation and
 * returned to the caller to write. BashCompletion walks the options once to gather the names
 * offered after "-" and the case arms that complete a value. It then puts the fixed shell code
 * around them. What the operands complete to depends on first_operand_choices: a word list when it
 * has entries, file names when it is empty. Text from the tables that the shell reads as words
 * passes through Quoted.
 */
#include <string>
#include <vector>

#include "docgen/command_doc.h"

namespace kyv_docgen {
namespace {

// A word in single quotes, for the shell to take as it is.
std::string Quoted(const std::string &word) {
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so the string is closed, an escaped
      // quote added and the string opened again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The words, one shell word of blank-separated words for compgen -W.
std::string WordList(const std::vector<std::string> &words) {
  std::string list;
  for (const std::string &word : words) {
    list += list.empty() ? word : " " + word;
  }
  return Quoted(list);
}

// Maps "quenrix-sessions" to "_quenrix_sessions". The result both defines the shell function and
// names it to complete -F, so the two uses must agree.
std::string FunctionName(const std::string &program) {
  std::string name = "_";
  for (const char c : program) name += c == '-' ? '_' : c;
  return name;
}

// The case arm that completes an option's value: its choices, a file, or
// nothing (a date or a number is typed).
std::string ValueArm(const OptionEntry &option) {
  std::string arm = "    ";
  arm += Quoted(option.name);
  if (!option.alias.empty()) arm.append("|").append(Quoted(option.alias));
  arm += ")\n";
  if (!option.choices.empty()) {
    arm.append("      _kyv_reply -W ").append(WordList(option.choices));
    arm += "\n";
  } else if (option.value_name == kFileValue) {
    arm += "      _kyv_reply -f\n";
  }
  // The return is written for each kind of value, so after an option such as --since, which has
  // neither choices nor files, the script stops there and offers nothing instead of falling
  // through to option names or files.
  return arm + "      return ;;\n";
}

}  // namespace

std::string BashCompletion(const CommandDoc &doc) {
  const std::string function = FunctionName(doc.program);
  std::vector<std::string> names;
  std::string arms;
  for (const OptionEntry &option : doc.options) {
    // Headings have no name and would otherwise put an empty word in the list and an empty pattern
    // in the case.
    if (option.name.empty()) continue;
    names.push_back(option.name);
    if (!option.alias.empty()) names.push_back(option.alias);
    if (!option.value_name.empty()) arms += ValueArm(option);
  }
  std::string script =
      "# bash completion for " + doc.program +
      ", made from its option table at build time.\n" + function +
      "() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
      "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "  # \"--by=da\" comes as the words \"--by\", \"=\" and \"da\".\n"
      "  if [[ $cur == = ]]; then\n"
      "    cur=\n"
      "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
      "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
      "  fi\n"
      "  _kyv_reply() { mapfile -t COMPREPLY < <(compgen \"$@\" -- \"$cur\"); "
      "}\n"
      "  case $prev in\n" +
      arms +
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    _kyv_reply -W " +
      WordList(names) + "\n    return\n  fi\n";
  if (!doc.first_operand_choices.empty()) {
    // The first word that is neither an option nor an option's value.
    std::string value_options;
    // Builds one case pattern of the options that take a value, such as '--a'|'-b'|'--c', so that
    // the script's loop can step over the value and not count it as an operand.
    for (const OptionEntry &option : doc.options) {
      if (option.name.empty() || option.value_name.empty()) continue;
      value_options += value_options.empty() ? "" : "|";
      value_options += Quoted(option.name);
      if (!option.alias.empty()) {
        value_options.append("|").append(Quoted(option.alias));
      }
    }
    script +=
        "  local i operands=0\n"
        "  for ((i = 1; i < COMP_CWORD; ++i)); do\n"
        "    case ${COMP_WORDS[i]} in\n";
    if (!value_options.empty()) {
      // This arm comes before "-*" because case takes the first match. For the words "--by", "=",
      // "day" it steps once over "=" and once over "day"; without "=" it steps over the value
      // alone.
      script += "      " + value_options +
                ")\n"
                "        [[ ${COMP_WORDS[i + 1]} == = ]] && ((++i))\n"
                "        ((++i)) ;;\n";
    }
    script += "      -*) ;;\n";
    script +=
        "      *) ((++operands)) ;;\n"
        "    esac\n"
        "  done\n"
        "  if ((operands == 0)); then\n"
        "    _kyv_reply -W " +
        WordList(doc.first_operand_choices) +
        "\n    return\n"
        "  fi\n"
        "  COMPREPLY=()\n";
  } else {
    script += "  _kyv_reply -f\n";
  }
  // With -o filenames, readline treats the replies as file names, quoting special characters and
  // adding a slash to directories.
  return script + "}\ncomplete -o filenames -F " + function + " " +
         Quoted(doc.program) + "\n";
}

}  // namespace kyv_docgen
