// The boundary as a host sees it: the library loaded at run time, its
// exports called through pointers of the declared convention.
#include <gtest/gtest.h>

#include <cstring>

#include "support/prefilled.h"
#include "support/test_support.h"

namespace {

// A PluginInfo with guard bytes after it, all set to a pattern.
struct GuardedInfo {
  PluginInfo info;
  unsigned char guard[16];
};

using kyv_test::Untouched;

GuardedInfo Prefilled(uint32_t size) {
  GuardedInfo g = kyv_test::Prefilled<GuardedInfo>();
  g.info.Size = size;
  return g;
}

TEST(GetPluginInfo, FillsIdentityWhenSizeSuffices) {
  const auto &plugin = kyv_test::Plugin();
  const uint32_t sizes[] = {uint32_t(sizeof(PluginInfo)), 0xFFFFFFFFu};
  for (uint32_t size : sizes) {
    GuardedInfo g = Prefilled(size);
    ASSERT_EQ(plugin.GetPluginInfo(&g.info), 1) << size;
    EXPECT_EQ(g.info.Size, size);
    EXPECT_EQ(g.info.Info1, 257u);
    EXPECT_EQ(g.info.Info2, 1u);
    EXPECT_STREQ(g.info.Name, "Quenrix");
    EXPECT_STREQ(g.info.Description, "Plugin for Quenrix");
    // Nothing beyond the record, whatever Size says.
    EXPECT_TRUE(Untouched(g.guard, sizeof g.guard)) << size;
  }
}

TEST(GetPluginInfo, RefusesSmallSizeWritingNothing) {
  const auto &plugin = kyv_test::Plugin();
  const uint32_t sizes[] = {0, 19, uint32_t(sizeof(PluginInfo) - 1)};
  for (uint32_t size : sizes) {
    GuardedInfo g = Prefilled(size);
    EXPECT_EQ(plugin.GetPluginInfo(&g.info), 0) << size;
    EXPECT_EQ(g.info.Size, size);
    EXPECT_TRUE(
        Untouched(reinterpret_cast<unsigned char *>(&g) + 4, sizeof g - 4))
        << size;
  }
}

TEST(GetPluginInfo, ReturnsSameConstantTextsEveryCall) {
  const auto &plugin = kyv_test::Plugin();
  GuardedInfo a = Prefilled(sizeof(PluginInfo));
  GuardedInfo b = Prefilled(sizeof(PluginInfo));
  ASSERT_EQ(plugin.GetPluginInfo(&a.info), 1);
  ASSERT_EQ(plugin.GetPluginInfo(&b.info), 1);
  EXPECT_EQ(a.info.Name, b.info.Name);
  EXPECT_EQ(a.info.Description, b.info.Description);
}

TEST(Exports, RefuseNullArgumentsThroughTheirResults) {
  const auto &plugin = kyv_test::Plugin();
  EXPECT_EQ(plugin.GetPluginInfo(nullptr), 0);
  plugin.AutoSearch(nullptr);
  EXPECT_EQ(plugin.EnableLog(nullptr), 0);
  EXPECT_EQ(plugin.TestBlock(nullptr), 0);
  EXPECT_EQ(plugin.GetDateTime(nullptr), 0);
  SessionRecord record;
  EXPECT_EQ(plugin.GetItem(nullptr, &record), nullptr);
  EXPECT_EQ(plugin.GetItem("", nullptr), nullptr);
}

}  // namespace
