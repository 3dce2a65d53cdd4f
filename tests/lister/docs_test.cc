// The manual says what the lister does: every option --help names, every
// exit status, and the table of the listed fields made from their list.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "lister/command/exit_status.h"
#include "lister/command/options.h"
#include "lister/common/fields.h"
#include "records.h"

#ifndef KYV_SOURCE_DIR
#error "the build gives the source tree as KYV_SOURCE_DIR"
#endif

namespace {

std::string Manual() {
  return kyv_test::ReadFile(std::string(KYV_SOURCE_DIR) + "/docs/lister.md");
}

TEST(Manual, NamesEveryOptionOfTheHelp) {
  const std::string manual = Manual();
  const std::string help = kyv_lister::UsageText();
  std::size_t options = 0;
  for (std::size_t at = help.find("\n  -"); at != std::string::npos;
       at = help.find("\n  -", at + 1)) {
    const std::size_t begin = at + 3;
    std::size_t end = begin;
    while (end < help.size() && help[end] != ' ' && help[end] != ',') ++end;
    const std::string name = help.substr(begin, end - begin);
    EXPECT_NE(manual.find("`" + name), std::string::npos) << name;
    ++options;
  }
  EXPECT_GT(options, 10u);
}

TEST(Manual, HasARowForEveryExitStatus) {
  const std::string manual = Manual();
  for (const kyv_lister::ExitStatusRow &row : kyv_lister::kExitStatuses) {
    const std::string cell = "\n| " + std::to_string(int(row.status)) + " |";
    EXPECT_NE(manual.find(cell), std::string::npos) << cell;
  }
}

TEST(Manual, HoldsTheFieldTableMadeFromTheFieldList) {
  std::string table = "| Field | Holds |\n|---|---|\n";
  for (const kyv_lister::SessionField &field : kyv_lister::kSessionFields) {
    table += std::string("| `") + field.name + "` | " + field.meaning + " |\n";
  }
  EXPECT_NE(Manual().find(table), std::string::npos)
      << "docs/lister.md should hold this table:\n"
      << table;
}

}  // namespace
