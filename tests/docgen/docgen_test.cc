// The manual page as roff reads it, and the option table's rows as the page
// and the completion take them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docgen/command_doc.h"
#include "docgen/command_docs.h"
#include "lister/command/options.h"
#include "lister/common/settings.h"

namespace {

// The option has a name and a help text and its other fields stay empty, so each case varies the
// help alone.
kyv_docgen::CommandDoc OneOption(const std::string &help) {
  kyv_docgen::CommandDoc doc;
  doc.program = "prog";
  doc.version = "1.0";
  doc.summary = "a program";
  doc.synopsis = {"prog [OPTION]..."};
  doc.options = {{"--opt", "", "", help, {}}};
  return doc;
}

// The line after the option's .TP and name.
std::string HelpLine(const std::string &page) {
  // The name is sought as the page writes it, in bold with its hyphens escaped. If it is not
  // there, the text returned equals no expected line, so the case fails.
  const std::size_t tag = page.find(".TP\n\\fB\\-\\-opt\\fR\n");
  if (tag == std::string::npos) return "(no option)";
  // Skips the four characters of the .TP line, so that the line feed found is the one that ends
  // the name; the help begins right after it.
  const std::size_t begin = page.find('\n', tag + 4) + 1;
  return page.substr(begin, page.find('\n', begin) - begin);
}

// Roff takes a dot or a quote as a request only at the start of a line, so only there does it need
// \& before it. Joined lines show the difference: ".three" began a line of the help but stands
// inside the page's line, and stays as it is.
TEST(ManPage, EscapesWhatRoffWouldReadAsARequestOrAnEscape) {
  const struct {
    const char *name;
    const char *help;
    const char *line;
  } cases[] = {
      {"a dot first", ".5 s at most", "\\&.5 s at most"},
      {"a quote first", "'word' first", "\\&'word' first"},
      {"a dot inside", "the end. More", "the end. More"},
      {"a backslash", "C:\\MAIL\\q.log", "C:\\eMAIL\\eq.log"},
      {"hyphens", "--block-size=4096 -h", "\\-\\-block\\-size=4096 \\-h"},
      {"a roff escape", "\\fB bold", "\\efB bold"},
      {"lines joined", "one\ntwo\n.three", "one two .three"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(HelpLine(kyv_docgen::ManPage(OneOption(c.help))), c.line)
        << c.name;
  }
}

TEST(ManPage, NamesEveryOptionAndStatusOfTheLister) {
  const kyv_docgen::CommandDoc doc = kyv_docgen::ListerDoc();
  const std::string page = kyv_docgen::ManPage(doc);
  // A search backwards from position 0 can match only at 0, so this checks how the page starts.
  EXPECT_EQ(page.rfind(".\\\"", 0), 0u) << "begins with a comment";
  std::size_t options = 0;
  for (const kyv_lister::OptionDoc &row : kyv_lister::OptionDocs()) {
    if (row.name == nullptr) continue;
    std::string name;
    for (const char *p = row.name; *p != '\0'; ++p) {
      name += *p == '-' ? std::string("\\-") : std::string(1, *p);
    }
    // The closing \fR is part of the search, so a name that is only the beginning of a longer one
    // does not pass for it.
    EXPECT_NE(page.find("\\fB" + name + "\\fR"), std::string::npos) << row.name;
    ++options;
  }
  // With an empty table the loop would check nothing and still pass.
  EXPECT_GT(options, 10u);
  for (const kyv_docgen::StatusEntry &status : doc.statuses) {
    EXPECT_NE(page.find(".TP\n\\fB" + std::to_string(status.status) + "\\fR\n"),
              std::string::npos)
        << status.status;
  }
  // The two usage lines, each a line of the synopsis.
  ASSERT_EQ(doc.synopsis.size(), 2u);
  EXPECT_EQ(doc.synopsis[0], "quenrix-sessions [OPTION]... [LOG]...");
  EXPECT_EQ(doc.synopsis[1], "quenrix-sessions [OPTION]... --auto");
  EXPECT_FALSE(doc.description.empty());
}

// Every value the completion offers is one the option takes.
TEST(OptionDocs, ChoicesAreValuesTheOptionTakes) {
  std::size_t options_with_choices = 0;
  for (const kyv_lister::OptionDoc &row : kyv_lister::OptionDocs()) {
    if (row.choices.empty()) continue;
    ++options_with_choices;
    for (const std::string &choice : row.choices) {
      // The program's name comes first, as in a real command line, and the settings are fresh for
      // each choice, so no choice depends on one parsed before it.
      const char *argv[] = {"quenrix-sessions", row.name, choice.c_str()};
      kyv_lister::Settings settings;
      std::string error;
      EXPECT_TRUE(kyv_lister::ParseOptions(3, argv, &settings, &error))
          << row.name << " " << choice << ": " << error;
    }
  }
  // Giving another option choices, or taking them from one of these, means changing this count.
  EXPECT_EQ(options_with_choices, 3u) << "--direction, --charset and --by";
}

// A run of blank lines separates only once, blank lines at either end make no empty paragraph, and
// a single line feed stays inside its paragraph.
TEST(Paragraphs, SplitsAtBlankLines) {
  EXPECT_EQ(kyv_docgen::Paragraphs("a\nb\n\n\nc\n"),
            (std::vector<std::string>{"a\nb", "c"}));
  EXPECT_EQ(kyv_docgen::Paragraphs("\nx"), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(kyv_docgen::Paragraphs("").empty());
}

}  // namespace
