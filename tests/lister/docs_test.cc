// The manual says what the lister does: every option --help names, every
// exit status, and the table of the listed fields made from their list.
// Every doc names only files that exist and places that its links reach.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lister/command/exit_status.h"
#include "lister/command/options.h"
#include "lister/common/fields.h"
#include "records.h"

#ifndef KYV_SOURCE_DIR
#error "the build gives the source tree as KYV_SOURCE_DIR"
#endif

namespace {

// Reads the manual from the source tree, so the tests do not depend on the folder they are run
// from.
std::string Manual() {
  return kyv_test::ReadFile(std::string(KYV_SOURCE_DIR) + "/docs/lister.md");
}

TEST(Manual, NamesEveryOptionOfTheHelp) {
  const std::string manual = Manual();
  const std::string help = kyv_lister::UsageText();
  std::size_t options = 0;
  // An option is a help line indented by two spaces and then a dash. The match starts at the
  // newline, so at + 3 is the dash itself. A line "  -x, --long" yields "-x": the name stops at
  // the first space or comma, and a second spelling is not looked up.
  for (std::size_t at = help.find("\n  -"); at != std::string::npos;
       at = help.find("\n  -", at + 1)) {
    const std::size_t begin = at + 3;
    std::size_t end = begin;
    while (end < help.size() && help[end] != ' ' && help[end] != ',') ++end;
    const std::string name = help.substr(begin, end - begin);
    // Only the opening backtick is required, so the manual may put an argument inside the same
    // code span.
    EXPECT_NE(manual.find("`" + name), std::string::npos) << name;
    ++options;
  }
  // Keeps the test from passing on nothing if the layout of the help changes and the search no
  // longer matches.
  EXPECT_GT(options, 10u);
}

TEST(Manual, HasARowForEveryExitStatus) {
  const std::string manual = Manual();
  for (const kyv_lister::ExitStatusRow &row : kyv_lister::kExitStatuses) {
    // The closing bar makes the number match as a whole cell: status 1 is not found in a row for
    // 10.
    const std::string cell = "\n| " + std::to_string(int(row.status)) + " |";
    EXPECT_NE(manual.find(cell), std::string::npos) << cell;
  }
}

TEST(Manual, HoldsTheFieldTableMadeFromTheFieldList) {
  std::string table = "| Field | Holds |\n|---|---|\n";
  for (const kyv_lister::SessionField &field : kyv_lister::kSessionFields) {
    table += std::string("| `") + field.name + "` | " + field.meaning + " |\n";
  }
  // The table is sought as one block, so a row that is missing, reordered or worded differently
  // fails.
  EXPECT_NE(Manual().find(table), std::string::npos)
      << "docs/lister.md should hold this table:\n"
      << table;
}

// The docs of the tree: the README and every page under docs/, as paths
// from the tree's root.
std::vector<std::string> Docs() {
  std::vector<std::string> docs = {"README.md"};
  const std::filesystem::path root(KYV_SOURCE_DIR);
  for (const auto &entry :
       std::filesystem::recursive_directory_iterator(root / "docs")) {
    if (entry.path().extension() == ".md") {
      docs.push_back(
          std::filesystem::relative(entry.path(), root).generic_string());
    }
  }
  return docs;
}

bool IsPathCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
         std::string_view("_./{},*-").find(c) != std::string_view::npos;
}

// "a/{b,c}.h" as "a/b.h" and "a/c.h": the docs' shorthand for files side by
// side.
std::vector<std::string> ExpandBraces(const std::string &path) {
  const std::size_t open = path.find('{');
  const std::size_t close = path.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return {path};
  std::vector<std::string> paths;
  const std::string head = path.substr(0, open);
  const std::string tail = path.substr(close + 1);
  std::size_t at = open + 1;
  while (at <= close) {
    std::size_t end = path.find(',', at);
    if (end == std::string::npos || end > close) end = close;
    for (const std::string &rest : ExpandBraces(tail)) {
      paths.push_back(head + path.substr(at, end - at) + rest);
    }
    at = end + 1;
  }
  return paths;
}

