// The boundary as a host sees it: the library loaded at run time, its
// exports called through pointers of the declared convention.
#include <gtest/gtest.h>

#include <cstdlib>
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

// The texts are the library's constants: the same two addresses on every
// call, and still holding their text after other calls have used the stack
// and the library's memory. Texts built per call, in a buffer that a later
// call reuses or on the stack, fail one or the other.
TEST(GetPluginInfo, PointsToTheSameConstantTextsEveryCall) {
  const auto &plugin = kyv_test::Plugin();
  GuardedInfo first = Prefilled(sizeof(PluginInfo));
  ASSERT_EQ(plugin.GetPluginInfo(&first.info), 1);
  const char *name = first.info.Name;
  const char *description = first.info.Description;
  const kyv_test::ExactText log(
      "14.03 11:00:00 Incoming call: CONNECT 9600\r\n"
      "14.03 11:00:30 End EMSI session: 3/4\r\n");
  SessionRecord record;
  EXPECT_NE(plugin.GetItem(log.get(), &record), nullptr);
  EXPECT_EQ(plugin.TestBlock(log.get()), 1);
  for (int i = 0; i < 3; ++i) {
    GuardedInfo again = Prefilled(sizeof(PluginInfo));
    ASSERT_EQ(plugin.GetPluginInfo(&again.info), 1) << i;
    EXPECT_EQ(again.info.Name, name) << i;
    EXPECT_EQ(again.info.Description, description) << i;
  }
  EXPECT_STREQ(name, "Quenrix");
  EXPECT_STREQ(description, "Plugin for Quenrix");
}

TEST(Exports, RefuseNullArgumentsThroughTheirResults) {
  const auto &plugin = kyv_test::Plugin();
  EXPECT_EQ(plugin.GetPluginInfo(nullptr), 0);
  EXPECT_EQ(plugin.EnableLog(nullptr), 0);
  EXPECT_EQ(plugin.TestBlock(nullptr), 0);
  EXPECT_EQ(plugin.GetDateTime(nullptr), 0);
  SessionRecord record = kyv_test::Prefilled<SessionRecord>();
  EXPECT_EQ(plugin.GetItem(nullptr, &record), nullptr);
  EXPECT_TRUE(Untouched(&record, sizeof record));
  EXPECT_EQ(plugin.GetItem("", nullptr), nullptr);
  const kyv_test::ExactText log(
      "14.03 11:00:00 Incoming call: CONNECT 9600\r\n"
      "14.03 11:00:30 End EMSI session: 3/4\r\n");
  EXPECT_EQ(plugin.GetItem(log.get(), nullptr), nullptr);
}

// AutoSearch has no result: a null list must be left alone, where writing
// even the end of the list (Found = 0) would end the program.
TEST(ExportsDeathTest, AutoSearchLeavesANullListAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        kyv_test::Plugin().AutoSearch(nullptr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