// Whether name (perhaps with "*" in it) matches text.
bool GlobMatches(const std::string &name, const std::string &text) {
  if (name.empty()) return text.empty();
  if (name[0] == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (GlobMatches(name.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && name[0] == text[0] &&
         GlobMatches(name.substr(1), text.substr(1));
}

// Whether a file or folder of the tree (a path from its root, "*" allowed
// in its last part) exists.
bool TreeHas(const std::string &path) {
  const std::filesystem::path root(KYV_SOURCE_DIR);
  std::string clean = path;
  while (!clean.empty() && clean.back() == '/') clean.pop_back();
  if (clean.find('*') == std::string::npos) {
    return std::filesystem::exists(root / clean);
  }
  const std::filesystem::path whole(clean);
  const std::filesystem::path folder = root / whole.parent_path();
  if (!std::filesystem::is_directory(folder)) return false;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    if (GlobMatches(whole.filename().string(),
                    entry.path().filename().string())) {
      return true;
    }
  }
  return false;
}

// The file names of the tree's sources, for names given without their
// folder ("timestamps.cc").
std::set<std::string> SourceNames() {
  std::set<std::string> names;
  const std::filesystem::path root(KYV_SOURCE_DIR);
  for (const char *folder : {"include", "src", "tools", "tests", "bench",
                             "cmake", "scripts", "packaging"}) {
    if (!std::filesystem::is_directory(root / folder)) continue;
    for (const auto &entry :
         std::filesystem::recursive_directory_iterator(root / folder)) {
      names.insert(entry.path().filename().string());
    }
  }
  return names;
}

// The folders a path of the tree begins with, as the docs name them.
constexpr const char *kTreeFolders[] = {
    "include/", "src/",  "tools/",   "tests/",    "bench/",
    "cmake/",   "docs/", "scripts/", "examples/", "packaging/",
};

// The extensions of source files named without their folder.
constexpr const char *kSourceExtensions[] = {".cc",  ".h",  ".sh", ".cmake",
                                             ".def", ".rc", ".map"};

bool EndsWith(const std::string &text, const char *end) {
  const std::size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// The words of text that name a file of the tree: paths from one of its
// folders, and bare source names.
std::vector<std::string> NamedFiles(const std::string &text,
                                    std::vector<std::string> *bare_names) {
  std::vector<std::string> paths;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!IsPathCharacter(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && IsPathCharacter(text[end])) ++end;
    std::string word = text.substr(at, end - at);
    const char before = at > 0 ? text[at - 1] : ' ';
    at = end;
    // Part of a longer path ($PWD/src, /etc/kyv) or of a URL.
    if (before == '/' || before == '$' || before == ':' || before == '~') {
      continue;
    }
    while (!word.empty() && std::string_view(".,-").find(word.back()) !=
                                std::string_view::npos) {
      word.pop_back();
    }
    bool in_tree = false;
    for (const char *folder : kTreeFolders) {
      if (word.rfind(folder, 0) == 0) in_tree = true;
    }
    if (in_tree) {
      paths.push_back(word);
      continue;
    }
    if (word.find('/') != std::string::npos) continue;
    for (const char *extension : kSourceExtensions) {
      if (EndsWith(word, extension) && word.size() > std::strlen(extension)) {
        bare_names->push_back(word);
      }
    }
  }
  return paths;
}

TEST(Docs, NameOnlyFilesThatExist) {
  const std::set<std::string> sources = SourceNames();
  for (const std::string &doc : Docs()) {
    const std::string text =
        kyv_test::ReadFile(std::string(KYV_SOURCE_DIR) + "/" + doc);
    std::vector<std::string> bare_names;
    for (const std::string &named : NamedFiles(text, &bare_names)) {
      for (const std::string &path : ExpandBraces(named)) {
        EXPECT_TRUE(TreeHas(path)) << doc << " names " << path;
      }
    }
    for (const std::string &named : bare_names) {
      for (const std::string &name : ExpandBraces(named)) {
        bool found = false;
        for (const std::string &source : sources) {
          if (GlobMatches(name, source)) found = true;
        }
        EXPECT_TRUE(found) << doc << " names " << name;
      }
    }
  }
}

// A heading's anchor as GitHub makes it: lower case, without marks other
// than "-" and "_", a blank as "-".
std::string Anchor(const std::string &heading) {
  std::string anchor;
  for (const char c : heading) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 || c == '-' || c == '_') {
      anchor += static_cast<char>(std::tolower(u));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

// The anchors of a page's headings, outside its code blocks.
std::set<std::string> Anchors(const std::string &text) {
  std::set<std::string> anchors;
  bool in_code = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("```", 0) == 0) in_code = !in_code;
    if (in_code || line.empty() || line[0] != '#') continue;
    const std::size_t words = line.find_first_not_of('#');
    if (words == std::string::npos || line[words] != ' ') continue;
    anchors.insert(Anchor(line.substr(words + 1)));
  }
  return anchors;
}

TEST(Docs, LinksReachTheirFileAndPlace) {
  std::size_t links = 0;
  for (const std::string &doc : Docs()) {
    const std::string text =
        kyv_test::ReadFile(std::string(KYV_SOURCE_DIR) + "/" + doc);
    const std::filesystem::path folder =
        std::filesystem::path(doc).parent_path();
    for (std::size_t at = text.find("]("); at != std::string::npos;
         at = text.find("](", at + 1)) {
      const std::size_t end = text.find(')', at);
      if (end == std::string::npos) break;
      const std::string target = text.substr(at + 2, end - at - 2);
      if (target.find("://") != std::string::npos) continue;
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const std::string path =
          file.empty() ? doc
                       : (folder / file).lexically_normal().generic_string();
      ++links;
      if (!TreeHas(path)) {
        ADD_FAILURE() << doc << " links to " << target << ", not in the tree";
        continue;
      }
      if (hash == std::string::npos) continue;
      const std::string page =
          kyv_test::ReadFile(std::string(KYV_SOURCE_DIR) + "/" + path);
      EXPECT_EQ(Anchors(page).count(target.substr(hash + 1)), 1u)
          << doc << " links to " << target << ", no such heading";
    }
  }
  EXPECT_GT(links, 20u);
}

}  // namespace
